#include "render/text/paragraph_engine.h"

#include "model/base/hash.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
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

// The engine rounds a font's size to whole device pixels, and drops a fixed letter
// spacing on a device under 96 dpi (it scales the spacing by the whole part of dpi /
// 96). Text at a size between whole points, or spaced apart, is therefore laid out on
// a device of kFineUnit pixels per point and its measures divided back.
constexpr double kFineUnit = 8;
constexpr double kFineSpacing = kFineUnit / 6; // 576 dpi scales a spacing by 6

const QPaintDevice* fineDevice()
{
    static const QImage* device = [] {
        auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image->setDotsPerMeterX(22677); // 576.0 dpi, 72 x kFineUnit
        image->setDotsPerMeterY(22677);
        return image;
    }();
    return device;
}

QPaintDevice* deviceFor(bool fine)
{
    return const_cast<QPaintDevice*>(fine ? fineDevice() : pointDevice());
}

bool needsFine(const EngineStyle& style)
{
    return style.fine || style.letterSpacing != 0 || std::abs(style.size - std::round(style.size)) > 1e-9;
}

QFont fontOf(const EngineStyle& style, bool fine = false)
{
    QFont font(style.family);
    font.setPointSizeF(std::max(style.size, 0.01));
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setKerning(style.kern);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * (fine ? kFineSpacing : 1.0));
    // Unhinted outlines keep advances the same at every size and on every screen.
    // Glyphs no face of ours has (CJK) are still merged in by the engine.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

struct EngineFonts::Kept {
    static constexpr size_t kCapacity = 512;
    std::unordered_map<EngineStyle, QFont, model::ValueHash> fonts;
    std::unordered_map<EngineStyle, QFont, model::ValueHash> fineFonts;
};

EngineFonts::EngineFonts() : m(std::make_unique<Kept>()) {}

EngineFonts::~EngineFonts() = default;

QFont EngineFonts::font(const EngineStyle& style, bool fine)
{
    auto& fonts = fine ? m->fineFonts : m->fonts;
    if (const auto it = fonts.find(style); it != fonts.end())
        return it->second;
    if (fonts.size() >= Kept::kCapacity)
        fonts.clear();
    // Made for the layout device, so that a layout's copy shares it and what it resolved.
    return fonts.emplace(style, QFont(fontOf(style, fine), deviceFor(fine))).first->second;
}

void EngineFonts::clear()
{
    m->fonts.clear();
    m->fineFonts.clear();
}

size_t EngineStyle::hash() const
{
    return model::hashAll(family, size, bold, italic, kern, letterSpacing, fine, direction);
}

size_t EngineSpan::hash() const
{
    return model::hashAll(start, length, style);
}

namespace {

// The text range of each glyph of `runs` (the line's own glyph runs): the union of the
// graphemes whose glyph runs hold it. The engine gives a range's glyphs at the places
// it gives them in the whole line, so a glyph is known by its face, id and position.
std::vector<std::pair<int, int>> glyphClusters(const QTextLine& line, const QList<QGlyphRun>& runs,
                                               const QString& text)
{
    // Most runs are drawn in one face, a glyph a unit, each the face's own glyph for
    // its character: then glyph i draws unit i, and the engine need not be asked.
    if (runs.size() == 1) {
        const QList<quint32> ids = runs.front().glyphIndexes();
        if (ids.size() == text.size() && ids == runs.front().rawFont().glyphIndexesForString(text)) {
            std::vector<std::pair<int, int>> out(size_t(ids.size()));
            for (int i = 0; i < int(ids.size()); ++i)
                out[size_t(i)] = {i, i + 1};
            return out;
        }
    }
    // Runs of one face share its first run's number.
    const auto faceOf = [&runs](const QRawFont& face) {
        int r = 0;
        while (r < int(runs.size()) && runs[r].rawFont() != face)
            ++r;
        return r;
    };
    std::map<std::tuple<int, quint32, double, double>, size_t> where;
    size_t count = 0;
    for (const QGlyphRun& run : runs) {
        const int face = faceOf(run.rawFont());
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (int i = 0; i < int(ids.size()); ++i)
            where.emplace(std::tuple(face, ids[i], positions[i].x(), positions[i].y()), count++);
    }
    std::vector<std::pair<int, int>> out(count, {0, 0});
    std::vector<bool> found(count, false);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const int n = int(text.size());
    for (int start = 0; start < n;) {
        int end = int(graphemes.toNextBoundary());
        if (end <= start || end > n)
            end = n;
        for (const QGlyphRun& part : line.glyphRuns(start, end - start)) {
            const int r = faceOf(part.rawFont());
            if (r == int(runs.size()))
                continue;
            const QList<quint32> ids = part.glyphIndexes();
            const QList<QPointF> positions = part.positions();
            for (int i = 0; i < int(ids.size()); ++i) {
                const auto it = where.find(std::tuple(r, ids[i], positions[i].x(), positions[i].y()));
                if (it == where.end())
                    continue;
                auto& range = out[it->second];
                range = found[it->second] ? std::pair(std::min(range.first, start), std::max(range.second, end))
                                          : std::pair(start, end);
                found[it->second] = true;
            }
        }
        start = end;
    }
    return out;
}

} // namespace

