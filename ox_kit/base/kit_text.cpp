/*
 * Lays out, measures and paints plain-text labels, and announces changes of live regions. linesAt
 * breaks the text for a width and asks lineAdvance about each candidate line; sizeHint,
 * heightForWidth and paintEvent build on both, so layout and painting agree on the breaks. With
 * tabular figures, measuring and drawing split the text into the same runs, which keeps their
 * widths equal. Announcements go to Qt's accessibility first and then to one list of observers
 * shared by all labels.
 */
#include "ox_kit/base/kit_text.h"

#include "ox_kit/base/kit_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <optional>

#include <cmath>
#include <map>

namespace pellavo::ox {

namespace {

const QString kEllipsis = QStringLiteral("…");

// ASCII digits only: QChar::isDigit also accepts the digits of other scripts, which digitCell does
// not measure.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Runs of non-digits and single digits, in order: fn(run, isDigit).
template <class F>
void forEachRun(QStringView text, F fn)
{
    // The start of the text not yet handed out. "a12b" gives "a", "1", "2", "b"; empty text gives
    // no call. The runs are views into the caller's text, which draw relies on.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            continue;
        }
        if (i > start) {
            fn(text.mid(start, i - start), false);
        }
        fn(text.mid(i, 1), true);
        start = i + 1;
    }
    if (start < text.size()) {
        fn(text.mid(start), false);
    }
}

// Wrapping measures lines without their trailing spaces, so the space after a word cannot push
// that word to the next line.
QString trimmedEnd(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace()) {
        --n;
    }
    return s.left(n).toString();
}

// Grapheme boundaries of s, 0 and s.size() included.
std::vector<qsizetype> graphemeBounds(const QString& s)
{
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    // The finder answers -1 past the end, which stops the loop. Empty text leaves the single
    // boundary 0, so loops over pairs of boundaries do nothing.
    while (finder.toNextBoundary() > 0) {
        bounds.push_back(finder.position());
    }
    if (bounds.back() != s.size()) {
        bounds.push_back(s.size());
    }
    return bounds;
}

// Presents a label as read-only static text. The name is asked of the widget at each query, so
// there is no copy to keep in step with the props.
class KitTextAccessible : public QAccessibleWidget {
public:
    explicit KitTextAccessible(KitText* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<const KitText*>(widget())->spokenText();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

} // namespace

double TabularFigures::digitCell(const QFont& font)
{
    // Shared by all labels and kept for the life of the process.
    static QHash<QString, double> cells;
    const QString key = font.key();
    auto it = cells.constFind(key);
    if (it != cells.constEnd()) {
        return *it;
    }
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    }
    cells.insert(key, widest);
    return widest;
}

double TabularFigures::advance(const QFont& font, QStringView text)
{
    const QFontMetricsF metrics(font);
    // The cell is looked up by the font's key, which takes longer to make than
    // a label without digits takes to measure.
    std::optional<double> cell;
    double total = 0;
    forEachRun(text, [&](QStringView run, bool digit) {
        if (digit && !cell)
            cell = digitCell(font);
        // With a cell of 8 and an "x" 6 wide, "x11" takes 6 + 8 + 8 = 22, however narrow the 1 is.
        total += digit ? *cell : metrics.horizontalAdvance(run.toString());
    });
    return total;
}

void TabularFigures::draw(QPainter& painter, QPointF origin, const QString& text)
{
    const QFont font = painter.font();
    const QFontMetricsF metrics(font);
    std::optional<double> cell;
    double x = origin.x();
    // The runs point into text itself, so the run that ends at this address is the last one.
    const QChar* end = text.constData() + text.size();
    forEachRun(text, [&](QStringView run, bool digit) {
        const QString part = run.toString();
        if (digit) {
            if (!cell)
                cell = digitCell(font);
            const double advance = metrics.horizontalAdvance(part);
            // A digit 6 wide in a cell of 10 is drawn 2 to the right of the cell's left edge; x
            // then moves by the full 10.
            painter.drawText(QPointF(x + (*cell - advance) / 2, origin.y()), part);
            x += *cell;
        } else {
            painter.drawText(QPointF(x, origin.y()), part);
            // The last run moves nothing after it: a label without digits is shaped once.
            if (run.constData() + run.size() != end)
                x += metrics.horizontalAdvance(part);
        }
    });
}

KitText::KitText(QWidget* parent) : QWidget(parent)
{
    // The factory is registered once, when the first label is built, and serves every KitText.
    static const bool registered = [] {
        registerKitAccessible(KitText::staticMetaObject, [](QObject* o) -> QAccessibleInterface* {
            return new KitTextAccessible(static_cast<KitText*>(o));
        });
        return true;
    }();
    (void)registered;
}

// Measured lines of the current props; emptied when it grows past its bound.
struct KitText::AdvanceMemo {
    static constexpr qsizetype kMaxEntries = 1024;
    QHash<QString, double> advances;
};

KitText::~KitText() = default;

