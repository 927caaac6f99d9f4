// Theme colours and fonts, master backgrounds and master text styles.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/write/odp_style_writer.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "formats/odp/patch/odp_document_patch.h"
#include "formats/odp/patch/odp_theme_patch.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_part.h"
#include "model/document/document_root.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"

namespace pellavo::formats {

namespace {

// Carries edits of a deck theme or a master over into the existing ODF styles and content trees,
// changing elements in place. patchTheme handles theme fonts, name and colours, and patchMaster
// handles background, text styles and display name. Both compare a before and an after model and
// hand what they cannot express to unsupported(). Pages are located through the names in
// m_anchors, and text styles through names built from the page name, such as its "-title" and
// "-outline1" styles. Text edits read a style into a StyleSpec, apply the difference to it, and
// put the result back through replaceStyleProperties.
XElement* themeMasterStyles(const OdpAnchors& anchors)
{
    XElement* root = anchors.styles ? anchors.styles->root() : nullptr;
    return root ? root->element(kOdfOfficeNs, u"master-styles") : nullptr;
}

// Order matters: fills are compared position by position. Two entries match when they are the same
// object, which covers two nulls, or when both exist and hold equal values; a null against a fill
// is a difference.
bool themeSameFills(const std::vector<model::Ref<model::Fill>>& a, const std::vector<model::Ref<model::Fill>>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x == y || (x && y && *x == *y); });
}

// The master pages of the theme's masters and of their layouts, masters in
// order, pages in document order.
std::vector<XElement*> themePagesOf(const OdpAnchors& anchors, const model::Presentation& document,
                                    const QString& themeId)
{
    std::vector<XElement*> pages;
    const XElement* masterStyles = themeMasterStyles(anchors);
    if (!masterStyles)
        return pages;
    for (const model::Ref<model::Master>& master : document.masters()) {
        if (master->themeId() != themeId)
            continue;
        // The set is rebuilt for each master, so the result is grouped by master first. A layout
        // without an entry in masterPageNames adds no name and therefore contributes no page.
        std::set<QString> names;
        if (const QString* name = anchors.masterPageNames.find(master->id()))
            names.insert(*name);
        for (const model::Ref<model::Layout>& layout : document.layoutsOf(*master))
            if (const QString* name = anchors.masterPageNames.find(layout->id()))
                names.insert(*name);
        for (XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page"))
            if (names.count(page->odfAttr(kOdfStyleNs, u"name").value_or(QString())))
                pages.push_back(page);
    }
    return pages;
}

// The source's paragraph values where a and b differ (alignment, spacing,
// right margin, direction); nothing where they agree.
model::ParagraphProps themeChangedParagraph(const model::ParagraphProps& source, const model::ParagraphProps& a,
                                            const model::ParagraphProps& b)
{
    // Starts with nothing set, so a field left unset means "not changed between a and b". A
    // changed field can also end up unset, when the source itself has no value for it.
    model::ParagraphProps out;
    if (a.alignment != b.alignment)
        out.alignment = source.alignment;
    if (a.spaceBefore != b.spaceBefore)
        out.spaceBefore = source.spaceBefore;
    if (a.spaceAfter != b.spaceAfter)
        out.spaceAfter = source.spaceAfter;
    if (a.lineSpacing != b.lineSpacing)
        out.lineSpacing = source.lineSpacing;
    if (a.marginRight != b.marginRight)
        out.marginRight = source.marginRight;
    if (a.rtl != b.rtl)
        out.rtl = source.rtl;
    return out;
}

// The source's character values where a and b differ; links, fields and
// extras are not styles.
model::RunProps themeChangedRun(const model::RunProps& source, const model::RunProps& a, const model::RunProps& b)
{
    model::RunProps out;
    // Compares with == alone, so a value that is set on one side and unset on the other counts as
    // a change. Example: a.size 28, b.size 32 and source.size 24 give out.size 24.
    const auto take = [](auto& field, const auto& from, const auto& x, const auto& y) {
        if (!(x == y))
            field = from;
    };
    take(out.latinFont, source.latinFont, a.latinFont, b.latinFont);
    take(out.eastAsianFont, source.eastAsianFont, a.eastAsianFont, b.eastAsianFont);
    take(out.complexFont, source.complexFont, a.complexFont, b.complexFont);
    take(out.size, source.size, a.size, b.size);
    take(out.bold, source.bold, a.bold, b.bold);
    take(out.italic, source.italic, a.italic, b.italic);
    take(out.underline, source.underline, a.underline, b.underline);
    take(out.strike, source.strike, a.strike, b.strike);
    // Colour is held by reference, so equal objects at different addresses must be compared by
    // content; take() would only see the references.
    if (!(a.color == b.color || (a.color && b.color && *a.color == *b.color)))
        out.color = source.color;
    take(out.baseline, source.baseline, a.baseline, b.baseline);
    take(out.lang, source.lang, a.lang, b.lang);
    take(out.kerning, source.kerning, a.kerning, b.kerning);
    take(out.letterSpacing, source.letterSpacing, a.letterSpacing, b.letterSpacing);
    take(out.caps, source.caps, a.caps, b.caps);
    return out;
}

// A level style completed with what every text of the document has anyway:
// the document's default text level and a plain paragraph with the format's
// character defaults.
model::TextLevelStyle themeCompletedLevel(const model::Presentation& document,
                                          const model::Ref<model::TextLevelStyle>& level, int index)
{
    // Three layers are stacked, the nearest one winning: the given level, then the document's
    // default level at this index, then a plain paragraph with the format's run defaults. Without
    // a document root the middle layer drops out and the ODF defaults serve as the last one.
    const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const model::Ref<model::FormatDefaults> format = root ? root->formatDefaults() : model::FormatDefaults::odf();
    model::Ref<model::TextLevelStyle> defaults = model::makeRef<model::TextLevelStyle>(
        model::TextLevelStyle{model::ParagraphProps::plain(), format->run});
    if (root)
        defaults = model::TextLevelStyle::inherit(root->defaults().levels->styleAt(index), *defaults);
    return *model::TextLevelStyle::inherit(level, *defaults);
}

} // namespace