ShapedLine ParagraphEngine::shapeLine(const QString& text, const EngineStyle& style, std::vector<double>* carets,
                                      std::vector<std::pair<int, int>>* clusters)
{
    // Decorations are measured here and drawn by the caller: the engine's own glyph-run
    // decorations land in the wrong place under a scaling transform.
    const bool fine = needsFine(style);
    const QFont font = fontOf(style, fine);
    QTextLayout layout(text, font, deviceFor(fine));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // A run of a paragraph's line is shaped in the paragraph's direction: guessed from
    // its text, a line that starts with a word of the other direction would put its
    // words in the other order.
    option.setTextDirection(style.direction);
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
    if (clusters)
        *clusters = glyphClusters(line, out.glyphs, text);
    if (fine) {
        // Back to points: positions, and the faces at the run's own size.
        for (QGlyphRun& run : out.glyphs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p = QPointF((p.x() - left) / kFineUnit, p.y() / kFineUnit);
            run.setPositions(positions);
            QRawFont raw = run.rawFont();
            raw.setPixelSize(raw.pixelSize() / kFineUnit);
            run.setRawFont(raw);
        }
    } else if (left != 0) {
        for (QGlyphRun& run : out.glyphs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p.rx() -= left;
            run.setPositions(positions);
        }
    }
    const double unit = fine ? kFineUnit : 1.0;
    out.ascent = line.ascent() / unit;
    out.descent = line.descent() / unit;
    out.width = line.naturalTextWidth() / unit;
    if (carets) {
        carets->resize(size_t(text.size()) + 1);
        for (int i = 0; i <= int(text.size()); ++i)
            (*carets)[size_t(i)] = (line.cursorToX(i) - left) / unit;
    }
    const QFontMetricsF metrics(font, deviceFor(fine));
    out.barThickness = std::max(metrics.lineWidth() / unit, 1e-3);
    out.underlineCentre = metrics.underlinePos() / unit;
    out.strikeCentre = -metrics.strikeOutPos() / unit;
    return out;
}

// A window of the text laid out, and the lines of it a layout keeps.
struct ParagraphEngine::Piece {
    std::unique_ptr<QTextLayout> layout;
    int length = 0;                // of the window
    int next = 0;                  // where the next piece starts, from the window's start
    std::vector<EngineLine> lines; // kept; offsets from the window's start, baselines from its top
    double height = 0;             // of the lines kept
    double advance = 0;            // of a segment: the caret x at its end,
    double width = 0;              // its natural width,
    double beforeTrailing = 0;     // and the caret x before its trailing white space
    // Caret x (engine units) asked of the layout, by line and offset from the window's
    // start: a piece serves the engines of every keystroke that keeps it, each of which
    // would ask again for the carets of the lines it draws. The kept shapings share
    // pieces between the engines of one thread only.
    mutable std::unordered_map<uint64_t, double> carets;
};

double ParagraphEngine::caretX(const Piece& piece, int line, int offset)
{
    const uint64_t key = uint64_t(uint32_t(line)) << 32 | uint32_t(offset);
    if (const auto it = piece.carets.find(key); it != piece.carets.end())
        return it->second;
    const double x = piece.layout->lineAt(line).cursorToX(offset);
    piece.carets.emplace(key, x);
    return x;
}

namespace {

// Pieces shape windows of about this many units; shorter paragraphs are one piece.
constexpr int kPieceUnits = 256;

// How far right the engine lines are set from where they stand (points): the
// engine's caret positions stop at 0, so a hanging first line (at a negative x)
// is laid out with every line moved right by as much, and read back moved left.
double hangOf(double firstX)
{
    return std::max(0.0, -firstX);
}

// `hang`: how far right the layout's lines were set (see hangOf).
std::vector<EngineLine> linesOf(const QTextLayout& layout, int count, double unit, double hang)
{
    const QString& text = layout.text();
    std::vector<EngineLine> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        EngineLine info;
        info.start = line.textStart();
        info.end = line.textStart() + line.textLength();
        if (info.end > info.start && text.at(info.end - 1) == QChar(QChar::LineSeparator)) {
            info.endsAtBreak = true;
            --info.end;
        }
        const QRectF natural = line.naturalTextRect();
        info.left = natural.left() / unit - hang;
        info.width = line.naturalTextWidth() / unit;
        info.baseline = (line.y() + line.ascent()) / unit;
        out.push_back(info);
    }
    return out;
}

} // namespace

