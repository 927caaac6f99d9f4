// A one-line title that spoken interfaces announce as a heading; text that does
// not fit is cut with an ellipsis (the whole of it stays its accessible name).
#pragma once

#include <QLabel>

namespace pellavo::desktop {

class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    [[nodiscard]] const QString& fullText() const { return m_full; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
};

} // namespace pellavo::desktop