// The checks on facets, radius, backgrounds and the styles part come before the first write. Fonts
// follow, then the theme elements, and colours in the trees are replaced last.
void OdpPatcher::patchTheme(const model::DeckTheme& before, const model::DeckTheme& after,
                            const model::FacetSet& facets)
{
    for (const model::Facet facet : facets.toList())
        if (facet != model::Facet::appearance && facet != model::Facet::naming && facet != model::Facet::text)
            unsupported(after.id(), model::facetName(facet));
    // Checked whatever facets were passed, because neither corner radius nor background fills are
    // written by this method.
    if (before.radius() != after.radius() || !themeSameFills(before.backgrounds(), after.backgrounds()))
        unsupported(after.id(), model::facetName(model::Facet::appearance));
    // The next statements dereference the styles part, so this method depends on unsupported() not
    // returning here.
    if (!m_anchors->styles)
        unsupported(after.id(), QStringLiteral("styles.xml"));
    XElement* stylesRoot = m_anchors->styles->root();
    XElement* contentRoot = m_anchors->content->root();
    if (facets.contains(model::Facet::text)) {
        // The fonts are written across the whole content and styles trees, not per theme, so the
        // edit is accepted only when the document has exactly one theme.
        size_t themes = 0;
        for ([[maybe_unused]] const auto& theme : m_edited.whereType(model::EntityFilter(model::EntityKind::deckTheme)))
            ++themes;
        // The order of the conditions matters: writeThemeFonts changes the trees and runs only
        // after the type scale and the theme count have passed. Its false result is reported like
        // the other two.
        if (!(before.typeScale() == after.typeScale()) || themes != 1 || !writeThemeFonts(after, before))
            unsupported(after.id(), model::facetName(model::Facet::text));
    }
    const bool colorsChanged = !(before.colors() == after.colors());
    const bool nameChanged = before.name() != after.name();
    // Must precede writeThemeElements, which works on the same pages and reports whether it found
    // elements to write to.
    if (colorsChanged || nameChanged)
        addThemeElements(after, *stylesRoot);
    const bool found =
        OdpThemePatch::writeThemeElements(after, nameChanged, themePagesOf(*m_anchors, m_edited, after.id()));
    // Not finding an element matters only if colours or the name changed; an edit of fonts alone
    // passes without one.
    if (!found && (colorsChanged || nameChanged))
        unsupported(after.id(), model::facetName(model::Facet::appearance));
    // Works on both complete trees rather than on the theme's pages, since colours also occur in
    // styles and content outside the master pages.
    if (colorsChanged)
        OdpThemePatch::recolour(before.colorsOrOffice(), after.colorsOrOffice(), {contentRoot, stylesRoot});
}