ParagraphEngine::ParagraphEngine(const QString& text, const std::vector<EngineSpan>& spans, Align align, bool rtl,
                                 EngineFonts* fonts)
    : m_text(text), m_spans(spans), m_rtl(rtl), m_fonts(fonts)
{
    if (std::any_of(spans.begin(), spans.end(), [](const EngineSpan& span) { return needsFine(span.style); }))
        m_unit = kFineUnit;
    for (const QChar c : text) {
        // Nothing before Hebrew runs right to left, nor the CJK and Hangul blocks, nor
        // a surrogate unit on its own.
        const char16_t u = c.unicode();
        if (u < 0x0590 || (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xDFFF))
            continue;
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI
            || d == QChar::DirAN) {
            m_bidi = true;
            break;
        }
    }
    m_bidi = m_bidi || rtl;
    switch (align) {
    case Align::left: m_alignment = Qt::AlignLeft; break;
    case Align::center: m_alignment = Qt::AlignHCenter; break;
    case Align::right: m_alignment = Qt::AlignRight; break;
    case Align::justify: m_alignment = Qt::AlignJustify; break;
    }
}

ParagraphEngine::~ParagraphEngine() = default;

std::unique_ptr<QTextLayout> ParagraphEngine::engineLayout(int start, int end, bool wrap) const
{
    // The spans the window meets, and the first of them as the layout's own font.
    std::vector<const EngineSpan*> met;
    for (const EngineSpan& span : m_spans) {
        if (span.start < end && span.start + span.length > start)
            met.push_back(&span);
    }
    const bool fine = m_unit != 1;
    const auto fontFor = [this, fine](const EngineStyle& style) {
        if (m_fonts)
            return m_fonts->font(style, fine);
        return fine ? QFont(fontOf(style, true), fineDevice()) : fontOf(style);
    };
    const EngineSpan* first = !met.empty() ? met.front() : (m_spans.empty() ? nullptr : &m_spans.front());
    const QFont base = first ? fontFor(first->style) : QFont();
    const QString window = start == 0 && end == int(m_text.size()) ? m_text : m_text.mid(start, end - start);
    auto layout = std::make_unique<QTextLayout>(window, base, deviceFor(fine));
    // One span over the whole window is the layout's own font: no formats to resolve.
    const bool oneStyle = met.size() <= 1 && (!first || (first->start <= start && first->start + first->length >= end));
    if (!oneStyle) {
        QList<QTextLayout::FormatRange> formats;
        formats.reserve(qsizetype(met.size()));
        for (const EngineSpan* span : met) {
            QTextLayout::FormatRange range;
            range.start = std::max(span->start, start) - start;
            range.length = std::min(span->start + span->length, end) - start - range.start;
            range.format.setFont(fontFor(span->style));
            formats.append(range);
        }
        layout->setFormats(formats);
    }
    QTextOption option;
    // The engine spreads a line only when its alignment is justify alone; a justified
    // line that it does not spread (the last, one ending at a line break) then starts
    // on the paragraph's side, the right for right-to-left text.
    option.setAlignment(m_alignment == Qt::AlignJustify ? m_alignment : m_alignment | Qt::AlignAbsolute);
    option.setTextDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // The engine spreads a right-to-left line short of its start edge by its trailing
    // spaces, unless they count as its text: then they stay at its far (left) end.
    if (m_rtl && m_alignment == Qt::AlignJustify)
        option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    return layout;
}

bool ParagraphEngine::inPieces() const
{
    return m_pieceWidths.has_value();
}

void ParagraphEngine::place(std::shared_ptr<const Piece> piece, int start)
{
    Placed placed{std::move(piece), start, int(m_lines.size()), 0};
    if (!m_pieces.empty())
        placed.top = m_pieces.back().top + m_pieces.back().piece->height;
    const int index = int(m_pieces.size());
    for (EngineLine line : placed.piece->lines) {
        line.start += start;
        line.end += start;
        line.baseline += placed.top;
        m_lines.push_back(line);
        m_pieceOf.push_back(index);
    }
    m_pieces.push_back(std::move(placed));
}

void ParagraphEngine::setSingle(std::unique_ptr<QTextLayout> layout)
{
    auto piece = std::make_shared<Piece>();
    piece->lines = linesOf(*layout, layout->lineCount(), m_unit, m_hang);
    piece->length = int(m_text.size());
    piece->next = piece->length;
    piece->layout = std::move(layout);
    place(std::move(piece), 0);
    m_piecesLaidOut = 1;
}

QTextLine ParagraphEngine::engineLine(int line) const
{
    const Placed& placed = m_pieces[size_t(m_pieceOf[size_t(line)])];
    return placed.piece->layout->lineAt(line - placed.firstLine);
}

// Lines `widths.width` wide at 0, but a first one (the paragraph's) `firstWidth` wide at `firstX`,
// all moved right by hangOf(firstX).
void ParagraphEngine::breakLines(QTextLayout& layout, const Widths& widths, bool first, double unit)
{
    layout.beginLayout();
    const double hang = hangOf(widths.firstX);
    double y = 0;
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        const bool firstLine = first && i == 0;
        line.setLineWidth(std::clamp(firstLine ? widths.firstWidth : widths.width, 0.0, kInfinite) * unit);
        line.setPosition(QPointF(((firstLine ? widths.firstX : 0.0) + hang) * unit, y));
        y += line.height();
    }
    layout.endLayout();
}

