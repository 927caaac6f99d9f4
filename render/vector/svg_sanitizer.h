// The SVG sanitiser: the one gate every SVG picture passes before it is drawn.
//
// SVG comes from documents and the user's files, so it is outside input. The
// sanitiser refuses what it cannot read safely (too large, not XML, not SVG, a
// document type with declarations of its own, too many or too deeply nested
// elements) and otherwise rewrites the tree: only an allow-list of SVG elements
// stays, event attributes go, and the only references that survive are fragment
// references and embedded PNG, JPEG, GIF or WebP pictures. Embedded pictures are
// capped in pixels, the root gets a size in pixels and a view box, and dashing that
// would cost too much to draw is removed (SvgDashBudget). The result is the
// cleaned root element as text.
//
// The input limits are checked before any cleaning and the reader never builds a
// tree past them. Pure: callable from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace pellavo::render {

// Order fixed.
enum class SvgRefusal : uint8_t { tooLarge, internalDoctype, notXml, notSvg, tooManyElements, tooDeep };

[[nodiscard]] QString svgRefusalName(SvgRefusal reason); // "tooLarge"
[[nodiscard]] QString toString(SvgRefusal reason);       // "SvgRefusal.tooLarge"

class SvgRefused : public std::exception {
public:
    explicit SvgRefused(SvgRefusal reason);

    [[nodiscard]] SvgRefusal reason() const { return m_reason; }
    // "SvgRefused(tooLarge)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    SvgRefusal m_reason;
    std::string m_what;
};

struct SvgSanitized {
    QString svg; // the serialised root element

    bool operator==(const SvgSanitized&) const = default;
};

class SvgSanitizer {
public:
    static constexpr qsizetype kMaxBytes = 10485760;
    static constexpr int64_t kMaxElements = 200000;
    static constexpr int kMaxDepth = 256;
    static constexpr int64_t kMaxImagePixels = 100000000;
    static constexpr int64_t kMaxTotalImagePixels = 100000000;

    // The cleaned SVG, or throws SvgRefused. Costs one parse, one pass over the
    // tree, one decode per embedded picture that fits the pixel budget, and the dash
    // estimate.
    [[nodiscard]] static SvgSanitized sanitize(const QByteArray& bytes);

    // The pixels of an embedded picture given as a base64 data address, when it
    // decodes (through the raster decoder, as every picture of the program). A picture whose header already declares more than `pixelsLeft` is
    // answered from the header without decoding.
    [[nodiscard]] static std::optional<int64_t> embeddedImagePixels(QStringView href, int64_t pixelsLeft);
};

} // namespace pellavo::render
