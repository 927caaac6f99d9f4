#include "render/text/paragraph_builder.h"

#include "render/fonts/bundled_fonts.h"
#include "render/text/list_bullets.h"

#include "model/base/hash.h"

#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>

namespace pellavo::render {

namespace {

constexpr double kEmuPerPoint = 12700.0;
const QChar kLeadChar(0xFFFC);

bool isHardBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2028 || u == 0x2029 || u == 0x000B || u == 0x000C || u == 0x0085;
}

// Code points that stay with the run's own face even when a fallback has them.
bool staysWithRunFace(uint c)
{
    return c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200F) || c == 0x2028 || c == 0x2029 || c == 0xFFFC;
}

uint32_t argbOf(const model::FixedColor& color)
{
    const long alpha = std::clamp(std::lround(color.alpha * 255.0), 0L, 255L);
    return (uint32_t(alpha) << 24) | (color.rgb & 0xFFFFFF);
}

ParagraphEngine::Align engineAlign(model::ParagraphAlign align)
{
    switch (align) {
    case model::ParagraphAlign::left: return ParagraphEngine::Align::left;
    case model::ParagraphAlign::center: return ParagraphEngine::Align::center;
    case model::ParagraphAlign::right: return ParagraphEngine::Align::right;
    case model::ParagraphAlign::justify: return ParagraphEngine::Align::justify;
    }
    return ParagraphEngine::Align::left;
}

double spacingPoints(const model::TextSpacing& spacing, double baseSize)
{
    if (spacing.percent)
        return *spacing.percent * baseSize / 100000.0;
    return spacing.points.value_or(0) / 100.0;
}

// Upper case of each unit whose upper case is one unit; lengths never change.
QString upperUnits(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString upper = QString(out.at(i)).toUpper();
        if (upper.size() == 1)
            out[i] = upper.at(0);
    }
    return out;
}

// A paragraph's text shaped and broken into lines. Shaping is most of the cost of a
// paragraph, and its result depends only on the text, the engine styles of its
// spans, the direction, the alignment and the widths it is broken at, given the
// faces the engine knows: colours, links, decorations and the model around it do
// not enter, so a paragraph laid out again with the same text, or by another
// layouter, takes the engine already laid out, also in a wider box that breaks its
// lines alike. Engines are never laid out again once built, so layouts can share them.
struct ShapedParagraph {
    std::shared_ptr<const ParagraphEngine> engine;
    double unwrappedWidth = 0; // without wrap: the text's width after the first-line start, rounded up
};

// What shapes a paragraph, but for the width of its box.
struct ShapedParagraphKey {
    QString text;
    std::vector<EngineSpan> spans;
    ParagraphEngine::Align align = ParagraphEngine::Align::left;
    bool rtl = false;
    bool wrap = true;
    double firstX = 0;

    bool operator==(const ShapedParagraphKey&) const = default;
    [[nodiscard]] size_t hash() const { return model::hashAll(text, spans, align, rtl, wrap, firstX); }
};

struct BulletKey {
    QString text;
    EngineStyle style;

    bool operator==(const BulletKey&) const = default;
    [[nodiscard]] size_t hash() const { return model::hashAll(text, style); }
};

// What shapes a run drawn on one line.
struct RunLineKey {
    QString text;
    EngineStyle style;

    bool operator==(const RunLineKey&) const = default;
    [[nodiscard]] size_t hash() const { return model::hashAll(text, style); }
};