void ParagraphEngine::reset()
{
    m_pieces.clear();
    m_pieceOf.clear();
    m_lineSegments.clear();
    m_lines.clear();
    m_pieceWidths.reset();
    m_segmented = false;
    m_piecesLaidOut = 0;
    m_hang = 0;
}

void ParagraphEngine::layout(double firstX, double firstWidth, double width, bool wrap)
{
    reset();
    m_hang = hangOf(firstX);
    if (wrap && !m_bidi && m_text.size() > 2 * kPieceUnits) {
        m_pieceWidths = Widths{firstX, firstWidth, width};
        layOutPieces(0, nullptr, 0, 0);
    } else {
        auto layout = engineLayout(0, int(m_text.size()), wrap);
        breakLines(*layout, {firstX, firstWidth, width}, true, m_unit);
        setSingle(std::move(layout));
    }
    m_lineEnds.assign(m_lines.size(), std::numeric_limits<double>::quiet_NaN());
}

std::shared_ptr<const ParagraphEngine::Piece> ParagraphEngine::piece(int start) const
{
    const int n = int(m_text.size());
    const bool first = start == 0;
    const auto blank = [this](int i) { return m_text.at(i).isSpace(); };
    for (int units = kPieceUnits;; units *= 2) {
        // The window ends where a line may break anyway: after white space, before the
        // next word. What the window leaves out cannot change a line before its last.
        int end = n;
        if (n - start > units) {
            for (int i = start + units; i < n; ++i) {
                if (blank(i - 1) && !blank(i)) {
                    end = i;
                    break;
                }
            }
        }
        auto layout = engineLayout(start, end, true);
        breakLines(*layout, *m_pieceWidths, first, m_unit);
        int keep = layout->lineCount();
        if (end < n) {
            // The next piece starts at a line after white space, so that no word is
            // shaped in two pieces.
            keep = 0;
            for (int i = layout->lineCount() - 1; i >= 1; --i) {
                if (blank(start + layout->lineAt(i).textStart() - 1)) {
                    keep = i;
                    break;
                }
            }
            if (keep == 0)
                continue;
        }
        auto out = std::make_shared<Piece>();
        out->lines = linesOf(*layout, keep, m_unit, hangOf(m_pieceWidths->firstX));
        out->length = end - start;
        out->next = keep < layout->lineCount() ? layout->lineAt(keep).textStart() : out->length;
        for (int i = 0; i < keep; ++i)
            out->height += layout->lineAt(i).height() / m_unit;
        out->layout = std::move(layout);
        return out;
    }
}

int ParagraphEngine::earlierPieceAt(const ParagraphEngine* before, int start, int delta, int suffix) const
{
    // From the shared end on the text is the earlier one's, moved by delta: where one of
    // its pieces starts, it and all after it are what this layout would make.
    if (!before || start == 0 || start < int(m_text.size()) - suffix)
        return -1;
    const auto& old = before->m_pieces;
    const auto at = std::lower_bound(old.begin(), old.end(), start - delta,
                                     [](const Placed& p, int s) { return p.start < s; });
    return at != old.end() && at->start == start - delta ? int(at - old.begin()) : -1;
}

void ParagraphEngine::layOutPieces(int start, const ParagraphEngine* before, int delta, int suffix)
{
    const int n = int(m_text.size());
    while (start < n) {
        if (const int at = earlierPieceAt(before, start, delta, suffix); at >= 0) {
            for (size_t i = size_t(at); i < before->m_pieces.size(); ++i)
                place(before->m_pieces[i].piece, before->m_pieces[i].start + delta);
            return;
        }
        auto laid = piece(start);
        ++m_piecesLaidOut;
        const int next = start + laid->next;
        place(std::move(laid), start);
        start = next;
    }
}

namespace {

// The span each unit lies in, for spans in order that do not overlap (as a paragraph's
// segments give them): -1 for none.
int spanOfUnit(const std::vector<EngineSpan>& spans, int unit)
{
    const auto after = std::upper_bound(spans.begin(), spans.end(), unit,
                                        [](int u, const EngineSpan& span) { return u < span.start; });
    if (after == spans.begin())
        return -1;
    const auto span = std::prev(after);
    return unit < span->start + span->length ? int(span - spans.begin()) : -1;
}

bool inOrder(const std::vector<EngineSpan>& spans)
{
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].start + std::max(spans[i - 1].length, 0))
            return false;
    return true;
}

