#include "render/text/paragraph_engine.h"

#include "model/base/hash.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace pellavo::render {

namespace {

constexpr double kInfinite = 1e6;

// A device at 72 dpi: a font's point size is then its pixel size, so the layout
// measures in points.
const QPaintDevice* pointDevice()
{
    static const QImage* device = [] {
        auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image->setDotsPerMeterX(2835); // 72.009 dpi, which Qt rounds to 72
        image->setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

QFont fontOf(const EngineStyle& style)
{
    QFont font(style.family);
    font.setPointSizeF(std::max(style.size, 0.01));
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setKerning(style.kern);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    // Unhinted outlines keep advances the same at every size and on every screen.
    // Glyphs no face of ours has (CJK) are still merged in by the engine.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

struct EngineFonts::Kept {
    static constexpr size_t kCapacity = 512;
    std::unordered_map<EngineStyle, QFont, model::ValueHash> fonts;
};

EngineFonts::EngineFonts() : m(std::make_unique<Kept>()) {}

EngineFonts::~EngineFonts() = default;

QFont EngineFonts::font(const EngineStyle& style)
{
    if (const auto it = m->fonts.find(style); it != m->fonts.end())
        return it->second;
    if (m->fonts.size() >= Kept::kCapacity)
        m->fonts.clear();
    // Made for the layout device, so that a layout's copy shares it and what it resolved.
    return m->fonts.emplace(style, QFont(fontOf(style), pointDevice())).first->second;
}

void EngineFonts::clear()
{
    m->fonts.clear();
}

size_t EngineStyle::hash() const
{
    return model::hashAll(family, size, bold, italic, kern, letterSpacing);
}

size_t EngineSpan::hash() const
{
    return model::hashAll(start, length, style);
}

ShapedLine ParagraphEngine::shapeLine(const QString& text, const EngineStyle& style, bool underline, bool strike)
{
    // Decorations are measured here and drawn by the caller: the engine's own glyph-run
    // decorations land in the wrong place under a scaling transform.
    const QFont font = fontOf(style);
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(pointDevice()));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kInfinite);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    ShapedLine out;
    if (!line.isValid())
        return out;
    const double left = line.naturalTextRect().left();
    out.glyphs = line.glyphRuns();
    if (left != 0) {
        for (QGlyphRun& run : out.glyphs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p.rx() -= left;
            run.setPositions(positions);
        }
    }
    out.ascent = line.ascent();
    out.width = line.naturalTextWidth();
    const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(pointDevice()));
    const double thickness = std::max(metrics.lineWidth(), 1e-3);
    const auto bar = [&](double centreBelowBaseline) {
        out.decorations.emplace_back(0, out.ascent + centreBelowBaseline - thickness / 2, out.width, thickness);
    };
    if (underline)
        bar(metrics.underlinePos());
    if (strike)
        bar(-metrics.strikeOutPos());
    return out;
}

ParagraphEngine::ParagraphEngine(const QString& text, const std::vector<EngineSpan>& spans, Align align, bool rtl,
                                 EngineFonts* fonts)
    : m_text(text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x0590) // nothing before Hebrew runs right to left
            continue;
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI
            || d == QChar::DirAN) {
            m_bidi = true;
            break;
        }
    }
    m_bidi = m_bidi || rtl;
    const auto fontFor = [fonts](const EngineStyle& style) { return fonts ? fonts->font(style) : fontOf(style); };
    const QFont base = spans.empty() ? QFont() : fontFor(spans.front().style);
    m_layout = std::make_unique<QTextLayout>(text, base, const_cast<QPaintDevice*>(pointDevice()));
    // One span over the whole text is the layout's own font: no formats to resolve.
    const bool oneStyle = spans.size() == 1 && spans.front().start == 0 && spans.front().length >= text.size();
    if (!oneStyle) {
        QList<QTextLayout::FormatRange> formats;
        formats.reserve(qsizetype(spans.size()));
        for (const EngineSpan& span : spans) {
            QTextLayout::FormatRange range;
            range.start = span.start;
            range.length = span.length;
            range.format.setFont(fontFor(span.style));
            formats.append(range);
        }
        m_layout->setFormats(formats);
    }
    QTextOption option;
    Qt::Alignment alignment = Qt::AlignLeft;
    switch (align) {
    case Align::left: alignment = Qt::AlignLeft; break;
    case Align::center: alignment = Qt::AlignHCenter; break;
    case Align::right: alignment = Qt::AlignRight; break;
    case Align::justify: alignment = Qt::AlignJustify; break;
    }
    option.setAlignment(alignment | Qt::AlignAbsolute);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setUseDesignMetrics(true);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
}

ParagraphEngine::~ParagraphEngine() = default;