// The widest box in which `engine`, laid out for `key` in a box `width` wide, breaks
// its lines where it did, exclusive; `width` itself when no wider box is known to.
//
// Left-to-right text laid out from the left (justified lines that end at a line break
// or the text's end are not spread) starts every line at the same x in any box, and
// what fitted a box fits any wider one. A line that wrapped wraps again while the
// text up to the end of its trailing spaces plus the word the engine could not fit
// after them is wider than the box. Lines that wrapped elsewhere than after white
// space, justified lines that wrapped, and white space reaching the box's edge, where
// the engine may hang or clip it, serve no other width.
double widestKeepingLines(const ShapedParagraphKey& key, double width, const ParagraphEngine& engine)
{
    // Beyond the engine's rounding of advances and widths to 1/64 point.
    constexpr double kMargin = 1.0 / 16;
    if ((key.align != ParagraphEngine::Align::left && key.align != ParagraphEngine::Align::justify) || engine.bidi())
        return width;
    const QString& text = engine.text();
    const std::vector<EngineLine>& lines = engine.lines();
    if (lines.empty())
        return width;
    std::optional<QTextBoundaryFinder> breaks;
    double widest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < int(lines.size()); ++i) {
        const EngineLine& line = lines[size_t(i)];
        const bool blankEnd = line.end > line.start && text.at(line.end - 1).isSpace();
        if (blankEnd && engine.cursorX(i, line.end) > width - kMargin)
            return width;
        if (size_t(i) + 1 == lines.size() || line.endsAtBreak)
            continue;
        const EngineLine& next = lines[size_t(i) + 1];
        if (key.align == ParagraphEngine::Align::justify || !blankEnd || next.start != line.end
            || next.end <= next.start)
            return width;
        // The word ends at white space or where a line may break.
        if (!breaks)
            breaks.emplace(QTextBoundaryFinder::Line, text);
        breaks->setPosition(next.start);
        const int opening = breaks->toNextBoundary();
        int stop = next.start + 1;
        while (stop < next.end && !text.at(stop).isSpace() && (opening < 0 || stop < opening))
            ++stop;
        const double word = engine.cursorX(i + 1, stop) - engine.cursorX(i + 1, next.start);
        widest = std::min(widest, engine.cursorX(i, line.end) + word - kMargin);
    }
    return std::max(widest, width);
}

// A shaping and the box it was laid out in.
struct KeptShaping {
    double width = 0;
    ShapedParagraph shaped;
    std::optional<double> widest; // of widestKeepingLines, once asked
};

struct KeptShapings {
    // Bounds: shapings, and text units (an engine keeps some tens of bytes per unit).
    static constexpr size_t kCapacity = 1024;
    static constexpr qsizetype kUnitCapacity = 262144;
    static constexpr size_t kWidthsPerText = 8;
    static constexpr size_t kBulletCapacity = 4096;

    // Shapings of the same text in boxes of different widths.
    std::unordered_map<ShapedParagraphKey, std::vector<KeptShaping>, model::ValueHash> entries;
    size_t count = 0;
    qsizetype units = 0;
    // Bullets repeat on every paragraph of a list, each measured once per style.
    std::unordered_map<BulletKey, double, model::ValueHash> bulletWidths;
    // The lines of the runs painted: a body drawn again after an edit shapes only the
    // lines the edit changed.
    static constexpr size_t kRunLineCapacity = 8192;
    static constexpr qsizetype kRunLineUnitCapacity = 262144;
    std::unordered_map<RunLineKey, ShapedLine, model::ValueHash> runLines;
    qsizetype runLineUnits = 0;
    EngineFonts fonts;