void KitText::setProps(Props props)
{
    if (props == m_props) {
        return;
    }
    // Taken before the props are replaced: a new colour or font alone must not make a live region
    // speak again.
    const QString spokenBefore = spokenText();
    const bool becameLive = props.liveRegion && !m_props.liveRegion;
    // Advances depend on the font and the figures alone: a label that comes back
    // (a save's "Saved") is not measured again.
    const bool sameMeasure = props.font == m_props.font && props.tabularFigures == m_props.tabularFigures;
    m_props = std::move(props);
    if (!sameMeasure)
        m_advances.reset();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Must agree with hasHeightForWidth: the height depends on the width only where the text may
    // wrap.
    policy.setHeightForWidth(m_props.maxLines != 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
    // A hidden label stays silent here; showEvent speaks for it once it appears.
    if (m_props.liveRegion && isVisible() && (becameLive || spokenText() != spokenBefore)) {
        announceLiveRegion(this);
    }
}

QString KitText::spokenText() const
{
    return m_props.semanticLabel ? *m_props.semanticLabel : m_props.text;
}

double KitText::lineAdvance(QStringView line) const
{
    auto& memo = m_advances;
    if (!memo) {
        memo = std::make_unique<AdvanceMemo>();
    }
    const QString key = line.toString();
    // The text alone is enough as a key because setProps drops the memo when the font or the
    // figures change.
    if (const auto it = memo->advances.constFind(key); it != memo->advances.cend()) {
        return *it;
    }
    const double advance = m_props.tabularFigures ? TabularFigures::advance(m_props.font, line)
                                                  : QFontMetricsF(m_props.font).horizontalAdvance(key);
    // Emptying before the insert keeps the memo at 1024 entries or fewer.
    if (memo->advances.size() >= AdvanceMemo::kMaxEntries) {
        memo->advances.clear();
    }
    memo->advances.insert(key, advance);
    return advance;
}

// Works in three steps: break into lines, cut to maxLines, then elide the last line if lines were
// cut or it is too wide. A width of 0 or less means unbounded, with neither wrapping nor ellipsis.
// With maxLines 1 and room enough, "a\nb" gives "a…", because the second line was cut.
QStringList KitText::linesAt(double width) const
{
    const QStringList paragraphs = m_props.text.split(QLatin1Char('\n'));
    const bool bounded = width > 0;
    const int maxLines = m_props.maxLines;
    QStringList lines;
    bool cut = false;

    // Breaks one paragraph at its line-break opportunities, a word wider than the
    // width at its graphemes.
    auto wrap = [&](const QString& paragraph) {
        // A single-line label keeps its paragraph whole, so the ellipsis can follow the last
        // grapheme that fits rather than the last whole word.
        if (!bounded || maxLines == 1) {
            lines.push_back(paragraph);
            return;
        }
        std::vector<qsizetype> bounds{0};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
        while (finder.toNextBoundary() > 0) {
            bounds.push_back(finder.position());
        }
        if (bounds.back() != paragraph.size()) {
            bounds.push_back(paragraph.size());
        }
        QString line;
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            const QString piece = paragraph.mid(bounds[i], bounds[i + 1] - bounds[i]);
            // Pieces keep their trailing spaces. Where seven equal characters fit, "foo bar baz"
            // comes as "foo ", "bar ", "baz": "foo bar" fits once trimmed, and "baz" opens the
            // next line.
            if (lineAdvance(trimmedEnd(line + piece)) <= width) {
                line += piece;
                continue;
            }
            if (!line.isEmpty()) {
                lines.push_back(trimmedEnd(line));
                line.clear();
            }
            // The piece did not fit behind the earlier text, but may fit on a line of its own.
            if (lineAdvance(trimmedEnd(piece)) <= width) {
                line = piece;
                continue;
            }
            const auto graphemes = graphemeBounds(piece);
            for (size_t g = 0; g + 1 < graphemes.size(); ++g) {
                const QString cluster = piece.mid(graphemes[g], graphemes[g + 1] - graphemes[g]);
                // An empty line takes its first cluster even when that is wider than the width, so
                // every cluster is placed and no empty line is pushed. The rest of the word stays
                // in line, where the next piece can join it.
                if (!line.isEmpty() && lineAdvance(trimmedEnd(line + cluster)) > width) {
                    lines.push_back(line);
                    line.clear();
                }
                line += cluster;
            }
        }
        if (!line.isEmpty() || lines.isEmpty()) {
            lines.push_back(trimmedEnd(line));
        }
    };
    for (const QString& paragraph : paragraphs) {
        wrap(paragraph);
    }
    if (maxLines > 0 && lines.size() > maxLines) {
        lines.resize(maxLines);
        cut = true;
    }
    if (!m_props.ellipsis || !bounded || lines.isEmpty()) {
        return lines;
    }
    QString& last = lines.back();
    // An uncut last line can still be too wide, for one when maxLines is 1 and it was never
    // wrapped.
    if (!cut && lineAdvance(last) <= width) {
        return lines;
    }
    // The longest start of the last line that still fits with the ellipsis.
    const auto graphemes = graphemeBounds(last);
    QString kept;
    // Goes from the longest start to the shortest. Boundary 0 is accepted unconditionally, so a
    // very narrow label still gets the bare ellipsis. Trimming turns "report " into "report…",
    // with no gap before the dots.
    for (auto it = graphemes.rbegin(); it != graphemes.rend(); ++it) {
        const QString candidate = trimmedEnd(QStringView(last).left(*it)) + kEllipsis;
        if (lineAdvance(candidate) <= width || *it == 0) {
            kept = candidate;
            break;
        }
    }
    last = kept;
    return lines;
}