// The positions where a unit's span, or whether spans meet before it, may change: a
// span's first unit and the unit after its last.
std::vector<int> spanEdges(const std::vector<EngineSpan>& spans)
{
    std::vector<int> edges;
    edges.reserve(2 * spans.size());
    for (const EngineSpan& span : spans) {
        edges.push_back(span.start);
        edges.push_back(span.start + span.length);
    }
    return edges;
}

} // namespace

std::pair<int, int> ParagraphEngine::sharedEnds(const ParagraphEngine& before) const
{
    // Spans out of order only lose what an edit could keep.
    if (!inOrder(before.m_spans) || !inOrder(m_spans))
        return {0, 0};
    const QString& oldText = before.m_text;
    const int oldLength = int(oldText.size());
    const int length = int(m_text.size());
    const int shorter = std::min(oldLength, length);
    // A piece depends on its text, the style of each unit and where spans meet, which
    // the engine shapes apart: units alike in text are alike in layout until one of
    // those differs, which can only happen where a span starts or ends.
    const auto sameUnit = [&](int o, int i) {
        const int a = spanOfUnit(before.m_spans, o);
        const int b = spanOfUnit(m_spans, i);
        if ((a < 0) != (b < 0))
            return false;
        if (a >= 0 && before.m_spans[size_t(a)].style != m_spans[size_t(b)].style)
            return false;
        const bool oldMeet = o > 0 && spanOfUnit(before.m_spans, o - 1) != a;
        const bool newMeet = i > 0 && spanOfUnit(m_spans, i - 1) != b;
        return oldMeet == newMeet;
    };
    const QChar* oldUnits = oldText.constData();
    const QChar* units = m_text.constData();
    int prefix = int(std::mismatch(oldUnits, oldUnits + shorter, units).first - oldUnits);
    // Units between two edges share the first one's span and meet nothing.
    std::vector<int> edges = spanEdges(before.m_spans);
    const std::vector<int> newEdges = spanEdges(m_spans);
    edges.insert(edges.end(), newEdges.begin(), newEdges.end());
    edges.push_back(0);
    std::sort(edges.begin(), edges.end());
    for (const int edge : edges) {
        if (edge >= prefix)
            break;
        if (edge >= 0 && !sameUnit(edge, edge)) {
            prefix = edge;
            break;
        }
    }
    int suffix = 0;
    while (suffix < shorter - prefix && oldUnits[oldLength - 1 - suffix] == units[length - 1 - suffix])
        ++suffix;
    // The same from the end: counted back, a unit's status may change at an edge and
    // at the unit before one.
    std::vector<int> back{0};
    for (const int edge : spanEdges(before.m_spans)) {
        back.push_back(oldLength - 1 - edge);
        back.push_back(oldLength - edge);
    }
    for (const int edge : newEdges) {
        back.push_back(length - 1 - edge);
        back.push_back(length - edge);
    }
    std::sort(back.begin(), back.end());
    for (const int k : back) {
        if (k >= suffix)
            break;
        if (k >= 0 && !sameUnit(oldLength - 1 - k, length - 1 - k)) {
            suffix = k;
            break;
        }
    }
    return {prefix, suffix};
}

void ParagraphEngine::layoutFrom(const ParagraphEngine& before, double firstX, double firstWidth, double width)
{
    const Widths widths{firstX, firstWidth, width};
    if (!before.inPieces() || *before.m_pieceWidths != widths || before.m_alignment != m_alignment
        || before.m_rtl != m_rtl || m_bidi || m_text.size() <= 2 * kPieceUnits) {
        layout(firstX, firstWidth, width, true);
        return;
    }
    reset();
    // Nearly as many lines as before: placed without growing the tables on the way.
    m_lines.reserve(before.m_lines.size() + 4);
    m_pieceOf.reserve(before.m_lines.size() + 4);
    m_pieceWidths = widths;
    m_hang = hangOf(firstX);
    const auto [prefix, suffix] = sharedEnds(before);
    const int length = int(m_text.size());
    const int oldLength = int(before.m_text.size());

    // Pieces whose windows, and the unit after them their ends were chosen by, are
    // ahead of the edit.
    int start = 0;
    for (const Placed& placed : before.m_pieces) {
        if (placed.start + placed.piece->length >= prefix)
            break;
        place(placed.piece, placed.start);
        start = placed.start + placed.piece->next;
    }
    layOutPieces(start, &before, length - oldLength, suffix);
    m_lineEnds.assign(m_lines.size(), std::numeric_limits<double>::quiet_NaN());
}

double ParagraphEngine::lineEndX(int line) const
{
    double& x = m_lineEnds[size_t(line)];
    if (std::isnan(x)) {
        const int end = m_lines[size_t(line)].end;
        if (m_segmented) {
            const Placed& at = segmentAt(line, end);
            x = m_lines[size_t(line)].left + at.x + caretX(*at.piece, 0, end - at.start) / m_unit;
        } else {
            x = lineCaretX(line, end);
        }
    }
    return x;
}