    // The shaping laid out in a box this wide, or in a narrower box that breaks the
    // lines where this one would.
    [[nodiscard]] const ShapedParagraph* find(const ShapedParagraphKey& key, double width)
    {
        const auto it = entries.find(key);
        if (it == entries.end())
            return nullptr;
        for (const KeptShaping& kept : it->second) {
            if (kept.width == width)
                return &kept.shaped;
        }
        for (KeptShaping& kept : it->second) {
            if (kept.width > width)
                continue;
            if (!kept.widest)
                kept.widest = widestKeepingLines(key, kept.width, *kept.shaped.engine);
            if (width < *kept.widest)
                return &kept.shaped;
        }
        return nullptr;
    }
    void add(ShapedParagraphKey key, double width, const ShapedParagraph& shaped)
    {
        // Only the shapings: fonts and the recent long paragraphs stay valid.
        if (count >= kCapacity || units + key.text.size() > kUnitCapacity) {
            entries.clear();
            count = 0;
            units = 0;
        }
        const qsizetype size = key.text.size();
        std::vector<KeptShaping>& widths = entries[std::move(key)];
        if (widths.size() >= kWidthsPerText) {
            widths.erase(widths.begin());
            --count;
            units -= size;
        }
        widths.push_back({width, shaped, std::nullopt});
        ++count;
        units += size;
    }
    // A long paragraph laid out in pieces lately whose text is most like `key`'s, laid
    // out alike; an edit lays out again only the pieces it reaches.
    [[nodiscard]] const ParagraphEngine* earlierLayout(const ShapedParagraphKey& key, double width) const
    {
        const ParagraphEngine* best = nullptr;
        qsizetype bestShared = 0;
        // The latest first: while typing it differs from the text by a keystroke.
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            const Recent& r = *it;
            // Unwrapped segments depend on neither the widths nor the alignment. A
            // first style of another size is most likely another scale of the same
            // text, tried by shrinking it to fit, whose pieces this one cannot take.
            if (r.wrap != key.wrap || r.rtl != key.rtl || key.spans.empty() || r.firstStyle != key.spans.front().style
                || (key.wrap && (r.align != key.align || r.firstX != key.firstX || r.width != width)))
                continue;
            const QString& text = r.engine->text();
            const qsizetype shorter = std::min(text.size(), key.text.size());
            const QChar* a = text.constData();
            const QChar* b = key.text.constData();
            constexpr qsizetype kBlock = 64;
            qsizetype prefix = 0;
            while (prefix + kBlock <= shorter && std::memcmp(a + prefix, b + prefix, kBlock * sizeof(QChar)) == 0)
                prefix += kBlock;
            while (prefix < shorter && a[prefix] == b[prefix])
                ++prefix;
            qsizetype suffix = 0;
            while (suffix < shorter - prefix && a[text.size() - 1 - suffix] == b[key.text.size() - 1 - suffix])
                ++suffix;
            if (prefix + suffix > bestShared) {
                best = r.engine.get();
                bestShared = prefix + suffix;
            }
            if (bestShared + kBlock >= shorter)
                break;
        }
        return best;
    }
    void remember(const ShapedParagraphKey& key, double width, std::shared_ptr<const ParagraphEngine> engine)
    {
        if (recent.size() >= kRecentCapacity)
            recent.pop_front();
        recent.push_back({key.align, key.rtl, key.wrap, key.firstX, width,
                          key.spans.empty() ? EngineStyle{} : key.spans.front().style, std::move(engine)});
    }
    void clear()
    {
        entries.clear();
        count = 0;
        units = 0;
        bulletWidths.clear();
        runLines.clear();
        runLineUnits = 0;
        recent.clear();
        fonts.clear();
    }

    // Room for the scales a text that shrinks to fit is tried at, and a few other texts.
    static constexpr size_t kRecentCapacity = 12;
    struct Recent {
        ParagraphEngine::Align align = ParagraphEngine::Align::left;
        bool rtl = false;
        bool wrap = true;
        double firstX = 0;
        double width = 0;
        EngineStyle firstStyle;
        std::shared_ptr<const ParagraphEngine> engine;
    };
    std::deque<Recent> recent;
};

// The shapings kept for the interface thread of the running application, where text
// is laid out; none elsewhere. A face added to the engine may shape text differently
// (it can supply glyphs another lacks), so every change of the engine's faces drops
// them all. The application's clean-up drops them too, while the engine's fonts they
// hold are still alive (they go with the application); from then until the
// application is gone nothing more is kept.
KeptShapings* keptShapings()
{
    static KeptShapings* const kept = new KeptShapings;
    static const QGuiApplication* watched = nullptr;
    static bool closing = false;
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    if (!app || closing || QThread::currentThread() != app->thread())
        return nullptr;
    if (watched != app) {
        watched = app;
        kept->clear();
        // Through the application's own thread, should a face be added from another.
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { kept->clear(); });
        qAddPostRoutine([] {
            kept->clear();
            closing = true;
        });
        QObject::connect(app, &QObject::destroyed, [] {
            watched = nullptr;
            closing = false;
        });
    }
    return kept;
}

// First line at firstX (width − firstX wide), the others at 0 and `width` wide; without
// wrap every line as wide as the widest needs.
ShapedParagraph shapedParagraph(ShapedParagraphKey key, double width)
{
    KeptShapings* kept = keptShapings();
    if (kept) {
        if (const ShapedParagraph* found = kept->find(key, width))
            return *found;
    }
    auto engine =
        std::make_shared<ParagraphEngine>(key.text, key.spans, key.align, key.rtl, kept ? &kept->fonts : nullptr);
    ShapedParagraph out;
    const ParagraphEngine* before = kept ? kept->earlierLayout(key, width) : nullptr;
    if (key.wrap) {
        if (before)
            engine->layoutFrom(*before, key.firstX, width - key.firstX, width);
        else
            engine->layout(key.firstX, width - key.firstX, width, true);
    } else if (before) {
        out.unwrappedWidth = engine->layoutUnwrappedFrom(*before, key.firstX, width);
    } else {
        out.unwrappedWidth = engine->layoutUnwrapped(key.firstX, width);
    }
    if (kept && engine->pieceCount() > 1)
        kept->remember(key, width, engine);
    out.engine = std::move(engine);
    if (kept)
        kept->add(std::move(key), width, out);
    return out;
}

} // namespace

EngineStyle engineStyleOf(const DrawTextRun& run)
{
    return {run.family, run.size, run.bold, run.italic, run.kern, run.letterSpacing, run.fine, run.direction};
}