namespace {

double lineStep(const KitText::Props& props, const QFontMetricsF& metrics)
{
    if (props.lineHeight <= 0)
        return metrics.lineSpacing();
    // A font sized in points has a pixel size of -1, so the size in use is asked of QFontInfo. A
    // lineHeight of 1.5 at 16 pixels gives a step of 24.
    const int pixels = props.font.pixelSize() > 0 ? props.font.pixelSize() : QFontInfo(props.font).pixelSize();
    return props.lineHeight * pixels;
}

// The height that count lines take: the last one ends at the font's descent.
double blockHeight(const KitText::Props& props, const QFontMetricsF& metrics, qsizetype count)
{
    // Three lines with a step of 24 and a font height of 19 take 2 × 24 + 19 = 67.
    return count > 0 ? double(count - 1) * lineStep(props, metrics) + metrics.height() : 0;
}

} // namespace

QSize KitText::sizeHint() const
{
    const QFontMetricsF metrics(m_props.font);
    // Width 0 turns wrapping off, so the hint is the size of the text broken at its line feeds
    // only.
    const QStringList lines = linesAt(0);
    double widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, lineAdvance(line));
    }
    const int count = m_props.maxLines > 0 ? std::min<int>(m_props.maxLines, lines.size()) : lines.size();
    // Rounded up, since a label narrower than its text by a fraction would be elided at its own
    // hint.
    return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(blockHeight(m_props, metrics, count)))};
}

QSize KitText::minimumSizeHint() const
{
    const QFontMetricsF metrics(m_props.font);
    const int oneLine = static_cast<int>(std::ceil(metrics.height()));
    // Text that can elide or wrap may shrink to the width of the ellipsis; a clipped single line
    // asks for its full size.
    if (m_props.ellipsis || m_props.maxLines != 1) {
        return {static_cast<int>(std::ceil(lineAdvance(kEllipsis))), oneLine};
    }
    return sizeHint();
}

bool KitText::hasHeightForWidth() const
{
    return m_props.maxLines != 1;
}

int KitText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(m_props.font);
    return static_cast<int>(std::ceil(blockHeight(m_props, metrics, linesAt(width).size())));
}

void KitText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_props.font);
    painter.setPen(m_props.color.toQColor());
    const QFontMetricsF metrics(m_props.font);
    const QStringList lines = linesAt(width());
    const double block = blockHeight(m_props, metrics, lines.size());
    const double step = lineStep(m_props, metrics);
    // Resolves leading and trailing to left or right by the layout direction, so the tests below
    // deal with real sides.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), m_props.alignment);
    // Centred unless top or bottom is asked for. A block of 50 in a height of 40 starts at -5 and
    // overflows equally at both ends.
    double top = (height() - block) / 2;
    if (align & Qt::AlignTop) {
        top = 0;
    } else if (align & Qt::AlignBottom) {
        top = height() - block;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const double advance = lineAdvance(lines[i]);
        double x = 0;
        if (align & Qt::AlignRight) {
            x = width() - advance;
        } else if (align & Qt::AlignHCenter) {
            x = (width() - advance) / 2;
        }
        // Text is drawn from its baseline, which lies one ascent below the top of the line.
        const QPointF origin(x, top + i * step + metrics.ascent());
        if (m_props.tabularFigures) {
            TabularFigures::draw(painter, origin, lines[i]);
        } else {
            painter.drawText(origin, lines[i]);
        }
    }
}

void KitText::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_props.liveRegion && !spokenText().isEmpty()) {
        announceLiveRegion(this);
    }
}

namespace {

// Ordered by id, so observers are told in the order they were added.
std::map<int, LiveRegionObserver>& observers()
{
    static std::map<int, LiveRegionObserver> list;
    return list;
}

void tellObservers(QObject* region, LiveChange change)
{
    // An observer may remove itself.
    const auto copy = observers();
    // Observers added or removed during a round count from the next round on.
    for (const auto& [id, observer] : copy) {
        observer(region, change);
    }
}

} // namespace

void announceLiveRegion(QObject* region)
{
    QAccessibleEvent event(region, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    tellObservers(region, LiveChange::name);
}

void announceLiveValue(QObject* region, const QVariant& value)
{
    QAccessibleValueChangeEvent event(region, value);
    QAccessible::updateAccessibility(&event);
    tellObservers(region, LiveChange::value);
}

int addLiveRegionObserver(LiveRegionObserver observer)
{
    // Ids count up and are not handed out again, so an old id cannot remove a later observer.
    static int nextId = 1;
    const int id = nextId++;
    observers().emplace(id, std::move(observer));
    return id;
}

void removeLiveRegionObserver(int id)
{
    observers().erase(id);
}

} // namespace pellavo::ox
