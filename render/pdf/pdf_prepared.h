// What the PDF prepass settles before the writer runs without a text engine,
// picture decoder or canvas: glyph plans of text runs and their underline and
// strike-through bars, rasters of shadows and of text no font can carry, and how each
// picture is embedded. Plain values that cross to the export worker.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::render {

// Pixels standing in for drawing the PDF cannot express, placed in a box in the
// space of the ops it was made for.
struct PdfRasterPatch {
    // Without a colour: straight RGBA, 4 bytes a pixel, rows top to bottom. With one:
    // one coverage byte a pixel, the colour painted through it.
    QByteArray pixels;
    std::optional<uint32_t> color;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // Coverage with hard edges, kept without loss; a blurred one is written as JPEG.
    bool sharp = false;

    bool operator==(const PdfRasterPatch&) const = default;
};

// A glyph of the run's face written as text: its id in the face, its x relative to
// the run's x (on the run's baseline), and the text it stands for (empty for a glyph
// whose text an earlier glyph of its cluster carries).
struct PdfPlacedGlyph {
    uint32_t glyph = 0;
    double x = 0;
    QString text{};

    bool operator==(const PdfPlacedGlyph&) const = default;
};

// One text run: the glyphs written as text in `family`, as the slide's layout shaped
// and placed them, in their visual order, patches for the rest, and its underline and
// strike-through bars where the slide draws them (runDecorations), in the op's space.
// The empty plan has no family, no glyphs and no bars.
struct PdfRunPlan {
    std::optional<QString> family;
    std::vector<PdfPlacedGlyph> glyphs;
    std::vector<PdfRasterPatch> patches;
    std::vector<QRectF> bars;

    bool operator==(const PdfRunPlan&) const = default;
};

// The plans of one list of ops, in the order the writer meets them: one per text
// run, and one entry per group with a visible shadow (none where no patch was made).
struct PdfPrepared {
    std::vector<PdfRunPlan> runPlans;
    std::vector<std::optional<PdfRasterPatch>> shadowPatches;

    bool operator==(const PdfPrepared&) const = default;
};

enum class PdfImageEncoding : uint8_t {
    rgba,       // straight RGBA pixels, embedded losslessly with an alpha mask
    rgbaAsJpeg, // RGBA pixels of an opaque picture, JPEG-encoded by the writer
    jpegFile,   // the picture's own JPEG file, embedded unchanged
};

// "PdfImageEncoding.rgba", ...
[[nodiscard]] QString toString(PdfImageEncoding encoding);

struct PdfImagePlan {
    QByteArray bytes;
    int pixelWidth = 0;   // of the bytes
    int pixelHeight = 0;
    PdfImageEncoding encoding = PdfImageEncoding::rgba;
    int naturalWidth = 0; // the picture's own size, for tiling at 96 pixels per inch
    int naturalHeight = 0;

    bool operator==(const PdfImagePlan&) const = default;
};

// The id, or with a colour matrix of exactly 20 numbers the id, "#" and the numbers
// with four decimals joined by ",". A matrix of any other length counts as none.
[[nodiscard]] QString imageKey(const QString& pictureId, const std::optional<std::vector<double>>& colorMatrix);

} // namespace pellavo::render