ShapedLine shapedRunLine(const QString& text, const EngineStyle& style)
{
    KeptShapings* kept = keptShapings();
    if (!kept)
        return ParagraphEngine::shapeLine(text, style);
    RunLineKey key{text, style};
    if (const auto it = kept->runLines.find(key); it != kept->runLines.end())
        return it->second;
    if (kept->runLines.size() >= KeptShapings::kRunLineCapacity
        || kept->runLineUnits + text.size() > KeptShapings::kRunLineUnitCapacity) {
        kept->runLines.clear();
        kept->runLineUnits = 0;
    }
    ShapedLine line = ParagraphEngine::shapeLine(text, style);
    kept->runLineUnits += text.size();
    kept->runLines.emplace(std::move(key), line);
    return line;
}

namespace {

// The width of a bullet's text in its style.
double measuredBulletWidth(const QString& text, const EngineStyle& style)
{
    KeptShapings* kept = keptShapings();
    const auto measure = [&] {
        ParagraphEngine engine(text, {{0, int(text.size()), style}}, ParagraphEngine::Align::left, false,
                               kept ? &kept->fonts : nullptr);
        return engine.maxIntrinsicWidth();
    };
    if (!kept)
        return measure();
    BulletKey key{text, style};
    if (const auto it = kept->bulletWidths.find(key); it != kept->bulletWidths.end())
        return it->second;
    if (kept->bulletWidths.size() >= KeptShapings::kBulletCapacity)
        kept->bulletWidths.clear();
    const double width = measure();
    kept->bulletWidths.emplace(std::move(key), width);
    return width;
}

} // namespace

double ParaBuilder::sizeAtScale(int hundredths) const
{
    if (m_in.scale == 1.0)
        return hundredths / 100.0;
    return std::round(hundredths * m_in.scale) / 100.0;
}

FontMatch ParaBuilder::faceFor(const QString& family, bool bold, bool italic) const
{
    FaceMemo& memo = faces();
    const std::optional<QString>& fallback = m_in.context.fallbackFamily;
    for (const FaceMemo::Choice& choice : memo.choices) {
        if (choice.bold == bold && choice.italic == italic && choice.family == family
            && choice.fallbackFamily == fallback)
            return choice.match;
    }
    FontMatchOptions options;
    options.fallbackFamily = fallback;
    FontMatch match = m_in.registry->match(family, bold, italic, options);
    if (memo.choices.size() >= FaceMemo::kCapacity)
        memo.choices.clear();
    memo.choices.push_back({family, bold, italic, fallback, match});
    return match;
}

const LoadedFontFace* ParaBuilder::loadedFaceOf(const FontMatch& match) const
{
    FaceMemo& memo = faces();
    for (const FaceMemo::Loaded& choice : memo.loaded) {
        if (choice.family == match.family && choice.style == match.style)
            return choice.face;
    }
    const LoadedFontFace* loaded = m_in.registry->loadedFace(match);
    if (memo.loaded.size() >= FaceMemo::kCapacity)
        memo.loaded.clear();
    memo.loaded.push_back({match.family, match.style, loaded});
    return loaded;
}

ParaStyle ParaBuilder::styleOf(const model::ResolvedRunProps& props, std::optional<uint32_t> argb, bool bullet,
                               std::optional<FontMatch> match, std::optional<double> size) const
{
    const FontMatch face = match ? *match : faceFor(props.latin, props.bold, props.italic);
    ParaStyle style;
    style.size = size ? *size : sizeAtScale(props.size);
    if (!bullet && props.baseline != 0) {
        style.baselineShift = props.baseline * style.size / 100000.0;
        style.size *= 0.58;
    }
    const LoadedFontFace* loaded = loadedFaceOf(face);
    if (m_in.context.lineHeightRule == LineHeightRule::fontIndependent || !loaded) {
        style.ascent = style.size;
        style.descent = 0.2 * style.size;
    } else {
        FontVerticalMetrics m = loaded->info.lineMetrics;
        if (m.ascent == 0 && m.descent == 0)
            m = loaded->info.typoMetrics;
        const double em = m.unitsPerEm > 0 ? m.unitsPerEm : 1000;
        style.ascent = m.ascent / em * style.size;
        style.descent = m.descent / em * style.size;
    }
    if (style.baselineShift > 0)
        style.ascent += style.baselineShift;
    else if (style.baselineShift < 0)
        style.descent += -style.baselineShift;
    style.family = loaded ? loaded->runtimeFamily : FontRegistry::runtimeFamily(*face.family, face.style);
    style.bold = isBold(face.style);
    style.italic = isItalic(face.style);
    style.underline = !bullet && props.underline != model::UnderlineStyle::none;
    style.strike = !bullet && props.strike != model::StrikeStyle::none;
    style.argb = argb ? *argb : argbOf(*props.color);
    style.kern = props.kerning != -1 && props.size >= props.kerning;
    if (!bullet)
        style.link = props.link;
    style.letterSpacing = (bullet || props.letterSpacing == 0) ? 0.0 : props.letterSpacing / 100.0 * m_in.scale;
    return style;
}

