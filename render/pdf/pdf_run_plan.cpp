// Run plans: which glyphs of a run go into the PDF as text and which are rasterised
// in place. A run is not shaped here: its glyphs, their face and their places are
// those the slide draws (ParagraphEngine::shapeLine), so the page and the slide
// cannot part.
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/open_type_reader.h"
#include "render/pdf/pdf_prepass.h"
#include "render/text/paragraph_builder.h"
#include "render/text/paragraph_engine.h"
#include "render/text/run_decorations.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace pellavo::render {

std::optional<PdfFontRefusal> pdfFontRefusal(const OpenTypeInfo& info)
{
    const auto has = [&info](const char* tag) { return info.tables.contains(QLatin1String(tag)); };
    if (!has("glyf") || !has("loca"))
        return PdfFontRefusal::notTrueType;
    if (fsTypeRestricted(info.embeddingFlags))
        return PdfFontRefusal::restrictedLicense;
    if (fsTypeForbidsSubsets(info.embeddingFlags))
        return PdfFontRefusal::noSubsetting;
    if (has("sbix") || has("CBDT") || has("COLR") || has("SVG "))
        return PdfFontRefusal::color;
    if (info.coverage.isEmpty())
        return PdfFontRefusal::symbolCmap;
    return std::nullopt;
}

bool pdfFontAcceptable(const OpenTypeInfo& info)
{
    return !pdfFontRefusal(info).has_value();
}

namespace {

bool isMark(uint32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D || cp == 0x200C;
}

bool isSpace(char16_t u)
{
    return u == 0x20 || u == 0xA0;
}

// A run as the slide shapes it: the line's glyph runs, and per glyph (in the runs'
// order) its run, its place in that run and the text range it draws.
struct RunGlyphs {
    struct Glyph {
        int run = 0;
        int index = 0;
        int start = 0; // UTF-16 range it draws
        int end = 0;
    };

    explicit RunGlyphs(const DrawTextRun& run) : m_run(run)
    {
        std::vector<std::pair<int, int>> clusters;
        line = ParagraphEngine::shapeLine(run.text, engineStyleOf(run), nullptr, &clusters);
        size_t k = 0;
        for (int r = 0; r < int(line.glyphs.size()); ++r) {
            const int count = int(line.glyphs[r].glyphIndexes().size());
            for (int i = 0; i < count; ++i, ++k) {
                auto [s, e] = k < clusters.size() ? clusters[k] : std::pair(0, 0);
                if (s >= e) {
                    // Placed in no range by the engine: it belongs to the whole run.
                    s = 0;
                    e = int(run.text.size());
                }
                glyphs.push_back({r, i, s, e});
            }
        }
    }

    // The extent of [s, e): its carets, and its glyphs' advances, which also reach a
    // letter's outer edge where a word of the other direction meets the run's and no
    // caret stands. Asked only of runs with patches: the carets cost a second shaping,
    // the same as the first.
    [[nodiscard]] std::pair<double, double> box(int s, int e) const
    {
        if (m_carets.empty()) {
            (void)ParagraphEngine::shapeLine(m_run.text, engineStyleOf(m_run), &m_carets);
            m_carets.resize(size_t(m_run.text.size()) + 1, m_carets.empty() ? 0.0 : m_carets.back());
        }
        const auto [lo, hi] = std::minmax_element(m_carets.begin() + s, m_carets.begin() + e + 1);
        double left = *lo;
        double right = *hi;
        for (const Glyph& g : glyphs) {
            if (g.start >= e || g.end <= s)
                continue;
            const QGlyphRun& run = line.glyphs[g.run];
            const double x = run.positions()[g.index].x();
            // The face's advance and the spacing the run puts after each letter.
            const double advance =
                run.rawFont().advancesForGlyphIndexes({run.glyphIndexes()[g.index]}).value(0).x() + m_run.letterSpacing;
            left = std::min(left, x);
            right = std::max(right, x + advance);
        }
        return {left, right};
    }

