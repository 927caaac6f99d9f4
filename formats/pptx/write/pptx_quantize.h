// Values brought onto what PPTX can hold before they are written.
#pragma once

#include "model/base/ref.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace pellavo::model {
struct AppearanceProps;
class ColorValue;
class Fill;
struct Dash;
struct ImageCrop;
struct OuterShadow;
struct ResolvedAppearance;
struct StrokeProps;
class Bullet;
class FontRef;
class LinkAction;
struct BodyProps;
struct ParagraphProps;
struct RunProps;
struct TextLevels;
struct TextSpacing;
struct ThemeFontSpec;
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

    // --- Text ---
    //
    // Text values brought into what DrawingML stores, so that they are written
    // and read back equal. Each hands back the very same value when nothing
    // changes. Colours are passed through as given; the appearance rules settle
    // them.

    // What a run's link becomes; none drops it.
    using LinkMap = std::function<std::optional<model::LinkAction>(const model::LinkAction&)>;

    // None for a named font whose family is empty or a "+m" theme reference
    // (the text then inherits its font); any other font as it is.
    [[nodiscard]] static std::optional<model::FontRef> fontRef(const model::FontRef& font);
    // Sizes, kerning and letter spacing held to their ranges, fonts through
    // fontRef, an empty language dropped, no extras. The link is dropped unless
    // a map is given; the field kept when keepField, never a footer field.
    [[nodiscard]] static model::Ref<model::RunProps> runProps(const model::Ref<model::RunProps>& props,
                                                              bool keepField = true, const LinkMap& link = {});
    // -1 for kerning off, 0 for always, else at most 400000; none stays none.
    [[nodiscard]] static std::optional<int> kerning(std::optional<int> kerning);
    // Spacings, margins, indent, bullet, bullet size and bullet font held to
    // what the file can say.
    [[nodiscard]] static model::Ref<model::ParagraphProps>
    paragraphProps(const model::Ref<model::ParagraphProps>& props);
    // A percentage held to 0..13200000 (and any amount beside it dropped), else
    // an amount held to 0..158400.
    [[nodiscard]] static model::TextSpacing spacing(const model::TextSpacing& spacing);
    // Pictures and empty characters become "•", numbers get a written scheme
    // and a start in 1..32767.
    [[nodiscard]] static std::optional<model::Bullet> bullet(const model::Bullet& bullet);
    // Autofit results kept only for shrinking, columns in 1..16, column
    // spacing and insets held to what the reader takes back unchanged.
    [[nodiscard]] static model::Ref<model::BodyProps> bodyProps(const model::Ref<model::BodyProps>& props);
    // The default level folded into at most nine levels, each quantised with
    // fields and links removed; trailing empty levels dropped.
    [[nodiscard]] static model::Ref<model::TextLevels> levels(const model::Ref<model::TextLevels>& levels);
    // Empty east-asian and complex-script typefaces dropped.
    [[nodiscard]] static model::ThemeFontSpec fontSpec(const model::ThemeFontSpec& spec);
    // a's fields that differ from b's, every other field unset; a run
    // difference carries no link, field or extras. a itself when that is all of a.
    [[nodiscard]] static model::Ref<model::RunProps> runDelta(const model::Ref<model::RunProps>& a,
                                                              const model::RunProps& b);
    [[nodiscard]] static model::Ref<model::ParagraphProps> paragraphDelta(const model::Ref<model::ParagraphProps>& a,
                                                                          const model::ParagraphProps& b);
};

} // namespace pellavo::formats