std::vector<ParaBuilder::Piece> ParaBuilder::fallbackRuns(const model::ResolvedRunProps& props,
                                                          const QString& text) const
{
    const FontMatch face = faceFor(props.latin, props.bold, props.italic);
    const ParaStyle own = styleOf(props, std::nullopt, false, face);
    const LoadedFontFace* loaded = loadedFaceOf(face);
    if (!loaded || text.isEmpty() || loaded->info.coverage.coversText(text))
        return {{text, own}};
    const FontFamilyHandle fallbackFamily =
        BundledFonts::fallbackFor(face.family->category == FontCategory::serif ? FontCategory::serif
                                                                               : FontCategory::sans);
    const FontMatch fallbackMatch{face.requestedFamily, fallbackFamily, face.style, FontMatchKind::substitute};
    const LoadedFontFace* fallback = loadedFaceOf(fallbackMatch);
    if (!fallback || fallback == loaded)
        return {{text, own}};
    const ParaStyle other = styleOf(props, std::nullopt, false, fallbackMatch);
    std::vector<Piece> pieces;
    std::optional<bool> current;
    qsizetype from = 0; // of the current piece, cut out once it ends
    qsizetype i = 0;
    while (i < text.size()) {
        uint c = text.at(i).unicode();
        qsizetype len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            len = 2;
        }
        const bool useFallback = !loaded->info.coverage.covers(c) && !staysWithRunFace(c) && fallback->info.coverage.covers(c);
        if (!current || *current != useFallback) {
            if (current)
                pieces.back().text = text.mid(from, i - from);
            pieces.push_back({QString(), useFallback ? other : own});
            current = useFallback;
            from = i;
        }
        i += len;
    }
    if (current)
        pieces.back().text = text.mid(from);
    return pieces;
}