    ShapedLine line;
    std::vector<Glyph> glyphs;

private:
    const DrawTextRun& m_run;
    mutable std::vector<double> m_carets; // per UTF-16 unit and the end
};

// The glyphs of the line that draw text in [s, e), at their places.
QList<QGlyphRun> glyphsWithin(const RunGlyphs& shaped, int s, int e)
{
    QList<QGlyphRun> out;
    for (int r = 0; r < int(shaped.line.glyphs.size()); ++r) {
        const QGlyphRun& whole = shaped.line.glyphs[r];
        const QList<quint32> ids = whole.glyphIndexes();
        const QList<QPointF> positions = whole.positions();
        QList<quint32> keptIds;
        QList<QPointF> keptPositions;
        for (const auto& g : shaped.glyphs)
            if (g.run == r && g.start < e && g.end > s) {
                keptIds.append(ids[g.index]);
                keptPositions.append(positions[g.index]);
            }
        if (keptIds.isEmpty())
            continue;
        QGlyphRun part;
        part.setRawFont(whole.rawFont());
        part.setGlyphIndexes(keptIds);
        part.setPositions(keptPositions);
        out.append(part);
    }
    return out;
}

std::optional<PdfRasterPatch> rasterRange(const DrawTextRun& run, const RunGlyphs& shaped, int s, int e, double scale,
                                          bool grayscale)
{
    const auto [left, right] = shaped.box(s, e);
    const double ascent = shaped.line.ascent;
    const double m = run.size * 0.2;
    const double w = right - left + 2 * m;
    const double h = ascent + shaped.line.descent + 2 * m;
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    double density = std::max(scale * 4, 0.05);
    if (w * h * density * density > 6'000'000)
        density = std::sqrt(6'000'000 / std::max(w * h, 1e-9));
    const double pw = std::ceil(w * density), ph = std::ceil(h * density);
    if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw * ph))
        return std::nullopt;
    QImage image(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(density, density);
        painter.translate(m - left, m);
        painter.setPen(QColor::fromRgba(run.argb));
        for (const QGlyphRun& glyphs : glyphsWithin(shaped, s, e))
            painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    PdfRasterPatch patch;
    patch.pixels.reserve(qsizetype(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        patch.pixels.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
    if (grayscale)
        toGrey(patch.pixels);
    patch.pixelWidth = rgba.width();
    patch.pixelHeight = rgba.height();
    patch.x = run.x + left - m;
    patch.y = run.baselineY - ascent - m;
    patch.width = w;
    patch.height = h;
    return patch;
}

// The grapheme cluster boundaries of text, 0 to its length.
std::vector<int> graphemesOf(const QString& text)
{
    std::vector<int> out{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        out.push_back(int(finder.position()));
    if (out.back() != int(text.size()))
        out.push_back(int(text.size()));
    return out;
}

} // namespace

PdfRunPlan PdfPrepass::planRun(const DrawTextRun& run, double scale)
{
    if (run.text.isEmpty() || (run.argb >> 24) == 0)
        return {};
    const LoadedFontFace* face = m_registry.loadedFace(run.family);
    const bool acceptable = face && pdfFontAcceptable(face->info);
    if (face && !acceptable && std::find(m_refused.begin(), m_refused.end(), run.family) == m_refused.end())
        m_refused.push_back(run.family);

    const RunGlyphs shaped(run);
    PdfRunPlan plan;
    plan.bars = runDecorations(run, shaped.line);
    const QString& text = run.text;
    const int length = int(text.size());

    // Units written as text: those of characters the embedded face carries, whole
    // graphemes (a mark goes with its base letter), and whole clusters of glyphs the
    // slide draws in that face on the baseline. The rest is rasterised as the slide
    // draws it, in whatever face the engine chose.
    std::vector<bool> asText(size_t(length), true);
    const std::vector<int> graphemes = graphemesOf(text);
    const auto graphemeOf = [&graphemes](int u) {
        const auto after = std::upper_bound(graphemes.begin(), graphemes.end(), u);
        return std::pair(*(after - 1), *after);
    };
    for (int u = 0; u < length;) {
        const char16_t unit = text[u].unicode();
        const bool pair = QChar::isHighSurrogate(unit) && u + 1 < length && QChar::isLowSurrogate(text[u + 1].unicode());
        const uint32_t cp = pair ? QChar::surrogateToUcs4(unit, text[u + 1].unicode()) : unit;
        const int next = u + (pair ? 2 : 1);
        const bool carried = cp < 32
                             || (acceptable && !pair && !isMark(cp)
                                 && (isSpace(unit) || face->info.coverage.covers(cp)));
        if (!carried) {
            const auto [gs, ge] = graphemeOf(u);
            for (int v = std::min(gs, u); v < std::max(ge, next); ++v)
                asText[size_t(v)] = false;
        }
        u = next;
    }
    const auto spacesOnly = [&text](int s, int e) {
        for (int u = s; u < e; ++u)
            if (!isSpace(text[u].unicode()) && text[u].unicode() >= 32)
                return false;
        return true;
    };
    // Glyphs of the run's own face, on the baseline: the others are the engine's
    // fallback faces, or placed where a text line cannot put them.
    std::vector<bool> inFace;
    for (const QGlyphRun& glyphs : shaped.line.glyphs)
        inFace.push_back(acceptable && glyphs.rawFont().familyName() == run.family);
    const auto ownFace = [&](const RunGlyphs::Glyph& g) {
        return inFace[size_t(g.run)]
               && std::abs(shaped.line.glyphs[g.run].positions()[g.index].y() - shaped.line.ascent) < 1e-3;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& g : shaped.glyphs) {
            if (spacesOnly(g.start, g.end))
                continue;
            const bool whole = ownFace(g)
                               && std::all_of(asText.begin() + g.start, asText.begin() + g.end,
                                              [](bool b) { return b; });
            if (whole)
                continue;
            for (int u = g.start; u < g.end; ++u)
                if (asText[size_t(u)]) {
                    asText[size_t(u)] = false;
                    changed = true;
                }
        }
    }

    std::vector<bool> told(size_t(length), false); // units an earlier glyph stands for
    for (const auto& g : shaped.glyphs) {
        if (!asText[size_t(g.start)] || !ownFace(g))
            continue;
        QString said;
        for (int u = g.start; u < g.end; ++u) {
            if (told[size_t(u)] || text[u].unicode() < 32)
                continue;
            said += text[u].unicode() == 0xA0 ? QChar(0x20) : text[u];
            told[size_t(u)] = true;
        }
        if (std::all_of(text.begin() + g.start, text.begin() + g.end, [](QChar c) { return c.unicode() < 32; }))
            continue;
        const QGlyphRun& glyphs = shaped.line.glyphs[g.run];
        plan.glyphs.push_back({glyphs.glyphIndexes()[g.index], glyphs.positions()[g.index].x(), std::move(said)});
    }

    for (int i = 0; i < length;) {
        if (asText[size_t(i)]) {
            ++i;
            continue;
        }
        const int j = i;
        while (i < length && !asText[size_t(i)])
            ++i;
        if (auto patch = rasterRange(run, shaped, j, i, scale, m_grayscale))
            plan.patches.push_back(std::move(*patch));
    }
    if (!plan.patches.empty())
        ++m_rasterisedRuns;

    if (plan.glyphs.empty())
        return plan;
    if (!m_fonts.count(run.family))
        m_fonts.emplace(run.family, face->bytes);
    plan.family = run.family;
    return plan;
}

} // namespace pellavo::render
