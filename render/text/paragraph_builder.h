// One resolved paragraph shaped into lines.
//
// The builder writes the paragraph's text into a buffer for the paragraph engine
// (fields replaced by their texts, an optional lead placeholder U+FFFC at offset 0
// for an indented first line), records segments that map model offsets to buffer
// offsets with the resolved style of each piece, shapes the buffer and collects the
// lines with the ascent and descent the body layout stacks. A ParaLayout never
// changes once built; layouts are cached by the body layouter.
#pragma once

#include "model/entity/link_action.h"
#include "model/resolve/resolved_body.h"
#include "model/text/text_enums.h"
#include "model/text/text_spacing.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/text/paragraph_engine.h"
#include "render/text/text_layout_context.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::render {

// text shaped on one line as ParagraphEngine::shapeLine shapes it. On the
// interface thread of the running application the line is kept, as the paragraphs'
// shapings are, for the next paint of the same run: a body drawn again after an
// edit shapes only the lines the edit changed.
[[nodiscard]] ShapedLine shapedRunLine(const QString& text, const EngineStyle& style);
// The style a drawn run is shaped in, wherever it is drawn.
[[nodiscard]] EngineStyle engineStyleOf(const DrawTextRun& run);

struct ParaStyle {
    QString family; // engine family of the matched face
    double size = 0; // points
    bool bold = false;   // of the matched face, not the request
    bool italic = false;
    bool underline = false;
    bool strike = false;
    uint32_t argb = 0xFF000000;
    bool kern = false;
    double ascent = 0;
    double descent = 0;
    std::optional<model::LinkAction> link{};
    double baselineShift = 0; // points, positive up
    double letterSpacing = 0; // points

    [[nodiscard]] EngineStyle engineStyle() const { return {family, size, bold, italic, kern, letterSpacing}; }
    bool operator==(const ParaStyle&) const = default;
};

enum class SegKind : uint8_t { text, field, lead };

struct ParaSeg {
    SegKind kind = SegKind::text;
    int modelStart = 0;
    int modelEnd = 0;
    int bufferStart = 0;
    int bufferEnd = 0;
    ParaStyle style;

    bool operator==(const ParaSeg&) const = default;
};

struct ParaBullet {
    QString text;
    ParaStyle style;
    double x = 0;     // left margin + first-line indent
    double width = 0; // the engine's intrinsic width of the text
};

struct ParaLine {
    int bufferStart = 0;
    int bufferEnd = 0; // excludes a line break
    int engineLine = 0;
    double left = 0;   // engine left + origin x
    double width = 0;
    double ascent = 0;
    double descent = 0;
    bool softBreak = false;
    double originX = 0;
};

struct ParaLayout {
    QString buffer;
    std::vector<ParaSeg> segments;
    int modelLength = 0;
    std::shared_ptr<const ParagraphEngine> engine; // whole buffer from engineStart
    int engineStart = 0;                     // buffer offset of the engine text's start
    std::vector<ParaLine> lines;
    std::optional<ParaBullet> bullet;
    model::TextSpacing lineSpacing = model::TextSpacing::ofPercent(100000);
    double spaceBefore = 0;
    double spaceAfter = 0;
    model::ParagraphAlign align = model::ParagraphAlign::left;

    [[nodiscard]] int toBufferOffset(int modelOffset) const;
    [[nodiscard]] int toModelOffset(int bufferOffset) const;
    // x of a buffer offset on a line, relative to the engine paragraph.
    [[nodiscard]] double xAt(const ParaLine& line, int bufferOffset) const;
    // The engine box (left, right) of buffer range [a, b) around a line, widening as
    // the layout rules allow; none when the engine gives nothing.
    [[nodiscard]] std::optional<std::pair<double, double>> charBox(const ParaLine& line, int a, int b) const;
    // x inside the line's trailing spaces and tabs; none outside them.
    [[nodiscard]] std::optional<double> trailingX(const ParaLine& line, int bufferOffset) const;
    // Index of the line holding a buffer offset (a soft wrap belongs to the next line).
    [[nodiscard]] size_t lineInParagraph(int bufferOffset) const;
};

