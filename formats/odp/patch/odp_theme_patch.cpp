/*
 * Writes a deck theme into the loext:theme elements of master pages and moves colours that follow
 * the theme when its palette changes. addThemeElements creates the elements, and only when none of
 * the given pages has one; writeThemeElements updates those that exist and returns whether it met
 * one. Both name the slots through slotName, which is how entries created by the one are found
 * again by the other. recolour works apart from them: it looks for complex colour elements under
 * the given roots and needs the old palette as well as the new, since the old one decides which
 * values still follow the theme.
 */
#include "formats/odp/patch/odp_theme_patch.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/xml/xml_tree.h"
#include "model/style/color.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"

#include <cstdlib>

namespace pellavo::formats {

namespace {

XElement* themeOfPage(const XElement& page)
{
    return page.element(kOdfLoextNs, u"theme");
}

QString themeDisplayName(const model::DeckTheme& theme)
{
    // An unnamed theme still gets a non-empty name when its element is created.
    return theme.name().isEmpty() ? QStringLiteral("Pellavo") : theme.name();
}

// The attribute carrying the resolved value of a complex colour element.
QStringView themeResolvedAttribute(QStringView complexName, QString& namespaceUri)
{
    if (complexName == u"fill-complex-color") {
        namespaceUri = kOdfDrawNs;
        return u"fill-color";
    }
    if (complexName == u"stroke-complex-color") {
        namespaceUri = kOdfSvgNs;
        return u"stroke-color";
    }
    if (complexName == u"char-complex-color") {
        namespaceUri = kOdfFoNs;
        return u"color";
    }
    // An empty view makes recolour skip the element; namespaceUri is then left as it was.
    return {};
}

} // namespace

QString OdpThemePatch::slotName(int slot)
{
    const auto s = model::ThemeSlot(slot);
    // This one slot takes its file spelling from here, the others from the model. Changing a
    // spelling would stop writeThemeElements from matching entries already in a package.
    return s == model::ThemeSlot::followedHyperlink ? QStringLiteral("followed-hyperlink") : model::themeSlotName(s);
}

void OdpThemePatch::addThemeElements(const model::DeckTheme& theme, const std::vector<XElement*>& masterPages,
                                     OdfNames& names)
{
    if (masterPages.empty())
        return;
    // A theme on a single page stops the whole call before anything is inserted, so no page can
    // end up with two.
    for (const XElement* page : masterPages)
        if (themeOfPage(*page))
            return;
    const QString name = themeDisplayName(theme);
    const model::ThemeColors& colors = theme.colorsOrOffice();
    for (XElement* page : masterPages) {
        // Built afresh for each page, because the nodes are moved into that page's tree and cannot
        // be shared.
        std::vector<XNodePtr> entries;
        for (int i = 0; i < model::kThemeSlotCount; ++i)
            entries.push_back(names.element(kOdfLoextNs, u"color",
                                            {{names.loextName(u"name"), slotName(i)},
                                             {names.loextName(u"color-value"),
                                              OdfUnits::hexColor(uint32_t(colors.rgbOf(model::ThemeSlot(i))))}}));
        page->insert(0, names.element(kOdfLoextNs, u"theme", {{names.loextName(u"name"), name}},
                                      {names.element(kOdfLoextNs, u"theme-colors", {{names.loextName(u"name"), name}},
                                                     std::move(entries))}));
    }
}

bool OdpThemePatch::writeThemeElements(const model::DeckTheme& theme, bool nameChanged,
                                       const std::vector<XElement*>& masterPages)
{
    bool found = false;
    const model::ThemeColors& colors = theme.colorsOrOffice();
    for (XElement* page : masterPages) {
        XElement* element = themeOfPage(*page);
        if (!element)
            continue;
        found = true;
        if (nameChanged)
            element->setAttribute(kOdfLoextNs, u"name", theme.name(), u"loext");
        const XElement* list = element->element(kOdfLoextNs, u"theme-colors");
        // A theme without a colour list still counts as found and keeps its new name, but gets no
        // colours.
        if (!list)
            continue;
        for (XElement* color : list->elements(kOdfLoextNs, u"color")) {
            const std::optional<QString> name = color->odfAttr(kOdfLoextNs, u"name");
            // An entry without a name ends the loop at once, and one whose name matches no slot
            // keeps its value.
            for (int i = 0; name && i < model::kThemeSlotCount; ++i)
                if (*name == slotName(i))
                    color->setAttribute(kOdfLoextNs, u"color-value",
                                        OdfUnits::hexColor(uint32_t(colors.rgbOf(model::ThemeSlot(i)))), u"loext");
        }
    }
    return found;
}

void OdpThemePatch::recolour(const model::ThemeColors& before, const model::ThemeColors& after,
                             const std::vector<XElement*>& roots)
{
    for (XElement* root : roots) {
        if (!root)
            continue;
        for (XElement* complex : root->descendants()) {
            if (complex->namespaceUri() != kOdfLoextNs)
                continue;
            QString namespaceUri;
            const QStringView attribute = themeResolvedAttribute(complex->localName(), namespaceUri);
            // The complex colour is a child of the properties element, so the resolved value to
            // change sits on its parent.
            XElement* parent = complex->parent() ? complex->parent()->tryAs<XElement>() : nullptr;
            if (attribute.isEmpty() || !parent)
                continue;
            const model::Ref<model::ThemeColor> theme = OdfStyleSheet::complexColor(complex);
            if (!theme)
                continue;
            const model::ThemeSlot slot = model::defaultSlot(theme->role);
            // Old and new values come from the same slot and adjustments, so they differ only by
            // the palette. The mask keeps the 24 colour bits for the channel comparison below.
            const auto settled = [&](const model::ThemeColors& colors) {
                return model::ColorMath::apply(model::FixedColor::make(colors.rgbOf(slot), 1.0), theme->adjustments)->rgb
                    & 0xFFFFFF;
            };
            const std::optional<QString> value = parent->odfAttr(namespaceUri, attribute);
            // Only the seven-character "#rrggbb" form can be compared by channel; anything else,
            // such as a keyword, stays as written.
            if (!value || value->size() != 7 || !value->startsWith(u'#'))
                continue;
            bool ok = false;
            const int current = QStringView(*value).mid(1).toInt(&ok, 16);
            if (!ok)
                continue;
            const int old = settled(before);
            // With an old value of #4472c4, a current #4070c0 differs by 4, 2 and 4 and is
            // recomputed, while #5172c4 differs by 13 in red and is kept.
            const auto near = [&](int shift) {
                return std::abs(((old >> shift) & 0xFF) - ((current >> shift) & 0xFF)) <= kRecolourTolerance;
            };
            if (!near(16) || !near(8) || !near(0))
                continue;
            const QString prefix = namespaceUri == kOdfDrawNs ? QStringLiteral("draw")
                : namespaceUri == kOdfSvgNs                   ? QStringLiteral("svg")
                                                              : QStringLiteral("fo");
            parent->setAttribute(namespaceUri, attribute, OdfUnits::hexColor(uint32_t(settled(after))), prefix);
        }
    }
}

} // namespace pellavo::formats