std::optional<ParaBullet> ParaBuilder::bulletOf(const QString& bulletText, const model::ResolvedRunProps& base,
                                                const ParaStyle& baseStyle, double x) const
{
    const model::ResolvedParagraphProps& pp = *m_in.paragraph->props;
    const bool number = pp.bullet.is<model::NumberBullet>();
    QString text = number ? bulletText : symbolBulletChar(bulletText, pp.bulletFont);
    const double size = sizeAtScale(base.size) * pp.bulletSize / 100000.0;
    const uint32_t argb = pp.bulletColor ? argbOf(*pp.bulletColor) : baseStyle.argb;
    const QString family = (number || !pp.bulletFont || isSymbolFont(pp.bulletFont)) ? base.latin : *pp.bulletFont;
    const bool bold = number && base.bold;
    const bool italic = number && base.italic;
    FontMatch face = faceFor(family, bold, italic);
    if (const LoadedFontFace* loaded = loadedFaceOf(face); loaded && !loaded->info.coverage.coversText(text)) {
        QStringList candidates{text};
        if (const QString substitute = bulletSubstitute(text); substitute != text)
            candidates << substitute;
        bool found = false;
        for (const QString& candidate : candidates) {
            for (const char* name : {"Liberation Sans", "Inter", "Noto Sans"}) {
                const FontFamilyHandle f = BundledFonts::find(QString::fromLatin1(name));
                const FontMatch m{face.requestedFamily, f, face.style, FontMatchKind::substitute};
                const LoadedFontFace* lf = loadedFaceOf(m);
                if (lf && lf->info.coverage.coversText(candidate)) {
                    face = m;
                    text = candidate;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    const ParaStyle style = styleOf(base, argb, true, face, size);
    return ParaBullet{text, style, x, measuredBulletWidth(text, style.engineStyle())};
}

namespace {

// A run's units as the engine takes them: hard breaks as "\n", a lone surrogate as the
// replacement character; the length never changes.
QString engineUnits(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isHardBreak(c)) {
            text[i] = QLatin1Char('\n');
        } else if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else
                text[i] = QChar(QChar::ReplacementCharacter);
        } else if (c.isLowSurrogate()) {
            text[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return text;
}

void appendSegment(ParaLayout& out, SegKind kind, int modelStart, int modelEnd, const QString& text,
                   const ParaStyle& style)
{
    const int start = int(out.buffer.size());
    out.buffer += text;
    out.segments.push_back({kind, modelStart, modelEnd, start, int(out.buffer.size()), style});
}

// The engine text (the buffer after the lead, "\n" as the engine's line break) and its
// styled spans; one empty span of the base style for a paragraph without text.
std::pair<QString, std::vector<EngineSpan>> engineInput(const ParaLayout& out, const ParaStyle& baseStyle)
{
    QString engineText = out.buffer.mid(out.engineStart);
    engineText.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    std::vector<EngineSpan> spans;
    spans.reserve(out.segments.size());
    for (const ParaSeg& seg : out.segments) {
        if (seg.kind == SegKind::lead || seg.bufferEnd <= seg.bufferStart)
            continue;
        spans.push_back({seg.bufferStart - out.engineStart, seg.bufferEnd - seg.bufferStart, seg.style.engineStyle()});
    }
    if (spans.empty())
        spans.push_back({0, 0, baseStyle.engineStyle()});
    return {std::move(engineText), std::move(spans)};
}

// Walks the segments in buffer order alongside the lines: those ending before a line
// end before the next, and none after its end meets it.
class LineMetrics {
public:
    LineMetrics(const std::vector<ParaSeg>& segments, const ParaStyle& baseStyle)
        : m_segments(segments), m_baseStyle(baseStyle)
    {
    }

    // The line's ascent and descent: the largest of the segments it holds, else those
    // of the last segment starting at or before it, else the base style's.
    void measure(ParaLine& line)
    {
        double ascent = -1;
        double descent = -1;
        while (m_passed < m_segments.size() && m_segments[m_passed].bufferEnd < line.bufferStart) {
            if (m_segments[m_passed].kind != SegKind::lead)
                m_lastPassed = &m_segments[m_passed];
            ++m_passed;
        }
        const ParaSeg* lastBefore = m_lastPassed;
        for (size_t s = m_passed; s < m_segments.size() && m_segments[s].bufferStart <= line.bufferEnd; ++s) {
            const ParaSeg& seg = m_segments[s];
            if (seg.kind == SegKind::lead)
                continue;
            const bool overlaps = seg.bufferStart < line.bufferEnd && seg.bufferEnd > line.bufferStart;
            const bool emptyInside = seg.bufferStart == seg.bufferEnd && seg.bufferStart >= line.bufferStart
                && seg.bufferStart <= line.bufferEnd;
            if (overlaps || emptyInside) {
                ascent = std::max(ascent, seg.style.ascent);
                descent = std::max(descent, seg.style.descent);
            }
            if (seg.bufferStart <= line.bufferStart)
                lastBefore = &seg;
        }
        if (ascent < 0) {
            const ParaStyle& s = lastBefore ? lastBefore->style : m_baseStyle;
            ascent = s.ascent;
            descent = s.descent;
        }
        line.ascent = ascent;
        line.descent = descent;
    }

private:
    const std::vector<ParaSeg>& m_segments;
    const ParaStyle& m_baseStyle;
    size_t m_passed = 0;
    const ParaSeg* m_lastPassed = nullptr;
};

// The engine's lines placed at originX, with the heights of the segments on them.
void placeEngineLines(ParaLayout& out, double originX, bool hasLead, const ParaStyle& baseStyle)
{
    const auto& engineLines = out.engine->lines();
    out.lines.reserve(engineLines.size());
    LineMetrics metrics(out.segments, baseStyle);
    for (size_t i = 0; i < engineLines.size(); ++i) {
        const EngineLine& el = engineLines[i];
        ParaLine line;
        line.bufferStart = el.start + out.engineStart;
        line.bufferEnd = el.end + out.engineStart;
        if (i == 0 && hasLead)
            line.bufferStart = 0;
        line.engineLine = int(i);
        line.originX = originX;
        line.left = el.left + originX;
        line.width = el.width;
        line.softBreak = i + 1 < engineLines.size() && !el.endsAtBreak;
        metrics.measure(line);
        out.lines.push_back(line);
    }
}

} // namespace

ParaBuilder::FirstLine ParaBuilder::firstLine(ParaLayout& out, const model::ResolvedRunProps& baseProps,
                                              const ParaStyle& baseStyle, double L, double I) const
{
    double T = L + I;
    if (m_in.bulletText)
        out.bullet = bulletOf(*m_in.bulletText, baseProps, baseStyle, T);

    FirstLine first;
    if (!out.bullet) {
        if (I > 0)
            first.lead = I;
        else if (I < 0)
            first.hanging = true;
    } else {
        first.lead = I >= 0 ? I + out.bullet->width : std::max(0.0, I + out.bullet->width);
    }
    return first;
}

void ParaBuilder::appendRun(ParaLayout& out, const model::ResolvedRun& run, int model) const
{
    const model::ResolvedRunProps& props = *run.props;
    if (props.field && run.text == QString(QChar(0xFFFC))) {
        appendSegment(out, SegKind::field, model, model + 1, m_in.context.fieldText(*props.field), styleOf(props));
        return;
    }
    QString text = engineUnits(run.text);
    if (props.caps != model::TextCaps::none)
        text = upperUnits(text);
    int offset = 0;
    for (const Piece& piece : fallbackRuns(props, text)) {
        const std::vector<Piece> parts = props.caps == model::TextCaps::small
            ? smallCapsParts(piece, run.text.mid(offset, piece.text.size()))
            : std::vector<Piece>{piece};
        for (const Piece& part : parts) {
            const int modelStart = model + offset;
            appendSegment(out, SegKind::text, modelStart, modelStart + int(part.text.size()), part.text, part.style);
            offset += int(part.text.size());
        }
    }
}

std::vector<ParaBuilder::Piece> ParaBuilder::smallCapsParts(const Piece& piece, const QString& original)
{
    // Letters that small caps raise are drawn at 0.8 of the size.
    ParaStyle smaller = piece.style;
    smaller.size *= 0.8;
    std::vector<Piece> parts;
    std::optional<bool> raised;
    for (qsizetype i = 0; i < piece.text.size(); ++i) {
        const QChar o = i < original.size() ? original.at(i) : piece.text.at(i);
        const QString up = QString(o).toUpper();
        const bool r = up.size() == 1 && up.at(0) != o;
        if (!raised || *raised != r) {
            parts.push_back({QString(), r ? smaller : piece.style});
            raised = r;
        }
        parts.back().text += piece.text.at(i);
    }
    return parts;
}

ParaLine ParaBuilder::emptyLine(double L, double W, double I, bool hanging, const ParaStyle& baseStyle) const
{
    const model::ParagraphAlign align = m_in.paragraph->props->align;
    ParaLine line;
    double x = L;
    if (align == model::ParagraphAlign::center)
        x = L + W / 2;
    else if (align == model::ParagraphAlign::right)
        x = L + W;
    else if (hanging)
        x = L + I;
    line.left = x;
    line.originX = L;
    line.ascent = baseStyle.ascent;
    line.descent = baseStyle.descent;
    return line;
}

ParaLayoutRef ParaBuilder::layout() const
{
    const model::ResolvedParagraph& paragraph = *m_in.paragraph;
    const model::ResolvedParagraphProps& pp = *paragraph.props;
    auto out = std::make_shared<ParaLayout>();
    const model::ResolvedRunProps& baseProps =
        paragraph.runs.empty() ? *paragraph.endProps : *paragraph.runs.front()->props;
    const ParaStyle baseStyle = styleOf(baseProps);

    const double L = pp.marginLeft / kEmuPerPoint;
    const double R = pp.marginRight / kEmuPerPoint;
    const double I = pp.indent / kEmuPerPoint;
    const double W = std::max(m_in.width - L - R, 1.0);

    const FirstLine first = firstLine(*out, baseProps, baseStyle, L, I);
    const bool hasLead = first.lead > 0.001;
    if (hasLead) {
        out->buffer += kLeadChar;
        out->segments.push_back({SegKind::lead, 0, 0, 0, 1, baseStyle});
    }
    int model = 0;
    for (const auto& run : paragraph.runs) {
        appendRun(*out, *run, model);
        model += run->props->field && run->text == QString(QChar(0xFFFC)) ? 1 : int(run->text.size());
    }
    out->modelLength = model;
    out->lineSpacing = pp.lineSpacing;
    out->spaceBefore = spacingPoints(pp.spaceBefore, baseStyle.size);
    out->spaceAfter = spacingPoints(pp.spaceAfter, baseStyle.size);
    out->align = pp.align;
    out->engineStart = hasLead ? 1 : 0;

    // First line: after the lead, or from the hanging start; width shrinks or grows
    // by the same amount.
    const double firstX = hasLead ? first.lead : (first.hanging ? I : 0.0);
    auto [engineText, spans] = engineInput(*out, baseStyle);
    const ShapedParagraph shaped =
        shapedParagraph({std::move(engineText), std::move(spans), engineAlign(pp.align), pp.rtl, m_in.wrap, firstX}, W);
    out->engine = shaped.engine;
    double shift = 0;
    if (!m_in.wrap && shaped.unwrappedWidth > W) {
        const double c = shaped.unwrappedWidth;
        if (pp.align == model::ParagraphAlign::center)
            shift = -(c - W) / 2;
        else if (pp.align == model::ParagraphAlign::right)
            shift = -(c - W);
    }
    placeEngineLines(*out, L + shift, hasLead, baseStyle);
    if (out->buffer.isEmpty() || out->lines.empty())
        out->lines = {emptyLine(L, W, I, first.hanging, baseStyle)};
    return out;
}

int ParaLayout::toBufferOffset(int modelOffset) const
{
    // Segments run in model order: the first (not the lead) that ends after the offset.
    const auto from = !segments.empty() && segments.front().kind == SegKind::lead ? segments.begin() + 1
                                                                                  : segments.begin();
    const auto at = std::upper_bound(from, segments.end(), modelOffset,
                                     [](int offset, const ParaSeg& seg) { return offset < seg.modelEnd; });
    for (auto it = at; it != segments.end(); ++it) {
        const ParaSeg& seg = *it;
        if (modelOffset < seg.modelStart)
            return seg.bufferStart;
        if (modelOffset < seg.modelEnd)
            return seg.kind == SegKind::text ? seg.bufferStart + (modelOffset - seg.modelStart) : seg.bufferStart;
    }
    return int(buffer.size());
}

int ParaLayout::toModelOffset(int bufferOffset) const
{
    // Segments run in buffer order: the first that ends after the offset.
    const auto at = std::upper_bound(segments.begin(), segments.end(), bufferOffset,
                                     [](int offset, const ParaSeg& seg) { return offset < seg.bufferEnd; });
    for (auto it = at; it != segments.end(); ++it) {
        const ParaSeg& seg = *it;
        if (bufferOffset < seg.bufferStart)
            return seg.modelStart;
        switch (seg.kind) {
        case SegKind::text: return seg.modelStart + (bufferOffset - seg.bufferStart);
        case SegKind::field:
            return 2 * (bufferOffset - seg.bufferStart) >= seg.bufferEnd - seg.bufferStart ? seg.modelEnd
                                                                                           : seg.modelStart;
        case SegKind::lead: return seg.modelStart;
        }
    }
    return modelLength;
}

std::optional<std::pair<double, double>> ParaLayout::charBox(const ParaLine& line, int a, int b) const
{
    if (!engine || engine->lines().empty())
        return std::nullopt;
    const int e = engineStart;
    for (const int extra : {0, 1, 2}) {
        if (auto box = engine->box(line.engineLine, a - e, b + extra - e))
            return box;
    }
    for (const int back : {1, 2}) {
        if (a - back < line.bufferStart)
            break;
        if (auto box = engine->box(line.engineLine, a - back - e, b - e))
            return box;
    }
    return std::nullopt;
}

double ParaLayout::xAt(const ParaLine& line, int bufferOffset) const
{
    if (bufferOffset <= line.bufferStart)
        return line.left - line.originX;
    if (const auto box = charBox(line, bufferOffset - 1, bufferOffset))
        return box->second;
    return line.left - line.originX + line.width;
}

std::optional<double> ParaLayout::trailingX(const ParaLine& line, int bufferOffset) const
{
    int start = line.bufferEnd;
    while (start > line.bufferStart && (buffer.at(start - 1) == QLatin1Char(' ') || buffer.at(start - 1) == QLatin1Char('\t')))
        --start;
    if (start == line.bufferEnd || bufferOffset <= start)
        return std::nullopt;
    double x = xAt(line, start);
    for (int i = start; i < bufferOffset && i < line.bufferEnd; ++i) {
        if (const auto box = engine->box(line.engineLine, i - engineStart, i + 1 - engineStart))
            x += box->second - box->first;
    }
    return x;
}

size_t ParaLayout::lineInParagraph(int bufferOffset) const
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParaLine& line = lines[i];
        if (bufferOffset < line.bufferEnd)
            return i;
        if (bufferOffset == line.bufferEnd) {
            if (i + 1 == lines.size() || lines[i + 1].bufferStart > bufferOffset)
                return i;
            return i + 1;
        }
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

} // namespace pellavo::render