// The pages are found through the anchors, which hold the same styles tree.
void OdpPatcher::addThemeElements(const model::DeckTheme& theme, XElement& /*stylesRoot*/)
{
    OdpThemePatch::addThemeElements(theme, themePagesOf(*m_anchors, m_edited, theme.id()), *m_sn);
}

// Handles the facets one at a time in list order. Each case either writes its change or calls
// unsupported(), so no facet is dropped silently.
void OdpPatcher::patchMaster(const model::Master& before, const model::Master& after, const model::FacetSet& facets)
{
    for (const model::Facet facet : facets.toList()) {
        switch (facet) {
        case model::Facet::appearance: {
            if (!(before.colorMap() == after.colorMap()))
                unsupported(after.id(), model::facetName(facet));
            // Selects this master as the source of colours before any fill is written.
            // patchMasterTextStyles does the same for itself, because a text edit can arrive
            // without the appearance facet.
            useColorsOf(&after);
            XElement* page = findElement(after.id());
            if (!page || !m_stylesPool)
                unsupported(after.id(), QStringLiteral("anchor"));
            patchPageFill(*page, after.background(), *m_stylesPool, *m_sn, *m_stylesWriter);
            // Each layout has a master page of its own in the file, so the master's background has
            // to be repeated on the page of every layout that defines none. Layouts with their own
            // background keep it, and layouts without a page element are skipped.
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
            // Changes the display name and leaves style:name alone. The anchors match pages by
            // style:name, and the text style names are built from it, so altering it would break
            // those lookups.
            page->setAttribute(kOdfStyleNs, u"display-name", after.name(), m_sn->prefixFor(kOdfStyleNs));
            break;
        }
        case model::Facet::children:
            // Compares the id lists including their order: adding, removing or reordering layouts
            // is not written here.
            if (before.layoutIds() != after.layoutIds())
                unsupported(after.id(), model::facetName(facet));
            break;
        default:
            unsupported(after.id(), model::facetName(facet));
        }
    }
}