using ParaLayoutRef = std::shared_ptr<const ParaLayout>;

// Font matches and loaded faces asked of the registry, kept across the paragraphs a
// layouter builds; valid while the registry's revision stays (the layouter empties it
// with its paragraph cache).
struct FaceMemo {
    struct Choice {
        QString family;
        bool bold = false;
        bool italic = false;
        std::optional<QString> fallbackFamily;
        FontMatch match;
    };
    struct Loaded {
        FontFamilyHandle family; // held, so that its address names it while kept
        FontFaceStyle style = FontFaceStyle::regular;
        const LoadedFontFace* face = nullptr;
    };
    static constexpr size_t kCapacity = 256;

    std::vector<Choice> choices;
    std::vector<Loaded> loaded;

    void clear()
    {
        choices.clear();
        loaded.clear();
    }
};

struct ParaBuildInput {
    const FontRegistry* registry = nullptr;
    model::Ref<model::ResolvedParagraph> paragraph;
    std::optional<QString> bulletText;
    double width = 0; // column width, points
    double scale = 1;
    bool wrap = true;
    TextLayoutContext context;
    FaceMemo* faces = nullptr; // the caller's, kept across paragraphs; else the builder's own
};

class ParaBuilder {
public:
    explicit ParaBuilder(ParaBuildInput input) : m_in(std::move(input)) {}

    [[nodiscard]] ParaLayoutRef layout() const;

    // The style of a run's properties; `match` replaces matching, `size` is used as
    // given, `bullet` drops decorations, link, spacing and shift.
    [[nodiscard]] ParaStyle styleOf(const model::ResolvedRunProps& props, std::optional<uint32_t> argb = std::nullopt,
                                    bool bullet = false, std::optional<FontMatch> match = std::nullopt,
                                    std::optional<double> size = std::nullopt) const;

private:
    struct Piece {
        QString text;
        ParaStyle style;
    };
    // How the first line starts: after a lead (a positive indent, or the bullet and
    // the indent), hanging (a negative indent without bullet), or at the margin. Sets
    // the layout's bullet.
    struct FirstLine {
        double lead = 0;
        bool hanging = false;
    };
    [[nodiscard]] FirstLine firstLine(ParaLayout& out, const model::ResolvedRunProps& baseProps,
                                      const ParaStyle& baseStyle, double L, double I) const;
    // Appends a run's text (or a field's) to the buffer as segments, by face and caps;
    // model is the run's offset in the paragraph.
    void appendRun(ParaLayout& out, const model::ResolvedRun& run, int model) const;
    // A piece in small caps split where its letters switch between raised and not;
    // original holds the units before capitals.
    [[nodiscard]] static std::vector<Piece> smallCapsParts(const Piece& piece, const QString& original);
    // The one line of a paragraph without text or lines.
    [[nodiscard]] ParaLine emptyLine(double L, double W, double I, bool hanging, const ParaStyle& baseStyle) const;
    [[nodiscard]] std::vector<Piece> fallbackRuns(const model::ResolvedRunProps& props, const QString& text) const;
    [[nodiscard]] std::optional<ParaBullet> bulletOf(const QString& text, const model::ResolvedRunProps& base,
                                                     const ParaStyle& baseStyle, double x) const;
    [[nodiscard]] double sizeAtScale(int hundredths) const;
    // The registry's match with this paragraph's fallback, asked once per family and style.
    [[nodiscard]] FontMatch faceFor(const QString& family, bool bold, bool italic) const;
    // The registry's loaded face of a match, asked once per family and style.
    [[nodiscard]] const LoadedFontFace* loadedFaceOf(const FontMatch& match) const;
    [[nodiscard]] FaceMemo& faces() const { return m_in.faces ? *m_in.faces : m_faces; }

    ParaBuildInput m_in;
    mutable FaceMemo m_faces;
};

} // namespace pellavo::render
