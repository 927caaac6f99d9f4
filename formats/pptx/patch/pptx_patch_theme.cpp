// A theme edited in its own part: one colour slot or one typeface at a time,
// leaving the format scheme and extensions as they were read.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "model/style/color.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"

#include <array>
#include <tuple>

namespace pellavo::formats {

namespace {


// Picks out the six colour forms of DrawingML. patchTheme removes by this test, so a child of a
// slot that is not a colour stays where it is.
bool themeIsColorElement(const XElement& element)
{
    if (element.namespaceUri() != PptxNamespaces::a)
        return false;
    const QStringView name = element.localName();
    return name == u"srgbClr" || name == u"schemeClr" || name == u"sysClr" || name == u"prstClr"
        || name == u"scrgbClr" || name == u"hslClr";
}

QString themeHex(int32_t argb)
{
    // The cast to unsigned keeps a set alpha byte from making the number negative, and the mask
    // then drops the alpha. 0xFF00A0FF gives "00A0FF", padded to six digits.
    return QStringLiteral("%1").arg(uint32_t(argb) & 0xFFFFFFU, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void PptxPatcher::patchTheme(const model::DeckTheme& before, const model::DeckTheme& after,
                             const std::vector<model::Facet>& facets)
{
    const QString& id = after.id();
    // requireElement and refuse leave by exception, so `root` and `part` can be used below without
    // another test.
    XElement* root = requireElement(id);
    const std::optional<QString> part = partOf(id);
    if (!part)
        refuse(id, QStringLiteral("part"));
    PptxNames& names = namesFor(*part);
    XElement* elements = aChild(root, u"themeElements");
    for (const model::Facet facet : facets) {
        switch (facet) {
        case model::Facet::appearance: {
            // Backgrounds and the corner radius have no place in a theme part.
            const model::DeckTheme recoloured(before.id(), before.name(), after.colors(), before.headingFont(),
                                              before.bodyFont(), before.typeScale(), before.backgrounds(),
                                              before.radius());
            // The old theme with just the new colours put in must equal the new one on this facet.
            // If it does not, something other than the colours changed and the facet is refused.
            if (!recoloured.facetEquals(facet, after))
                refuse(id, model::facetName(facet));
            const model::ThemeColors& o = before.colorsOrOffice();
            const model::ThemeColors& n = after.colorsOrOffice();
            if (o == n)
                break;
            XElement* scheme = aChild(elements, u"clrScheme");
            if (!scheme)
                refuse(id, QStringLiteral("clrScheme"));
            // Slot order is the scheme's schema order.
            for (int i = 0; i < model::kThemeSlotCount; ++i) {
                // An unchanged slot keeps the form it was read in, such as a system colour.
                const auto slotOf = model::ThemeSlot(i);
                if (o[slotOf] == n[slotOf])
                    continue;
                const QString name = PptxColorNames::slotNames(slotOf);
                XElement* slot = aChild(scheme, name);
                if (!slot) {
                    XElementPtr made = names.a(name);
                    slot = made.get();
                    scheme->insertOrdered(std::move(made), PptxOrder::clrScheme());
                }
                (void)slot->removeWhere(themeIsColorElement);
                // The old colour is removed first, so that the slot ends up with one. The new
                // value goes in as srgbClr whatever form stood there before.
                slot->append(names.a(u"srgbClr", {{QStringLiteral("val"), themeHex(n[slotOf])}}));
            }
            break;
        }
        case model::Facet::text: {
            // The type scale belongs to the same facet as the fonts but is not written here, so a
            // change to it refuses the facet before any font is touched.
            if (before.typeScale() != after.typeScale())
                refuse(id, model::facetName(facet));
            XElement* scheme = aChild(elements, u"fontScheme");
            // The entries point at the optional specs of both themes, so they must not outlive
            // `before` and `after`.
            const std::array<std::tuple<const char16_t*, const std::optional<model::ThemeFontSpec>*,
                                        const std::optional<model::ThemeFontSpec>*>,
                             2>
                fonts{{{u"majorFont", &before.headingFont(), &after.headingFont()},
                       {u"minorFont", &before.bodyFont(), &after.bodyFont()}}};
            for (const auto& [elementName, o, n] : fonts) {
                if (*o == *n)
                    continue;
                XElement* font = aChild(scheme, elementName);
                if (!font)
                    refuse(id, QStringLiteral("fontScheme"));
                // A missing spec is treated as one with no faces. A font that goes from set to
                // none therefore clears each face it had, through the same comparison as any other
                // change.
                const model::ThemeFontSpec empty;
                const model::ThemeFontSpec& was = o->has_value() ? **o : empty;
                const model::ThemeFontSpec& is = n->has_value() ? **n : empty;
                const std::array<std::tuple<const char16_t*, std::optional<QString>, std::optional<QString>>, 3>
                    faces{{{u"latin", was.latin, is.latin},
                           {u"ea", was.eastAsian, is.eastAsian},
                           {u"cs", was.complexScript, is.complexScript}}};
                // The faces are compared one by one, so a new Latin face leaves ea, cs and the
                // per-script a:font entries as they were.
                for (const auto& [faceName, oldFace, newFace] : faces) {
                    if (oldFace == newFace)
                        continue;
                    XElement* face = aChild(font, faceName);
                    if (!face) {
                        XElementPtr made = names.a(faceName);
                        face = made.get();
                        font->insertOrdered(std::move(made), PptxOrder::themeFont());
                    }
                    // A face that was taken away is left with an empty typeface and not removed,
                    // since the schema requires latin, ea and cs in both theme fonts.
                    face->putAttr(u"typeface", newFace.value_or(QString()));
                }
            }
            break;
        }
        case model::Facet::naming:
            root->putAttr(u"name", after.name());
            break;
        default:
            // Facets are applied in the order given, so this refusal can come after earlier ones
            // have already changed the tree.
            refuse(id, model::facetName(facet));
        }
    }
}

} // namespace pellavo::formats