// Compares the text levels by role and rewrites just the presentation styles whose level differs.
// Title, subtitle and notes use one level each, while body text is spread over nine outline styles
// that inherit from one another and need extra care.
void OdpPatcher::patchMasterTextStyles(const model::Master& before, const model::Master& after)
{
    const QString* pageName = m_anchors->masterPageNames.find(after.id());
    if (!pageName)
        unsupported(after.id(), QStringLiteral("masterPage"));
    useColorsOf(&after);
    // Uses the writer of the styles scope when there is one and falls back to the general style
    // writer otherwise.
    OdpStyleWriter& writer = m_stylesScope ? *m_stylesScope->styles : *m_styleWriter;
    const OdfStyleSheet& sheet = *m_anchors->sheet;
    const auto styleElement = [&](const QString& name) -> XElement* {
        const OdfStyle* style = sheet.style(u"presentation", name);
        if (!style)
            unsupported(after.id(), QStringLiteral("classStyle"));
        // The sheet exposes its elements as const, but they belong to the tree being patched, so
        // the cast is what allows editing in place.
        return const_cast<XElement*>(style->element);
    };
    // Resolves a level together with the role's default level. No levels at all give the empty
    // style, and an index past the end gives the default level alone: with five levels stored, i =
    // 7 yields defaultLevel.
    const auto levelOf = [](const model::Ref<model::TextLevels>& levels, size_t i) -> model::Ref<model::TextLevelStyle> {
        if (!levels)
            return model::TextLevelStyle::empty();
        if (i < levels->levels.size())
            return model::TextLevelStyle::inherit(levels->levels[i], *levels->defaultLevel);
        return levels->defaultLevel;
    };
    // Both sides must be non-null, which levelOf provides for missing levels by returning the
    // empty style.
    const auto differ = [](const model::Ref<model::TextLevelStyle>& a, const model::Ref<model::TextLevelStyle>& b) {
        return a != b && !(*a->paragraph == *b->paragraph && *a->run == *b->run);
    };
    // Converts model margins to those of a style whose list level already reserves label room.
    // With space 100, width 300, left margin 400 and indent -300, the indent passed on is -300 +
    // 300 = 0 and the margin is 400 - 400 = 0, because the list style supplies both. Unset values
    // stay unset.
    const auto write = [&](XElement& style, const model::TextLevelStyle& old, const model::TextLevelStyle& now,
                           int64_t space, int64_t width) {
        // Starting from the element's present properties keeps those that the edit does not touch.
        StyleSpec spec = StyleSpec::fromElement(style);
        const model::ParagraphProps& p0 = *old.paragraph;
        const model::ParagraphProps& p1 = *now.paragraph;
        const bool margins = p0.marginLeft != p1.marginLeft || p0.indent != p1.indent;
        writer.paragraphProperties(spec, p0, p1, std::nullopt,
                                   p1.indent ? std::optional<int64_t>(*p1.indent + width) : std::nullopt,
                                   p1.marginLeft ? std::optional<int64_t>(*p1.marginLeft - (space + width)) : std::nullopt,
                                   margins);
        writer.textProperties(spec, *old.run, *now.run);
        replaceStyleProperties(style, spec);
    };
    const std::pair<model::TextStyleRole, const char*> roles[] = {
        {model::TextStyleRole::title, "title"}, {model::TextStyleRole::subtitle, "subtitle"}, {model::TextStyleRole::notes, "notes"}};
    for (const auto& [role, suffix] : roles) {
        const auto old = levelOf(before.textStylesFor(role), 0);
        const auto now = levelOf(after.textStylesFor(role), 0);
        // The style is looked up only for a level that differs, so a missing style matters only
        // when it has to be written. These roles pass no label room.
        if (differ(old, now))
            write(*styleElement(*pageName + u'-' + QLatin1String(suffix)), *old, *now, 0, 0);
    }
    const model::Ref<model::TextLevels> oldBody = before.textStylesFor(model::TextStyleRole::body);
    const model::Ref<model::TextLevels> newBody = after.textStylesFor(model::TextStyleRole::body);
    // Leaves early when the body levels are equal by reference or by content, which also avoids
    // the list style search.
    if (oldBody == newBody || (oldBody && newBody && *oldBody == *newBody))
        return;
    // The label room of each outline level, from the outline list style.
    const XElement* listStyle = nullptr;
    // Climbs the parent chain from the first outline style until a style carries a list style in
    // its graphic properties, or the chain ends. That one list style describes the label room of
    // all levels.
    for (const OdfStyle* style = sheet.style(u"presentation", *pageName + QStringLiteral("-outline1"));
         style && !listStyle;) {
        if (const XElement* graphic = style->graphicProperties())
            listStyle = graphic->element(kOdfTextNs, u"list-style");
        style = style->parentName ? sheet.style(u"presentation", style->parentName) : nullptr;
    }
    // Levels count from 0 here and from 1 in text:level, so level 0 looks for "1". A missing entry
    // or an unreadable length counts as 0, which leaves the margins unadjusted.
    const auto labelRoom = [listStyle](int level) -> std::pair<int64_t, int64_t> {
        if (!listStyle)
            return {0, 0};
        for (const XNodePtr& node : listStyle->childNodes()) {
            const XElement* e = node->tryAs<XElement>();
            if (!e || e->odfAttr(kOdfTextNs, u"level") != QString::number(level + 1))
                continue;
            const XElement* properties = e->element(kOdfStyleNs, u"list-level-properties");
            return {OdfUnits::emu(odfView(odfAttrOf(properties, kOdfTextNs, u"space-before"))).value_or(0),
                    OdfUnits::emu(odfView(odfAttrOf(properties, kOdfTextNs, u"min-label-width"))).value_or(0)};
        }
        return {0, 0};
    };
    // Index i from 0 to 8 maps to the styles "-outline1" to "-outline9".
    for (int i = 0; i < 9; ++i) {
        const auto old = levelOf(oldBody, size_t(i));
        const auto now = levelOf(newBody, size_t(i));
        if (!differ(old, now))
            continue;
        XElement* style = styleElement(*pageName + QStringLiteral("-outline") + QString::number(i + 1));
        const model::ParagraphProps& p0 = *old->paragraph;
        const model::ParagraphProps& p1 = *now->paragraph;
        const auto sameColor = [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); };
        // Bullet changes are refused here because write() would otherwise change the level without
        // them being accounted for; colours are compared by content, like run colours.
        if (p0.bullet != p1.bullet || !sameColor(p0.bulletColor, p1.bulletColor) || p0.bulletSize != p1.bulletSize
            || p0.bulletFont != p1.bulletFont)
            unsupported(after.id(), model::facetName(model::Facet::text));
        // The next level's style inherits from this one: an unchanged next
        // level keeps what it showed by holding the changed values itself.
        const QString nextName = *pageName + QStringLiteral("-outline") + QString::number(i + 2);
        // The last level has no successor to protect, and a next level that changed as well is
        // written in its own pass. Pinning the direct successor is enough, since deeper levels
        // inherit through it.
        if (i < 8 && sheet.style(u"presentation", nextName)
            && !differ(levelOf(oldBody, size_t(i + 1)), levelOf(newBody, size_t(i + 1)))) {
            XElement* next = styleElement(nextName);
            // Completed with the document defaults, so that a value the next level never set
            // itself still has something concrete to be pinned to.
            const model::TextLevelStyle shown = themeCompletedLevel(m_edited, levelOf(newBody, size_t(i + 1)), i + 1);
            StyleSpec pinned = StyleSpec::fromElement(*next);
            const QString unchangedKey = pinned.canonicalKey();
            // The "old" side is what the next level would now inherit, the "new" side what it has
            // to show, both limited to the fields this level changed. Example: level 1 goes from
            // size 28 to 32 while level 2 shows 28; the writer receives 32 against 28, and level 2
            // gets its own 28.
            writer.paragraphProperties(pinned, themeChangedParagraph(*now->paragraph, p0, p1),
                                       themeChangedParagraph(*shown.paragraph, p0, p1));
            writer.textProperties(pinned, themeChangedRun(*now->run, *old->run, *now->run),
                                  themeChangedRun(*shown.run, *old->run, *now->run));
            // An unchanged key means nothing had to be pinned, so the element is left as it is.
            if (pinned.canonicalKey() != unchangedKey)
                replaceStyleProperties(*next, pinned);
        }
        const auto [space, width] = labelRoom(i);
        write(*style, *old, *now, space, width);
    }
}