double ParagraphEngine::layoutUnwrapped(double firstX, double minWidth)
{
    reset();
    if (!m_bidi && m_text.size() > 2 * kPieceUnits) {
        m_segmented = true;
        layOutSegments(0, nullptr, 0, 0);
        return setSegmentLines(firstX, minWidth);
    }
    m_hang = hangOf(firstX);
    auto layout = engineLayout(0, int(m_text.size()), false);
    // Without wrap a line ends only at a line break, whatever its width: the lines are
    // measured at unlimited width, then given their widths in the same pass, which
    // keeps the text shaped once (every new pass shapes it again).
    layout->beginLayout();
    double widest = 0;
    double y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(kInfinite);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth() / m_unit);
    }
    const double needed = std::ceil(widest + std::max(firstX, 0.0));
    const double width = std::max(needed, minWidth);
    y = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        line.setLineWidth(std::clamp(i == 0 ? width - firstX : width, 0.0, kInfinite) * m_unit);
        line.setPosition(QPointF(((i == 0 ? firstX : 0.0) + m_hang) * m_unit, y));
        y += line.height();
    }
    layout->endLayout();
    setSingle(std::move(layout));
    m_lineEnds.assign(m_lines.size(), std::numeric_limits<double>::quiet_NaN());
    return needed;
}

double ParagraphEngine::layoutUnwrappedFrom(const ParagraphEngine& before, double firstX, double minWidth)
{
    if (!before.m_segmented || before.m_rtl != m_rtl || m_bidi || m_text.size() <= 2 * kPieceUnits)
        return layoutUnwrapped(firstX, minWidth);
    reset();
    m_segmented = true;
    const auto [prefix, suffix] = sharedEnds(before);
    // Segments whose text, and the unit after it their ends were chosen by, are ahead
    // of the edit; so is a line break after them.
    int start = 0;
    for (const Placed& placed : before.m_pieces) {
        const int end = placed.start + placed.piece->length;
        if (end >= prefix)
            break;
        m_pieces.push_back({placed.piece, placed.start, 0, 0, 0});
        start = end < int(m_text.size()) && m_text.at(end) == QChar(QChar::LineSeparator) ? end + 1 : end;
    }
    layOutSegments(start, &before, int(m_text.size() - before.m_text.size()), suffix);
    return setSegmentLines(firstX, minWidth);
}

std::shared_ptr<const ParagraphEngine::Piece> ParagraphEngine::segment(int start, int lineEnd) const
{
    int end = lineEnd;
    if (lineEnd - start > kPieceUnits) {
        for (int i = start + kPieceUnits; i < lineEnd; ++i) {
            if (m_text.at(i - 1).isSpace() && !m_text.at(i).isSpace()) {
                end = i;
                break;
            }
        }
    }
    auto layout = engineLayout(start, end, false);
    // Laid out from the left: the line's alignment moves the segments together.
    QTextOption option = layout->textOption();
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(kInfinite);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    auto out = std::make_shared<Piece>();
    out->length = end - start;
    out->next = out->length;
    if (line.isValid()) {
        out->lines = linesOf(*layout, 1, m_unit, 0);
        out->height = line.height() / m_unit;
        out->advance = line.cursorToX(out->length) / m_unit;
        out->width = line.naturalTextWidth() / m_unit;
        int trailing = out->length;
        while (trailing > 0 && m_text.at(start + trailing - 1).isSpace())
            --trailing;
        out->beforeTrailing = line.cursorToX(trailing) / m_unit;
    }
    out->layout = std::move(layout);
    return out;
}

void ParagraphEngine::layOutSegments(int start, const ParagraphEngine* before, int delta, int suffix)
{
    const int n = int(m_text.size());
    for (;;) {
        if (const int at = earlierPieceAt(before, start, delta, suffix); at >= 0) {
            for (size_t i = size_t(at); i < before->m_pieces.size(); ++i)
                m_pieces.push_back({before->m_pieces[i].piece, before->m_pieces[i].start + delta, 0, 0, 0});
            return;
        }
        int lineEnd = int(m_text.indexOf(QChar(QChar::LineSeparator), start));
        if (lineEnd < 0)
            lineEnd = n;
        auto laid = segment(start, lineEnd);
        ++m_piecesLaidOut;
        const int end = start + laid->length;
        m_pieces.push_back({std::move(laid), start, 0, 0, 0});
        if (end == n)
            return;
        start = end == lineEnd ? end + 1 : end;
    }
}

