// Theme colours and fonts, master backgrounds and master text styles.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/patch/odp_document_patch.h"
#include "formats/odp/patch/odp_theme_patch.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_part.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"

namespace pellavo::formats {

namespace {

XElement* themeMasterStyles(const OdpAnchors& anchors)
{
    XElement* root = anchors.styles ? anchors.styles->root() : nullptr;
    return root ? root->element(kOdfOfficeNs, u"master-styles") : nullptr;
}

bool themeSameFills(const std::vector<model::Ref<model::Fill>>& a, const std::vector<model::Ref<model::Fill>>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x == y || (x && y && *x == *y); });
}

const XElement* styleNamed(const XElement& parent, const QString& namespaceUri, QStringView local, const QString& name)
{
    for (const XElement* e : parent.elements(namespaceUri, local))
        if (e->odfAttr(kOdfStyleNs, u"name") == name)
            return e;
    return nullptr;
}

} // namespace

void OdpPatcher::patchTheme(const model::DeckTheme& before, const model::DeckTheme& after,
                            const model::FacetSet& facets)
{
    for (const model::Facet facet : facets.toList())
        if (facet != model::Facet::appearance && facet != model::Facet::naming && facet != model::Facet::text)
            unsupported(after.id(), model::facetName(facet));
    if (before.radius() != after.radius() || !themeSameFills(before.backgrounds(), after.backgrounds()))
        unsupported(after.id(), model::facetName(model::Facet::appearance));
    if (!m_anchors->styles)
        unsupported(after.id(), QStringLiteral("styles.xml"));
    XElement* stylesRoot = m_anchors->styles->root();
    XElement* contentRoot = m_anchors->content->root();
    if (facets.contains(model::Facet::text)) {
        size_t themes = 0;
        for ([[maybe_unused]] const auto& theme : m_edited.whereType(model::EntityFilter(model::EntityKind::deckTheme)))
            ++themes;
        if (!(before.typeScale() == after.typeScale()) || themes != 1 || !writeThemeFonts(after, before))
            unsupported(after.id(), model::facetName(model::Facet::text));
    }
    const bool colorsChanged = !(before.colors() == after.colors());
    const bool nameChanged = before.name() != after.name();
    if (colorsChanged || nameChanged)
        addThemeElements(after, *stylesRoot);
    // The master pages of the theme's masters and of their layouts.
    std::vector<XElement*> pages;
    if (const XElement* masterStyles = themeMasterStyles(*m_anchors)) {
        for (const model::Ref<model::Master>& master : m_edited.masters()) {
            if (master->themeId() != after.id())
                continue;
            std::set<QString> names;
            if (const QString* name = m_anchors->masterPageNames.find(master->id()))
                names.insert(*name);
            for (const model::Ref<model::Layout>& layout : m_edited.layoutsOf(*master))
                if (const QString* name = m_anchors->masterPageNames.find(layout->id()))
                    names.insert(*name);
            for (XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page"))
                if (names.count(page->odfAttr(kOdfStyleNs, u"name").value_or(QString())))
                    pages.push_back(page);
        }
    }
    const bool found = OdpThemePatch::writeThemeElements(after, nameChanged, pages);
    if (!found && (colorsChanged || nameChanged))
        unsupported(after.id(), model::facetName(model::Facet::appearance));
    if (colorsChanged)
        OdpThemePatch::recolour(before.colorsOrOffice(), after.colorsOrOffice(), {contentRoot, stylesRoot});
}

void OdpPatcher::addThemeElements(const model::DeckTheme& theme, XElement& stylesRoot)
{
    const XElement* masterStyles = stylesRoot.element(kOdfOfficeNs, u"master-styles");
    if (!masterStyles)
        return;
    std::vector<XElement*> pages;
    for (const model::Ref<model::Master>& master : m_edited.masters()) {
        if (master->themeId() != theme.id())
            continue;
        std::set<QString> names;
        if (const QString* name = m_anchors->masterPageNames.find(master->id()))
            names.insert(*name);
        for (const model::Ref<model::Layout>& layout : m_edited.layoutsOf(*master))
            if (const QString* name = m_anchors->masterPageNames.find(layout->id()))
                names.insert(*name);
        for (XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page"))
            if (names.count(page->odfAttr(kOdfStyleNs, u"name").value_or(QString())))
                pages.push_back(page);
    }
    OdpThemePatch::addThemeElements(theme, pages, *m_sn);
}

void OdpPatcher::patchMaster(const model::Master& before, const model::Master& after, const model::FacetSet& facets)
{
    for (const model::Facet facet : facets.toList()) {
        switch (facet) {
        case model::Facet::appearance: {
            if (!(before.colorMap() == after.colorMap()))
                unsupported(after.id(), model::facetName(facet));
            useColorsOf(&after);
            XElement* page = findElement(after.id());
            if (!page || !m_stylesPool)
                unsupported(after.id(), QStringLiteral("anchor"));
            patchPageFill(*page, after.background(), *m_stylesPool, *m_sn, *m_stylesWriter);
            for (const model::Ref<model::Layout>& layout : m_edited.layoutsOf(after))
                if (!layout->background())
                    if (XElement* layoutPage = findElement(layout->id()))
                        patchPageFill(*layoutPage, after.background(), *m_stylesPool, *m_sn, *m_stylesWriter);
            break;
        }
        case model::Facet::text:
            patchMasterTextStyles(before, after);
            break;
        case model::Facet::naming: {
            XElement* page = findElement(after.id());
            if (!page)
                unsupported(after.id(), QStringLiteral("anchor"));
            page->setAttribute(kOdfStyleNs, u"display-name", after.name(), m_sn->prefixFor(kOdfStyleNs));
            break;
        }
        case model::Facet::children:
            if (before.layoutIds() != after.layoutIds())
                unsupported(after.id(), model::facetName(facet));
            break;
        default:
            unsupported(after.id(), model::facetName(facet));
        }
    }
}

void OdpPatcher::patchMasterTextStyles(const model::Master& before, const model::Master& after)
{
    // The presentation styles of a master's text are not rewritten in place:
    // the save writes the package anew.
    (void)before;
    unsupported(after.id(), model::facetName(model::Facet::text));
}

void OdpPatcher::replaceStyleProperties(XElement& style, StyleSpec& spec)
{
    static const XName order[] = {{kOdfStyleNs, QStringLiteral("drawing-page-properties")},
                                  {kOdfStyleNs, QStringLiteral("graphic-properties")},
                                  {kOdfStyleNs, QStringLiteral("paragraph-properties")},
                                  {kOdfStyleNs, QStringLiteral("text-properties")}};
    std::vector<XElementPtr> fresh;
    for (StyleGroup& group : spec.groups) {
        if (group.isEmpty())
            continue;
        std::vector<XNodePtr> children;
        for (XElementPtr& child : group.children)
            children.push_back(child->parent() ? XNodePtr(child->copy()) : XNodePtr(std::move(child)));
        fresh.push_back(makeNode<XElement>(group.qualifiedName, kOdfStyleNs, group.attributes, std::move(children)));
    }
    style.replaceChildren(
        [](const XElement& e) {
            if (e.namespaceUri() != kOdfStyleNs)
                return false;
            const QStringView local = e.localName();
            return local == u"drawing-page-properties" || local == u"graphic-properties"
                || local == u"paragraph-properties" || local == u"text-properties";
        },
        std::move(fresh), order);
}

bool OdpPatcher::writeThemeFonts(const model::DeckTheme& after, const model::DeckTheme& before)
{
    XmlPart* meta = m_anchors->meta ? &const_cast<XmlPart&>(*m_anchors->meta) : nullptr;
    std::vector<XElement*> roots{m_anchors->content->root()};
    QStringList masterNames;
    if (m_anchors->styles) {
        roots.push_back(m_anchors->styles->root());
        if (const XElement* masterStyles = themeMasterStyles(*m_anchors))
            for (const XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page"))
                masterNames << OdpReader::masterDisplayName(*page);
    }
    const model::ThemeFontSpec none;
    return OdpDocumentPatch::themeFonts(after.headingFont().value_or(none), after.bodyFont().value_or(none),
                                        before.headingFont().value_or(none), before.bodyFont().value_or(none), meta,
                                        roots, masterNames);
}

} // namespace pellavo::formats