// Swaps the property groups of a style for those in the spec and leaves its other children alone.
// Detached children are moved out of the spec, so callers must treat it as used up afterwards.
void OdpPatcher::replaceStyleProperties(XElement& style, StyleSpec& spec)
{
    // The sequence in which the property elements are to stand inside the style, handed to
    // replaceChildren along with the new elements.
    static const XName order[] = {{kOdfStyleNs, QStringLiteral("drawing-page-properties")},
                                  {kOdfStyleNs, QStringLiteral("graphic-properties")},
                                  {kOdfStyleNs, QStringLiteral("paragraph-properties")},
                                  {kOdfStyleNs, QStringLiteral("text-properties")}};
    std::vector<XElementPtr> fresh;
    for (StyleGroup& group : spec.groups) {
        // A group without content produces no element, so emptying a group removes it from the
        // style.
        if (group.isEmpty())
            continue;
        std::vector<XNodePtr> children;
        // A child that still has a parent belongs to a tree, often the very style being replaced,
        // and must be copied; a detached one can be handed over directly.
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

// Gathers what the font patch needs: the optional meta part, the content root, and the styles root
// with the display names of its master pages if there is a styles part. Note the parameter order,
// with the new theme first.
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
    // Stands in for a heading or body font that a theme does not define, so that a missing font is
    // compared as an empty spec on both sides.
    const model::ThemeFontSpec none;
    return OdpDocumentPatch::themeFonts(after.headingFont().value_or(none), after.bodyFont().value_or(none),
                                        before.headingFont().value_or(none), before.bodyFont().value_or(none), meta,
                                        roots, masterNames);
}

} // namespace pellavo::formats