double ParagraphEngine::setSegmentLines(double firstX, double minWidth)
{
    // Lines from the segments, measured first: alignment needs the widest.
    struct Measured {
        int firstSegment = 0;
        double width = 0;
        double ascent = 0;
        double height = 0;
    };
    std::vector<Measured> measured;
    double widest = 0;
    for (int i = 0; i < int(m_pieces.size()); ++i) {
        Placed& placed = m_pieces[size_t(i)];
        const Piece& piece = *placed.piece;
        if (placed.start == 0 || m_text.at(placed.start - 1) == QChar(QChar::LineSeparator)) {
            if (!measured.empty())
                widest = std::max(widest, measured.back().width);
            measured.push_back({i, 0, 0, 0});
        }
        Measured& line = measured.back();
        const bool last = i + 1 == int(m_pieces.size()) || m_pieces[size_t(i) + 1].start != placed.start + piece.length;
        placed.firstLine = int(measured.size()) - 1;
        placed.x = line.width;
        // As the engine measures a line: white space before a line break does not count.
        const bool textEnd = placed.start + piece.length == int(m_text.size());
        line.width += !last ? piece.advance : textEnd ? piece.width : piece.beforeTrailing;
        if (!piece.lines.empty()) {
            line.ascent = std::max(line.ascent, piece.lines.front().baseline);
            line.height = std::max(line.height, piece.height);
        }
    }
    if (!measured.empty())
        widest = std::max(widest, measured.back().width);
    const double needed = std::ceil(widest + std::max(firstX, 0.0));
    const double width = std::max(needed, minWidth);
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    double y = 0;
    for (int i = 0; i < int(measured.size()); ++i) {
        const Measured& line = measured[size_t(i)];
        const int first = line.firstSegment;
        const int last = i + 1 < int(measured.size()) ? measured[size_t(i) + 1].firstSegment - 1
                                                      : int(m_pieces.size()) - 1;
        const double lineWidth = std::clamp(i == 0 ? width - firstX : width, 0.0, kInfinite);
        double left = i == 0 ? firstX : 0.0;
        if (horizontal == Qt::AlignHCenter)
            left += (lineWidth - line.width) / 2;
        else if (horizontal == Qt::AlignRight)
            left += lineWidth - line.width;
        EngineLine info;
        info.start = m_pieces[size_t(first)].start;
        info.end = m_pieces[size_t(last)].start + m_pieces[size_t(last)].piece->length;
        info.endsAtBreak = info.end < int(m_text.size());
        info.left = left;
        info.width = line.width;
        info.baseline = y + line.ascent;
        y += line.height;
        m_lines.push_back(info);
        m_lineSegments.push_back(first);
    }
    m_lineSegments.push_back(int(m_pieces.size()));
    m_lineEnds.assign(m_lines.size(), std::numeric_limits<double>::quiet_NaN());
    return needed;
}

const ParagraphEngine::Placed& ParagraphEngine::segmentAt(int line, int offset) const
{
    const auto first = m_pieces.begin() + m_lineSegments[size_t(line)];
    const auto end = m_pieces.begin() + m_lineSegments[size_t(line) + 1];
    auto at = std::upper_bound(first, end, offset, [](int o, const Placed& p) { return o < p.start; });
    return at == first ? *first : *std::prev(at);
}

double ParagraphEngine::maxIntrinsicWidth()
{
    layout(0, kInfinite, kInfinite, false);
    double widest = 0;
    for (const EngineLine& line : m_lines)
        widest = std::max(widest, line.width);
    return widest;
}

std::pair<std::shared_ptr<const void>, int> ParagraphEngine::lineSource(int line) const
{
    if (m_segmented || line < 0 || line >= int(m_lines.size()))
        return {nullptr, 0};
    const Placed& placed = m_pieces[size_t(m_pieceOf[size_t(line)])];
    return {placed.piece, line - placed.firstLine};
}

std::pair<const void*, int> ParagraphEngine::lineSourceKey(int line) const
{
    if (m_segmented || line < 0 || line >= int(m_lines.size()))
        return {nullptr, 0};
    const Placed& placed = m_pieces[size_t(m_pieceOf[size_t(line)])];
    return {placed.piece.get(), line - placed.firstLine};
}

double ParagraphEngine::cursorX(int line, int offset) const
{
    if (line < 0 || line >= int(m_lines.size()))
        return 0;
    if (offset == m_lines[size_t(line)].end)
        return lineEndX(line);
    if (m_segmented) {
        const Placed& at = segmentAt(line, offset);
        return m_lines[size_t(line)].left + at.x + caretX(*at.piece, 0, offset - at.start) / m_unit;
    }
    return lineCaretX(line, offset);
}

