// Run plans: which characters of a run go into the PDF as text and where each
// glyph stands, and which are rasterised in place. Runs are shaped with HarfBuzz on
// the face's own bytes with the features the layout used, so the PDF's glyph
// positions are the layout's.
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/open_type_reader.h"
#include "render/pdf/pdf_prepass.h"
#include "render/text/paragraph_engine.h"

#include <hb.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <memory>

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

void spreadLigatureEdges(std::vector<double>& lefts, std::vector<double>& rights,
                         const std::vector<double>& naturalWidths)
{
    auto& L = lefts;
    auto& R = rights;
    const auto& nw = naturalWidths;
    const size_t n = std::min({L.size(), R.size(), nw.size()});
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        const double share = R[i] - L[i];
        while (j + 1 < n && std::abs((R[j + 1] - L[j + 1]) - share) < 0.005 && std::abs(L[j + 1] - R[j]) < 0.005
               && share > 0)
            ++j;
        if (j > i) {
            bool differ = false;
            double sum = 0;
            for (size_t k = i; k <= j; ++k) {
                differ = differ || (k > i && std::abs(nw[k] - nw[i]) > 0.05);
                sum += nw[k];
            }
            if (differ && sum > 0) {
                const double a = L[i], b = R[j];
                double acc = 0;
                for (size_t k = i; k <= j; ++k) {
                    L[k] = a + (b - a) * acc / sum;
                    acc += nw[k];
                    R[k] = a + (b - a) * acc / sum;
                }
            }
        }
        i = j + 1;
    }
}

namespace {

struct CodePoint {
    uint32_t value;
    int start; // UTF-16 units
    int end;
};

std::vector<CodePoint> codePointsOf(const QString& text)
{
    std::vector<CodePoint> out;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const char16_t u = text[i].unicode();
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const char16_t lo = text[i + 1].unicode();
            out.push_back({uint32_t((u - 0xD800) * 0x400 + (lo - 0xDC00) + 0x10000), i, i + 2});
            i += 2;
        } else {
            out.push_back({u, i, i + 1});
            ++i;
        }
    }
    return out;
}

// One run laid out as one line: the left and right edge of each code point, the
// line's height and baseline, its grapheme clusters, and how to paint it.
class RunShape {
public:
    virtual ~RunShape() = default;

    // The extent of the code points that meet [s, e); none when there are none.
    [[nodiscard]] std::optional<std::pair<double, double>> box(int s, int e) const
    {
        std::optional<std::pair<double, double>> out;
        for (size_t i = 0; i < m_points.size(); ++i) {
            if (m_points[i].end <= s || m_points[i].start >= e)
                continue;
            out = out ? std::pair(std::min(out->first, m_edges[i].first), std::max(out->second, m_edges[i].second))
                      : m_edges[i];
        }
        return out;
    }
    // The grapheme cluster holding unit s.
    [[nodiscard]] std::pair<int, int> grapheme(int s) const
    {
        const auto after = std::upper_bound(m_graphemes.begin(), m_graphemes.end(), s);
        if (after == m_graphemes.begin() || after == m_graphemes.end())
            return {s, s + 1};
        return {*(after - 1), *after};
    }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] double baseline() const { return m_baseline; }
    // Paints the line with its top left at the origin.
    virtual void draw(QPainter& painter) const = 0;
    // Whether [s, e) is shaped with a glyph the face lacks.
    [[nodiscard]] virtual bool lacksGlyphs(int s, int e) const = 0;

protected:
    explicit RunShape(const QString& text) : m_points(codePointsOf(text)), m_edges(m_points.size())
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_graphemes.push_back(0);
        while (finder.toNextBoundary() > 0)
            m_graphemes.push_back(int(finder.position()));
        if (m_graphemes.back() != int(text.size()))
            m_graphemes.push_back(int(text.size()));
    }

    std::vector<CodePoint> m_points;
    std::vector<std::pair<double, double>> m_edges; // per code point
    std::vector<int> m_graphemes;                    // cluster boundaries, 0 to the length
    double m_height = 0;
    double m_baseline = 0;
};

} // namespace

