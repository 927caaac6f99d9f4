// A labelled row of the property panels: label and controls side by side, or the
// label stacked above the controls when the text is large or the label does not
// fit its width on one line.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace pellavo::desktop {

// Whether label fits in width on one line in the caption style at the desktop's
// text scale.
[[nodiscard]] bool labelFits(const QWidget* context, const QString& label, double width);

class PropertyRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLabelWidth = 120;
    static constexpr int kGap = 8;

    struct Props {
        std::optional<QString> label{};
        double labelWidth = kLabelWidth;
        // The label above the controls even where it would fit beside them, for
        // controls that need the row's whole width.
        bool labelAbove = false;
    };

    // Takes the controls and the trailing control (may be null) as its own.
    PropertyRow(Props props, std::vector<QWidget*> controls, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] bool stacked() const { return m_stacked; }

private:
    bool m_stacked = false;
};

} // namespace pellavo::desktop
