// Kit labels: text drawn as plain text, always. Messages carry what users typed
// (a file name, a layout's name) in their placeholders, and "<b>x</b>" must show
// its brackets rather than turn bold, so no kit text goes through Qt's rich-text
// guess.
//
// Tabular figures: Qt 6.4 cannot switch a font feature on, so the kit sets every
// digit 0-9 centred in a cell as wide as the font's widest digit, and shapes the
// text between digits as usual. Columns of numbers then stay put as they change.
//
// Live regions: Qt 6.4 has no live-region flag, so a live region sends the name
// (or value) change event it does have whenever its spoken text changes and when
// it is shown; screen readers announce those. Interface thread only.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QVariant;

namespace pellavo::ox {

class TabularFigures {
public:
    // The cell of every digit: the widest advance of 0-9 in the font. Cached per font.
    [[nodiscard]] static double digitCell(const QFont& font);
    // The advance of a line of text with its digits in cells.
    [[nodiscard]] static double advance(const QFont& font, QStringView text);
    // Draws a line of text with its baseline starting at `origin`, in the painter's
    // font and pen.
    static void draw(QPainter& painter, QPointF origin, const QString& text);
};

class KitText : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text;
        QFont font;
        OxColor color = OxColor::fromArgb(0xFF000000);
        Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter;
        // Lines at most; 0 wraps freely. Line feeds always break.
        int maxLines = 1;
        // Text cut at the last line ends in "…"; without, it is clipped.
        bool ellipsis = true;
        bool tabularFigures = false;
        // From one line's top to the next, in multiples of the font's pixel
        // size; 0 keeps the font's own line spacing.
        double lineHeight = 0;
        bool liveRegion = false;
        // Spoken in place of the text.
        std::optional<QString> semanticLabel{};
        bool operator==(const Props&) const = default;
    };

    explicit KitText(QWidget* parent = nullptr);
    ~KitText() override;

    // Equal props change nothing (no layout, no repaint, no announcement).
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    // The text as it reads aloud: the semantic label, else the text.
    [[nodiscard]] QString spokenText() const;

    // The lines as drawn at a width (elided where the props say so).
    [[nodiscard]] QStringList linesAt(double width) const;
    // The advance of one line as drawn in the props' font and figures. Remembered
    // per text until the props change: wrapping at a new width measures mostly the
    // same candidate lines again (a window being resized, a form laid out anew).
    [[nodiscard]] double lineAdvance(QStringView line) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct AdvanceMemo;

    Props m_props;
    mutable std::unique_ptr<AdvanceMemo> m_advances;
};

// Tells assistive technology that a live region's spoken text (its accessible
// name) changed. Qt passes it on only while an assistive technology is active.
void announceLiveRegion(QObject* region);
// Tells it that a live region's value changed, with the new value.
void announceLiveValue(QObject* region, const QVariant& value);

// Hears every announcement of the kit whether or not an assistive technology is
// active (the gallery prints them, tests count them). Answers an id for removal.
enum class LiveChange { name, value };
using LiveRegionObserver = std::function<void(QObject* region, LiveChange change)>;
int addLiveRegionObserver(LiveRegionObserver observer);
void removeLiveRegionObserver(int id);

} // namespace pellavo::ox