// A face ready for shaping, kept by the prepass for all the runs in its family: its
// tables and shape plans are made once.
class PdfShapingFace {
public:
    explicit PdfShapingFace(const QByteArray& bytes) : m_bytes(bytes)
    {
        m_blob = hb_blob_create(m_bytes.constData(), unsigned(m_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                nullptr);
        m_face = hb_face_create(m_blob, 0);
        m_upem = int(std::max(1u, hb_face_get_upem(m_face)));
        m_font = hb_font_create(m_face);
        hb_font_set_scale(m_font, m_upem, m_upem);
    }
    ~PdfShapingFace()
    {
        hb_font_destroy(m_font);
        hb_face_destroy(m_face);
        hb_blob_destroy(m_blob);
    }
    PdfShapingFace(const PdfShapingFace&) = delete;
    PdfShapingFace& operator=(const PdfShapingFace&) = delete;

    [[nodiscard]] hb_font_t* font() const { return m_font; }
    [[nodiscard]] int upem() const { return m_upem; }
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    int m_upem = 1000;
};

namespace {

// Shaped with HarfBuzz on the face's bytes, with the run's kerning, ligatures and
// letter spacing; a ligature's width is shared evenly by the code points it covers.
class HbRunShape final : public RunShape {
public:
    HbRunShape(const PdfShapingFace& face, const DrawTextRun& run, bool ligatures)
        : RunShape(run.text), m_face(face), m_size(run.size), m_argb(run.argb)
    {
        const double k = run.size / face.upem();
        hb_buffer_t* buffer = hb_buffer_create();
        const int n = int(run.text.size());
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(run.text.utf16()), n, 0, n);
        hb_buffer_guess_segment_properties(buffer);
        std::vector<hb_feature_t> features;
        const auto off = [&features](const char* tag) {
            features.push_back({hb_tag_from_string(tag, -1), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
        };
        if (!run.kern)
            off("kern");
        if (!ligatures) {
            off("liga");
            off("clig");
        }
        hb_shape(face.font(), buffer, features.data(), unsigned(features.size()));
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

        // Extent of each cluster (keyed by its first unit), in visual order.
        std::map<int, std::pair<double, double>> clusters;
        double pen = 0;
        for (unsigned i = 0; i < count;) {
            const int cluster = int(infos[i].cluster);
            const double x0 = pen;
            for (; i < count && int(infos[i].cluster) == cluster; ++i) {
                m_glyphs.push_back(infos[i].codepoint);
                m_clusters.push_back(cluster);
                m_positions.emplace_back(pen + positions[i].x_offset * k, -positions[i].y_offset * k);
                pen += positions[i].x_advance * k;
            }
            pen += run.letterSpacing;
            auto [it, fresh] = clusters.emplace(cluster, std::pair(x0, pen));
            if (!fresh)
                it->second = {std::min(it->second.first, x0), std::max(it->second.second, pen)};
        }
        hb_buffer_destroy(buffer);

        // Each cluster's extent shared evenly by its code points, in logical order.
        for (auto it = clusters.begin(); it != clusters.end(); ++it) {
            const int start = it->first;
            const int end = std::next(it) == clusters.end() ? n : std::next(it)->first;
            std::vector<size_t> members;
            for (size_t i = 0; i < m_points.size(); ++i)
                if (m_points[i].start >= start && m_points[i].start < end)
                    members.push_back(i);
            const auto [x0, x1] = it->second;
            for (size_t m = 0; m < members.size(); ++m)
                m_edges[members[m]] = {x0 + (x1 - x0) * double(m) / double(members.size()),
                                       x0 + (x1 - x0) * double(m + 1) / double(members.size())};
        }

        hb_font_extents_t extents{};
        hb_font_get_h_extents(face.font(), &extents);
        m_baseline = extents.ascender * k;
        m_height = (extents.ascender - extents.descender) * k;
        for (auto& p : m_positions)
            p.second += m_baseline;
    }

    void draw(QPainter& painter) const override
    {
        if (m_glyphs.empty() || !(m_size > 0))
            return;
        const QRawFont raw(m_face.bytes(), m_size, QFont::PreferNoHinting);
        if (!raw.isValid())
            return;
        QGlyphRun glyphs;
        glyphs.setRawFont(raw);
        QList<quint32> indexes;
        QList<QPointF> points;
        for (size_t i = 0; i < m_glyphs.size(); ++i) {
            indexes.append(m_glyphs[i]);
            points.append(QPointF(m_positions[i].first, m_positions[i].second));
        }
        glyphs.setGlyphIndexes(indexes);
        glyphs.setPositions(points);
        painter.setPen(QColor::fromRgba(m_argb));
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }

    [[nodiscard]] bool lacksGlyphs(int s, int e) const override
    {
        for (size_t i = 0; i < m_glyphs.size(); ++i)
            if (m_glyphs[i] == 0 && m_clusters[i] >= s && m_clusters[i] < e)
                return true;
        return false;
    }

private:
    const PdfShapingFace& m_face;
    double m_size;
    uint32_t m_argb;
    std::vector<uint32_t> m_glyphs;
    std::vector<int> m_clusters; // per glyph
    std::vector<std::pair<double, double>> m_positions; // from the line's top left
};

// A run in a family the registry has no face for: laid out by the engine's own
// choice of font, only ever rasterised whole. Text laid out finer than whole points
// (a size between them, letter spacing, or a paragraph with either) is shaped and
// drawn as the slide draws it; the point device would round its size and drop its
// spacing.
class EngineRunShape final : public RunShape {
public:
    explicit EngineRunShape(const DrawTextRun& run)
        : RunShape(run.text), m_run(run),
          m_style{run.family, run.size, run.bold, run.italic, run.kern, run.letterSpacing, run.fine},
          m_fine(ParagraphEngine::laidOutFine(m_style))
    {
        if (m_fine) {
            std::vector<double> carets;
            m_line = ParagraphEngine::shapeLine(run.text, m_style, false, false, &carets);
            carets.resize(size_t(run.text.size()) + 1, carets.empty() ? 0.0 : carets.back());
            m_baseline = m_line.ascent;
            m_height = m_line.ascent + m_line.descent;
            for (size_t i = 0; i < m_points.size(); ++i)
                m_edges[i] = std::minmax(carets[size_t(m_points[i].start)], carets[size_t(m_points[i].end)]);
            return;
        }
        m_font.setFamily(run.family);
        m_font.setPointSizeF(std::max(run.size, 0.01));
        m_font.setBold(run.bold);
        m_font.setItalic(run.italic);
        m_font.setKerning(run.kern);
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        device.setDotsPerMeterX(2835);
        device.setDotsPerMeterY(2835);
        const QFontMetricsF metrics(m_font, &device);
        m_baseline = metrics.ascent();
        m_height = metrics.ascent() + metrics.descent();
        for (size_t i = 0; i < m_points.size(); ++i)
            m_edges[i] = {metrics.horizontalAdvance(run.text.left(m_points[i].start)),
                          metrics.horizontalAdvance(run.text.left(m_points[i].end))};
    }