void ParagraphEngine::layout(double firstX, double firstWidth, double width, bool wrap)
{
    QTextOption option = m_layout->textOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->clearLayout();
    m_lines.clear();
    m_layout->beginLayout();
    double y = 0;
    for (int i = 0;; ++i) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        const double w = i == 0 ? firstWidth : width;
        line.setLineWidth(std::clamp(w, 0.0, kInfinite));
        line.setPosition(QPointF(i == 0 ? firstX : 0.0, y));
        y += line.height();
    }
    m_layout->endLayout();
    collectLines();
}

void ParagraphEngine::collectLines()
{
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        EngineLine info;
        info.start = line.textStart();
        info.end = line.textStart() + line.textLength();
        if (info.end > info.start && m_text.at(info.end - 1) == QChar(QChar::LineSeparator)) {
            info.endsAtBreak = true;
            --info.end;
        }
        const QRectF natural = line.naturalTextRect();
        info.left = natural.left();
        info.width = line.naturalTextWidth();
        info.baseline = line.y() + line.ascent();
        m_lines.push_back(info);
    }
    m_lineEnds.assign(m_lines.size(), std::numeric_limits<double>::quiet_NaN());
}

double ParagraphEngine::lineEndX(int line) const
{
    double& x = m_lineEnds[size_t(line)];
    if (std::isnan(x))
        x = m_layout->lineAt(line).cursorToX(m_lines[size_t(line)].end);
    return x;
}

double ParagraphEngine::layoutUnwrapped(double firstX, double minWidth)
{
    QTextOption option = m_layout->textOption();
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->clearLayout();
    m_lines.clear();
    // Without wrap a line ends only at a line break, whatever its width: the lines are
    // measured at unlimited width, then given their widths in the same pass, which
    // keeps the text shaped once (every new pass shapes it again).
    m_layout->beginLayout();
    double widest = 0;
    double y = 0;
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(kInfinite);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    const double needed = std::ceil(widest + std::max(firstX, 0.0));
    const double width = std::max(needed, minWidth);
    y = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        QTextLine line = m_layout->lineAt(i);
        line.setLineWidth(std::clamp(i == 0 ? width - firstX : width, 0.0, kInfinite));
        line.setPosition(QPointF(i == 0 ? firstX : 0.0, y));
        y += line.height();
    }
    m_layout->endLayout();
    collectLines();
    return needed;
}

double ParagraphEngine::maxIntrinsicWidth()
{
    layout(0, kInfinite, kInfinite, false);
    double widest = 0;
    for (const EngineLine& line : m_lines)
        widest = std::max(widest, line.width);
    return widest;
}

double ParagraphEngine::cursorX(int line, int offset) const
{
    if (line < 0 || line >= m_layout->lineCount())
        return 0;
    if (size_t(line) < m_lines.size() && offset == m_lines[size_t(line)].end)
        return lineEndX(line);
    return m_layout->lineAt(line).cursorToX(offset);
}

std::optional<std::pair<double, double>> ParagraphEngine::box(int line, int start, int end, CaretMemo* memo) const
{
    if (line < 0 || line >= int(m_lines.size()))
        return std::nullopt;
    const EngineLine& l = m_lines[size_t(line)];
    const int a = std::max(start, l.start);
    const int b = std::min(end, l.end);
    if (a >= b)
        return std::nullopt;
    const QTextLine tl = m_layout->lineAt(line);
    double left = 0;
    if (memo && memo->line == line && memo->offset == a)
        left = memo->x;
    else if (!m_bidi && a == l.start)
        left = l.left; // where the line's text starts, as the caret before it
    else
        left = tl.cursorToX(a);
    double right = b == l.end ? lineEndX(line) : tl.cursorToX(b);
    if (memo)
        *memo = {line, b, right};
    if (left > right)
        std::swap(left, right);
    if (!m_bidi)
        return std::make_pair(left, right);
    // With mixed directions the range's ends alone do not bound it: take the extreme
    // caret positions over all its characters.
    for (int i = a + 1; i < b; ++i) {
        const double x = tl.cursorToX(i);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return std::make_pair(left, right);
}

int ParagraphEngine::offsetAt(int line, double x) const
{
    if (line < 0 || line >= m_layout->lineCount())
        return 0;
    return m_layout->lineAt(line).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

std::pair<int, int> ParagraphEngine::wordAt(int offset) const
{
    const int length = int(m_text.size());
    offset = std::clamp(offset, 0, length);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_text);
    finder.setPosition(offset);
    int start = offset;
    int end = offset;
    if (offset < length) {
        end = finder.toNextBoundary();
        if (end < 0)
            end = length;
        finder.setPosition(offset);
        start = finder.isAtBoundary() ? offset : finder.toPreviousBoundary();
        if (start < 0)
            start = 0;
    } else {
        start = finder.toPreviousBoundary();
        if (start < 0)
            start = offset;
    }
    return {start, end};
}

} // namespace pellavo::render
