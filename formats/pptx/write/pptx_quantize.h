// Values brought onto what PPTX can hold before they are written.
#pragma once

#include <QString>
#include <QStringView>

// Model values of the appearance section.
#include "model/base/ref.h"

#include <functional>

namespace pellavo::model {
struct AppearanceProps;
class ColorValue;
class Fill;
struct Dash;
struct ImageCrop;
struct OuterShadow;
struct ResolvedAppearance;
struct StrokeProps;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxQuantize {
public:
    // The creation id of an object with this match key: the key itself when it
    // already is a braced GUID (so a key read from a file goes back unchanged,
    // letter case kept), else a GUID hashed from its UTF-16 code units. The
    // same text always gives the same GUID, so an object keeps its id across
    // saves.
    [[nodiscard]] static QString guidFor(QStringView text);

    // --- Appearance (pptx_quantize_appearance.cpp) ---
    //
    // Colours, fills, lines, shadows and crops brought onto the grid DrawingML
    // stores, so that PptxWrite writes them and the reader reads them back as
    // equal values, and a second pass changes nothing. Each returns the very
    // same object when nothing changes. hasBytes tells whether a media id has
    // picture bytes to write; an empty test accepts every id.

    using MediaBytesTest = std::function<bool(const QString& mediaId)>;

    // Finite values clamped to 0..1 (-1..1 for signedFraction) and rounded to
    // the nearest 1/100000; NaN and infinities give 0.
    [[nodiscard]] static double fraction(double value);
    [[nodiscard]] static double signedFraction(double value);
    // Fixed colours keep the low 24 bits with the alpha as a fraction; theme
    // colours lose the adjustments that have no kind. Null stays null.
    [[nodiscard]] static model::Ref<model::ColorValue> color(const model::Ref<model::ColorValue>& color);
    // Null when the fill has nothing PPTX can write back as a fill (a colour
    // fill without colour); NoFill for a picture without bytes and a gradient
    // without coloured stops.
    [[nodiscard]] static model::Ref<model::Fill> fill(const model::Ref<model::Fill>& fill,
                                                      const MediaBytesTest& hasBytes);
    // The crop as the insets of a:srcRect give it back.
    [[nodiscard]] static model::ImageCrop crop(const model::ImageCrop& crop);
    // StrokeProps::empty() for a stroke that sets nothing (and for null).
    [[nodiscard]] static model::Ref<model::StrokeProps> stroke(const model::Ref<model::StrokeProps>& stroke,
                                                               const MediaBytesTest& hasBytes);
    [[nodiscard]] static model::Dash dash(const model::Dash& dash);
    // OuterShadow::none() for any hidden shadow; a visible one gets the
    // offset its distance and direction give back. Null stays null.
    [[nodiscard]] static model::Ref<model::OuterShadow> shadow(const model::Ref<model::OuterShadow>& shadow);
    // Fill, stroke and shadow quantised; the opacity kept (as a fraction) only
    // with keepOpacity, the corner radius never (PPTX has a preset for it).
    [[nodiscard]] static model::Ref<model::AppearanceProps>
    appearance(const model::Ref<model::AppearanceProps>& appearance, const MediaBytesTest& hasBytes,
               bool keepOpacity);
    // A PPTX shape has no opacity: it goes into the alpha of the fill's
    // fixed colours (and of a picture fill). Pictures keep theirs, so their
    // fills come back as they are, as with an opacity of 1 or more.
    [[nodiscard]] static model::Ref<model::Fill> faded(const model::Ref<model::Fill>& fill, double opacity,
                                                       bool picture);
    // The appearance that writes a resolved look: the opacity folded into the
    // fill and line colours, except for pictures, which keep it as opacity.
    [[nodiscard]] static model::Ref<model::AppearanceProps>
    resolvedAppearance(const model::ResolvedAppearance& resolved, bool picture, const MediaBytesTest& hasBytes);

    // (end of appearance)
};

} // namespace pellavo::formats