    void draw(QPainter& painter) const override
    {
        if (m_fine)
            drawLine(painter, QPointF(0, 0), m_line);
        else
            drawText(painter, 0, m_baseline, m_run.text);
    }
    // Part of the run from x on the baseline y; the engine finds fallback faces for
    // what the font lacks.
    void drawText(QPainter& painter, double x, double y, const QString& text) const
    {
        if (m_fine) {
            const ShapedLine line = ParagraphEngine::shapeLine(text, m_style, false, false);
            drawLine(painter, QPointF(x, y - line.ascent), line);
            return;
        }
        painter.setFont(m_font);
        painter.setPen(QColor::fromRgba(m_run.argb));
        painter.drawText(QPointF(x, y), text);
    }
    [[nodiscard]] bool lacksGlyphs(int, int) const override { return false; }

private:
    void drawLine(QPainter& painter, QPointF topLeft, const ShapedLine& line) const
    {
        painter.setPen(QColor::fromRgba(m_run.argb));
        for (const QGlyphRun& glyphs : line.glyphs)
            painter.drawGlyphRun(topLeft, glyphs);
    }

    const DrawTextRun& m_run;
    EngineStyle m_style;
    bool m_fine;
    ShapedLine m_line; // when fine
    QFont m_font;      // otherwise
};

bool isMark(uint32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D || cp == 0x200C;
}

std::optional<PdfRasterPatch> rasterRange(const DrawTextRun& run, const RunShape& shape, int s, int e, double scale,
                                          bool grayscale, bool partOfRun = false)
{
    const auto box = shape.box(s, e);
    if (!box)
        return std::nullopt;
    const auto [left, right] = *box;
    const double m = run.size * 0.2;
    const double w = right - left + 2 * m;
    const double h = shape.height() + 2 * m;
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
        if (partOfRun || shape.lacksGlyphs(s, e)) {
            // The face has no glyph here: the engine draws the stretch in a fallback
            // face, as the screen does.
            const EngineRunShape engine(run);
            engine.drawText(painter, left, shape.baseline(), run.text.mid(s, e - s));
        } else {
            shape.draw(painter);
        }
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
    patch.y = run.baselineY - shape.baseline() - m;
    patch.width = w;
    patch.height = h;
    return patch;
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

    const PdfShapingFace* hbFace = nullptr;
    if (face) {
        auto& kept = m_shapingFaces[run.family];
        if (!kept || !kept->bytes().isSharedWith(face->bytes))
            kept = std::make_shared<PdfShapingFace>(face->bytes);
        hbFace = kept.get();
    }
    std::unique_ptr<RunShape> shape;
    if (hbFace)
        shape = std::make_unique<HbRunShape>(*hbFace, run, true);
    // Where the face lacks glyphs, its shaping advances them by its missing-glyph box;
    // the slide lays them out in a fallback face, so the whole run is placed as the
    // engine places it, or the text after them would overlap and they would be cut.
    const bool fallback = hbFace && shape->lacksGlyphs(0, int(run.text.size()));
    if (!hbFace || fallback)
        shape = std::make_unique<EngineRunShape>(run);

    const std::vector<CodePoint> points = codePointsOf(run.text);
    const int length = int(run.text.size());
    std::vector<bool> embeddable(size_t(length), true);
    for (const auto& cp : points) {
        if (cp.value < 32)
            continue;
        if (acceptable && cp.value <= 0xFFFF && !isMark(cp.value)
            && (cp.value == 0x20 || cp.value == 0xA0 || face->info.coverage.covers(cp.value)))
            continue;
        const auto [cs, ce] = shape->grapheme(cp.start);
        for (int u = std::max(std::min(cs, cp.start), 0); u < std::min(length, std::max(ce, cp.start + 1)); ++u)
            embeddable[size_t(u)] = false;
    }

    std::vector<uint32_t> kept;
    std::vector<std::pair<int, int>> keptRanges;
    std::vector<double> lefts, rights;
    double left = 0;
    for (const auto& cp : points) {
        if (cp.value < 32 || !embeddable[size_t(cp.start)])
            continue;
        double right = left;
        if (const auto box = shape->box(cp.start, cp.end)) {
            left = box->first;
            right = box->second;
        }
        kept.push_back(cp.value);
        keptRanges.emplace_back(cp.start, cp.end);
        lefts.push_back(left);
        rights.push_back(right);
        left = right;
    }

    static const QRegularExpression ligatureLetters(QStringLiteral("[ftT]"));
    if (!kept.empty() && hbFace && run.text.contains(ligatureLetters)) {
        const HbRunShape natural(*hbFace, run, false);
        std::vector<double> widths;
        for (const auto& [s, e] : keptRanges) {
            const auto box = natural.box(s, e);
            widths.push_back(box ? box->second - box->first : 0.0);
        }
        spreadLigatureEdges(lefts, rights, widths);
    }

    std::vector<PdfRasterPatch> patches;
    for (int i = 0; i < length;) {
        if (embeddable[size_t(i)]) {
            ++i;
            continue;
        }
        const int j = i;
        while (i < length && !embeddable[size_t(i)])
            ++i;
        if (auto patch = rasterRange(run, *shape, j, i, scale, m_grayscale, fallback))
            patches.push_back(std::move(*patch));
    }
    if (!patches.empty())
        ++m_rasterisedRuns;

    PdfRunPlan plan;
    plan.patches = std::move(patches);
    if (kept.empty())
        return plan;
    if (!m_fonts.count(run.family))
        m_fonts.emplace(run.family, face->bytes);
    plan.family = run.family;
    plan.codePoints = std::move(kept);
    plan.positions = lefts;
    plan.positions.push_back(rights.back());
    return plan;
}

} // namespace pellavo::render