double ParagraphEngine::lineCaretX(int line, int offset) const
{
    const Placed& placed = m_pieces[size_t(m_pieceOf[size_t(line)])];
    return caretX(*placed.piece, line - placed.firstLine, offset - placed.start) / m_unit - m_hang;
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
    if (m_segmented) {
        // Left to right only.
        const double left = memo && memo->line == line && memo->offset == a ? memo->x
                            : a == l.start                                   ? l.left
                                                                             : cursorX(line, a);
        const double right = cursorX(line, b);
        if (memo)
            *memo = {line, b, right};
        return std::make_pair(std::min(left, right), std::max(left, right));
    }
    const QTextLine tl = engineLine(line);
    const int s = lineStart(line);
    double left = 0;
    if (memo && memo->line == line && memo->offset == a)
        left = memo->x;
    else if (!m_bidi && a == l.start)
        left = l.left; // where the line's text starts, as the caret before it
    else
        left = lineCaretX(line, a);
    const double atEnd = b == l.end ? lineEndX(line) : lineCaretX(line, b);
    if (memo)
        *memo = {line, b, atEnd};
    if (!m_bidi)
        return std::make_pair(std::min(left, atEnd), std::max(left, atEnd));
    // With mixed directions the range's ends do not bound it, and where a run meets one
    // of the other direction the caret there marks the edge of only one of the two
    // letters beside it: the one running the paragraph's way (at the line's start, the
    // caret marks the line's start edge, and at its end the last letter's trailing
    // edge). The other letter's outer edge stands no caret: it lies its advance from
    // the edge a caret does mark. (The engine's glyph positions are no help: on a
    // spread right-to-left line they stand off its carets.)
    struct Unit {
        bool rtl = false;
        double advance = 0;
    };
    // White space ending the line runs the paragraph's way, whatever the engine's
    // runs say of it.
    int trailing = l.end;
    while (trailing > l.start && m_text.at(trailing - 1).isSpace())
        --trailing;
    const auto unitAt = [&](int i) {
        Unit unit;
        for (const QGlyphRun& run : tl.glyphRuns(i - s, 1)) {
            unit.rtl = run.isRightToLeft();
            for (const QPointF& advance : run.rawFont().advancesForGlyphIndexes(run.glyphIndexes()))
                unit.advance += advance.x() / m_unit;
        }
        if (i >= trailing)
            unit.rtl = m_rtl;
        return unit;
    };
    const double first = left;
    const auto caretAt = [&](int i) {
        return i == a ? first : i == b ? atEnd : i == l.end ? lineEndX(line) : lineCaretX(line, i);
    };
    left = std::numeric_limits<double>::infinity();
    double right = -left;
    const auto take = [&](double x) {
        left = std::min(left, x);
        right = std::max(right, x);
    };
    std::optional<Unit> before = a > l.start ? std::optional(unitAt(a - 1)) : std::nullopt;
    Unit unit = unitAt(a);
    for (int i = a; i < b; ++i) {
        const std::optional<Unit> after = i + 1 < l.end ? std::optional(unitAt(i + 1)) : std::nullopt;
        const bool ownWay = unit.rtl == m_rtl;
        const bool leadingMarked = (before && before->rtl == unit.rtl) || ownWay;
        const bool trailingMarked = !after || after->rtl == unit.rtl || ownWay;
        const double forward = unit.rtl ? -unit.advance : unit.advance;
        if (leadingMarked == trailingMarked) {
            // Both marked, or a letter alone between two of the other way, whose
            // carets stand at its edges.
            take(caretAt(i));
            take(caretAt(i + 1));
        } else if (leadingMarked) {
            take(caretAt(i));
            take(caretAt(i) + forward);
        } else {
            take(caretAt(i + 1));
            take(caretAt(i + 1) - forward);
        }
        before = unit;
        if (after)
            unit = *after;
    }
    return std::make_pair(left, right);
}

int ParagraphEngine::offsetAt(int line, double x) const
{
    if (line < 0 || line >= int(m_lines.size()))
        return 0;
    if (m_segmented) {
        const double from = x - m_lines[size_t(line)].left;
        const auto first = m_pieces.begin() + m_lineSegments[size_t(line)];
        const auto end = m_pieces.begin() + m_lineSegments[size_t(line) + 1];
        auto at = std::upper_bound(first, end, from, [](double v, const Placed& p) { return v < p.x; });
        const Placed& segment = at == first ? *first : *std::prev(at);
        return segment.piece->layout->lineAt(0).xToCursor((from - segment.x) * m_unit,
                                                          QTextLine::CursorBetweenCharacters)
            + segment.start;
    }
    if (m_bidi) {
        // The engine's own answer strays from its carets where directions change and on
        // a right-to-left line a wrap leaves a space on: the offset whose caret is nearest.
        // Past the line's far end, where a word of the other direction may leave no
        // caret, a click goes to the line's end; and where the line's end and a change of
        // direction share a caret's place, to the end.
        const EngineLine& l = m_lines[size_t(line)];
        if (const auto ink = box(line, l.start, l.end); ink && (m_rtl ? x < ink->first : x > ink->second))
            return l.end;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_text);
        int best = l.start;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int o = l.start; o <= l.end; ++o) {
            graphemes.setPosition(o);
            if (o != l.start && o != l.end && !graphemes.isAtBoundary())
                continue;
            const double d = std::abs(cursorX(line, o) - x);
            if (d < bestDistance || (o == l.end && d <= bestDistance)) {
                best = o;
                bestDistance = d;
            }
        }
        return best;
    }
    return engineLine(line).xToCursor((x + m_hang) * m_unit, QTextLine::CursorBetweenCharacters) + lineStart(line);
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
