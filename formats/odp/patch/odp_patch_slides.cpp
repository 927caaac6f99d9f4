// Slide pages: names, layouts, footers, page styles, transitions, added and
// reordered pages.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/codec/field_dates.h"
#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_transitions.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/patch/odp_page_edits.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/timing/odp_timing.h"
#include "formats/timing/odp_timing_writer.h"
#include "formats/xml/xml_copies.h"
#include "formats/xml/xml_part.h"
#include "model/animation/animation_timeline.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/preserved_object.h"
#include "model/objects/slide_object.h"
#include "model/style/color_map.h"
#include "model/transition/deck_transition.h"

namespace pellavo::formats {

namespace {

// Looks in the presentation namespace first, then accepts any prefixed attribute with the same
// local name, so a value under another namespace binding is still found. Attributes without a
// prefix and namespace declarations never match.
std::optional<QString> slidesPresentationAttr(const XElement& element, QStringView localName)
{
    if (auto value = element.attribute(kOdfPresentationNs, localName))
        return value;
    for (const XAttribute& attribute : element.attributes())
        if (!attribute.isNamespaceDeclaration() && !attribute.prefix().isEmpty() && attribute.localName() == localName)
            return attribute.currentValue().toString();
    return std::nullopt;
}

// Tells the declarations from the other children of the presentation element. slidesDeclFor uses
// it to find where a new declaration belongs.
bool slidesIsDeclaration(const XElement& element)
{
    return element.namespaceUri() == kOdfPresentationNs
        && (element.localName() == u"footer-decl" || element.localName() == u"date-time-decl"
            || element.localName() == u"header-decl");
}

// The name of the declaration of that kind holding text: an equal one of
// the part, else a new one under a fresh name placed after the others.
std::optional<QString> slidesDeclFor(XElement& presentation, OdfNames& names, QStringView kind, const QString& text,
                                     const QString& prefix, const OdfNames::Attributes& extra = {})
{
    const std::vector<XElement*> existing = presentation.elements(kOdfPresentationNs, kind).toVector();
    for (const XElement* decl : existing) {
        if (decl->text() != text)
            continue;
        // Equal text is not enough for a date. A declaration that follows the day may hold the
        // same text now, yet readers would show another date later, so only a fixed one is reused.
        if (kind == u"date-time-decl" && slidesPresentationAttr(*decl, u"source") != u"fixed")
            continue;
        return slidesPresentationAttr(*decl, u"name");
    }
    // The names of all children in the presentation namespace are collected, not just those of
    // this kind, so a fresh name cannot clash with another kind of declaration.
    std::set<QString> taken;
    for (const XNodePtr& node : presentation.childNodes())
        if (const XElement* child = node->tryAs<XElement>(); child && child->namespaceUri() == kOdfPresentationNs)
            taken.insert(slidesPresentationAttr(*child, u"name").value_or(QString()));
    // Counting starts after the number of existing declarations and moves on past taken names.
    // With ftr1 and ftr3 present it starts at 3, finds ftr3 taken and settles on ftr4.
    qsizetype n = qsizetype(existing.size()) + 1;
    QString name = prefix + QString::number(n);
    while (taken.count(name))
        name = prefix + QString::number(++n);
    OdfNames::Attributes attributes{{names.presentationName(u"name"), name}};
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    XElementPtr decl = names.element(kOdfPresentationNs, kind, std::move(attributes), {makeNode<XText>(text)});
    // ODF wants declarations ahead of the pages, so the new one goes before the first element that
    // is not a declaration, or to the end when there is none. The index counts all child nodes,
    // including text.
    size_t at = presentation.childCount();
    for (size_t i = 0; i < presentation.childCount(); ++i)
        if (const XElement* child = presentation.childNodes()[i]->tryAs<XElement>(); child && !slidesIsDeclaration(*child)) {
            at = i;
            break;
        }
    presentation.insert(at, std::move(decl));
    return name;
}

// A declaration without a source attribute counts as following the day. Only the explicit value
// "fixed" rules that out.
bool slidesFollowsTheDay(const XElement& decl)
{
    return slidesPresentationAttr(decl, u"source").value_or(QStringLiteral("current-date")) != u"fixed";
}

// Whether the part declares a date that follows the day under that name.
bool slidesFollowsTheDay(const XElement& presentation, const QString& name)
{
    for (const XElement* decl : presentation.elements(kOdfPresentationNs, u"date-time-decl"))
        if (slidesPresentationAttr(*decl, u"name") == name)
            return slidesFollowsTheDay(*decl);
    return false;
}

// The declaration of a date that follows the day for a page that uses
// `used`: that one when it follows the day, else the part's first such, else
// a new one holding today's date, as the full writer writes it. Readers show
// the current date only through such a declaration.
QString slidesCurrentDateDecl(XElement& presentation, OdfNames& names, const std::optional<QString>& used)
{
    if (used && slidesFollowsTheDay(presentation, *used))
        return *used;
    for (const XElement* decl : presentation.elements(kOdfPresentationNs, u"date-time-decl"))
        if (const std::optional<QString> name = slidesPresentationAttr(*decl, u"name"); name && slidesFollowsTheDay(*decl))
            return *name;
    return *slidesDeclFor(presentation, names, u"date-time-decl", FieldDates::today(std::nullopt), QStringLiteral("dtd"),
                          {{names.presentationName(u"source"), QStringLiteral("current-date")}});
}

QString slidesFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Null when the root, the body or the presentation element is missing, so callers have to test the
// result.
XElement* slidesPresentationElement(const XmlPart& content)
{
    XElement* body = content.root() ? content.root()->element(kOdfOfficeNs, u"body") : nullptr;
    return body ? body->element(kOdfOfficeNs, u"presentation") : nullptr;
}

} // namespace

// Applies the changed facets one by one to the existing page element. The new slide's colours are
// set up first, because the fill is written through callbacks that read them. A change of children
// is only noted in moved here, and a facet without a case is refused, not dropped.
void OdpPatcher::patchSlide(const model::EntityDiff& diff, std::vector<QString>& moved)
{
    const auto& before = diff.before->as<model::Slide>();
    const auto& after = diff.after->as<model::Slide>();
    XElement& page = *elementOf(diff.id);
    useColorsOf(&after);
    OdfNames& names = *m_cn;
    for (const model::Facet facet : diff.facets.toList()) {
        switch (facet) {
        case model::Facet::appearance:
            // A changed colour map override is refused before the page is touched. Only the
            // background part of this facet is written.
            if (before.colorMapOverride() != after.colorMapOverride())
                unsupported(diff.id, model::facetName(facet));
            patchPageFill(page, after.background(), *m_contentPool, names, *m_contentWriter);
            break;
        case model::Facet::text:
            patchNotes(after, before.notes().get());
            break;
        case model::Facet::naming:
            // An empty name removes the attribute, so the page does not carry an empty draw:name.
            if (after.name().isEmpty())
                page.removeAttribute(kOdfDrawNs, u"name");
            else
                page.setAttribute(kOdfDrawNs, u"name", after.name(), names.prefixFor(kOdfDrawNs));
            break;
        case model::Facet::children:
            addMoved(moved, diff.id);
            break;
        case model::Facet::links: {
            // The new layout must already have a master page name in the file, since the page
            // refers to its master by that name alone.
            const QString* masterPage = m_anchors->masterPageNames.find(after.layoutId());
            if (!masterPage)
                unsupported(diff.id, QStringLiteral("masterPage"));
            page.setAttribute(kOdfDrawNs, u"master-page-name", *masterPage, names.prefixFor(kOdfDrawNs));
            break;
        }
        case model::Facet::behavior: {
            const model::SlideFooter& f0 = before.footer();
            const model::SlideFooter& f1 = after.footer();
            // showDate counts here as well as the texts, because a date that is shown without
            // being fixed needs a declaration that follows the day.
            if (f0.footerText != f1.footerText || f0.fixedDate != f1.fixedDate || f0.showDate != f1.showDate) {
                XElement* parent = page.parent() ? page.parent()->tryAs<XElement>() : nullptr;
                if (!parent)
                    unsupported(diff.id, model::facetName(facet));
                useFooterDecls(*parent, page, after);
            }
            // The old name is read before the style is changed, since setPageStyle needs it for
            // comparison and for releasing the old style.
            const std::optional<QString> current = page.odfAttr(kOdfDrawNs, u"style-name");
            StyleSpec spec = pageStyleSpec(page, true);
            StyleGroup& group = spec.group(u"drawing-page-properties", names);
            // Each property is set only if its flag changed, so values the file already had stay
            // as they are. Switching the footer on touches display-footer and nothing else. A
            // visible page is expressed by passing no visibility value.
            if (before.hidden() != after.hidden())
                group.set(names.presentationName(u"visibility"),
                          after.hidden() ? std::optional<QString>(QStringLiteral("hidden")) : std::nullopt);
            if (before.showMasterObjects() != after.showMasterObjects())
                group.set(names.presentationName(u"background-objects-visible"), slidesFlag(after.showMasterObjects()));
            if (f0.showFooter != f1.showFooter)
                group.set(names.presentationName(u"display-footer"), slidesFlag(f1.showFooter));
            if (f0.showDate != f1.showDate)
                group.set(names.presentationName(u"display-date-time"), slidesFlag(f1.showDate));
            if (f0.showSlideNumber != f1.showSlideNumber)
                group.set(names.presentationName(u"display-page-number"), slidesFlag(f1.showSlideNumber));
            setPageStyle(page, spec, *m_contentPool, current);
            break;
        }
        case model::Facet::animation:
            patchPageTiming(before, after, page);
            break;
        case model::Facet::transition:
            patchTransition(page, after);
            break;
        default:
            unsupported(diff.id, model::facetName(facet));
        }
    }
}

// Builds a whole page for a slide that is new in this patch. The element is created, anchored and
// placed before its objects are written, and timing and transition follow once those objects have
// anchors to refer to. The slide's layout must already have a master page name.
void OdpPatcher::insertSlide(const model::Slide& slide)
{
    XElement* presentation = slidesPresentationElement(*m_anchors->content);
    const QString* masterPage = m_anchors->masterPageNames.find(slide.layoutId());
    if (!presentation || !masterPage)
        unsupported(slide.id(), QStringLiteral("masterPage"));
    useColorsOf(&slide);
    OdfNames& names = *m_cn;

    // Names in the tree and names given to pages added earlier in this patch are both avoided,
    // because links address pages by name.
    std::set<QString> taken;
    for (const XElement* page : presentation->elements(kOdfDrawNs, u"page"))
        taken.insert(page->odfAttr(kOdfDrawNs, u"name").value_or(QString()));
    for (const auto& [id, name] : m_addedPages)
        taken.insert(name);
    const auto root = m_edited.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    // The place is counted from one, so the third slide passes 3 to the name helper.
    const int position = root ? int(root->slideIds().indexOf(slide.id())) + 1 : 1;
    const QString pageName = odpNewPageName(slide.name(), position, taken);
    // The name is recorded before any object is written, so slideHref can already resolve links to
    // this page.
    m_addedPages[slide.id()] = pageName;

    StyleSpec spec(QStringLiteral("drawing-page"));
    StyleGroup& group = spec.group(u"drawing-page-properties", names);
    const model::SlideFooter& footer = slide.footer();
    odpPageVisibility(group, names, slide);
    if (slide.background())
        m_styleWriter->fill(group, slide.background());
    const std::optional<model::DeckTransition>& transition = slide.transition();
    OdpTransitions::writeStyle(group, names, transition ? &*transition : nullptr);
    // The copy is taken before the pool sees the spec and kept as the page's pending style. A
    // later edit has to start from it, because the style sheet was loaded before this style
    // existed.
    StyleSpec pending = copySpec(spec);
    XElementPtr page = names.element(kOdfDrawNs, u"page",
                                     {{names.drawName(u"name"), pageName},
                                      {names.drawName(u"style-name"), m_contentPool->nameFor(spec)},
                                      {names.drawName(u"master-page-name"), *masterPage}});
    m_pendingPageStyles[page.get()] = std::make_shared<StyleSpec>(std::move(pending));
    m_anchors->elements.put(slide.id(), page.get());
    size_t at = presentation->childCount();
    // The page goes directly behind the last existing one and not to the end of the element, since
    // other elements may follow the pages. The final sequence is the work of orderPages.
    if (const auto pages = presentation->elements(kOdfDrawNs, u"page").toVector(); !pages.empty())
        at = *presentation->indexOf(*pages.back()) + 1;
    presentation->insert(at, page);
    if (!footer.footerText.isEmpty() || footer.fixedDate || footer.showDate)
        useFooterDecls(*presentation, *page, slide);

    for (const auto& object : m_edited.objectsOf(slide)) {
        // m_current names the entity to blame when a callback such as missingStyles refuses. It
        // follows each object here and returns to the slide after the loop.
        m_current = object->id();
        refusePictureBullets(*object);
        // A kept object copied from this document comes with a copy of its markup.
        XElementPtr element;
        // A preserved object is first tried as a copy of its markup. If that gives nothing it goes
        // through the ordinary writer, and only when this fails too is the object refused.
        if (object->is<model::PreservedObject>())
            element = keptCopy(object->as<model::PreservedObject>(), *m_contentWriter);
        if (!element)
            element = m_contentWriter->object(*object, [this](const QString& id) { return imageInfo(id); });
        if (!element)
            unsupported(object->id(), model::objectTypeName(object->type()));
        page->append(element);
        // Anchoring comes after the element has joined the page, so that later lookups by id reach
        // an element already in the tree.
        anchorWritten(*object, *element, nullptr);
        restylePreserved(*object, *m_contentWriter);
    }
    m_current = slide.id();
    const auto refuse = [&slide] { unsupported(slide.id(), model::facetName(model::Facet::animation)); };
    // The empty timeline stands for the state before, so all of the slide's effects count as new.
    // This has to follow the loop above, because effects refer to objects through their anchors.
    OdpTimingHooks::patch(*page, *model::AnimationTimeline::empty(), *slide.timeline(), *m_anchors, names, refuse,
                          m_edited, [this](const QString& base) { return freshId(base); });
    // The page id is handed over as a callback, so a page gets an id only if the transition writer
    // asks for one.
    if (transition)
        OdpTransitions::write(*page, names, &*transition, [&] { return pageIdOf(*page, slide.id()); });
    if (slide.notes())
        patchNotes(slide, nullptr);
}

// Brings the page elements into the order of the document's slide ids. Pages whose slide is not in
// that list are taken out and not put back.
void OdpPatcher::orderPages()
{
    const auto root = m_edited.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    XElement* presentation = slidesPresentationElement(*m_anchors->content);
    if (!root || !presentation)
        return;
    std::vector<XElement*> wanted;
    for (const QString& id : root->slideIds()) {
        XElement* page = findElement(id);
        // A missing page is refused while the list is still being gathered, before the tree has
        // been changed.
        if (!page)
            unsupported(id, QStringLiteral("anchor"));
        wanted.push_back(page);
    }
    const std::vector<XElement*> current = presentation->elements(kOdfDrawNs, u"page").toVector();
    // When the order already matches, the tree is left exactly as it is.
    if (current == wanted)
        return;
    // The first page's place is the starting point, so whatever stands before the pages, such as
    // declarations, keeps its position.
    size_t at = current.empty() ? presentation->childCount() : *presentation->indexOf(*current.front());
    // These pointers keep the wanted pages alive while they are detached. The plain pointers in
    // wanted and current would not.
    std::vector<XElementPtr> keep(wanted.begin(), wanted.end());
    for (XElement* page : current)
        (void)presentation->remove(*page);
    for (XElementPtr& page : keep) {
        // The pages of current were detached above, so one that still has a parent came from
        // another place in a tree and must leave it before it is inserted.
        if (XParent* parent = page->parent())
            (void)parent->remove(*page);
        // Removals can leave fewer children than the index assumes, so it is clamped. For pages A,
        // B, C at 2, 3, 4 and the wanted order C, A, all three are removed, then C goes to 2 and A
        // to 3.
        at = std::min(at, presentation->childCount());
        presentation->insert(at++, page);
    }
}

// A transition lives in two places, the page style's properties and a filter in the page's timing
// tree, and both are updated. Without a transition the style writer gets null, the old filter is
// removed and no new one is written.
void OdpPatcher::patchTransition(XElement& page, const model::Slide& slide)
{
    OdfNames& names = *m_cn;
    const std::optional<QString> current = page.odfAttr(kOdfDrawNs, u"style-name");
    StyleSpec spec = pageStyleSpec(page, true);
    const std::optional<model::DeckTransition>& transition = slide.transition();
    OdpTransitions::writeStyle(spec.group(u"drawing-page-properties", names), names,
                               transition ? &*transition : nullptr);
    setPageStyle(page, spec, *m_contentPool, current);
    // The page's own transition filter gives way to the new one.
    if (const XElement* old = OdpTransitions::transitionPar(page))
        if (XParent* parent = old->parent())
            (void)parent->remove(*const_cast<XElement*>(old));
    if (transition)
        OdpTransitions::write(page, names, &*transition, [&] { return pageIdOf(page, slide.id()); });
}

// Returns the page's own id if it has one, asking for xml:id before draw:id. Otherwise a fresh id
// is stored under both names, so a second call finds it on the page.
QString OdpPatcher::pageIdOf(XElement& page, const QString& slideId)
{
    if (auto id = page.odfAttr(kXmlNamespace, u"id"))
        return *id;
    if (auto id = page.odfAttr(kOdfDrawNs, u"id"))
        return *id;
    const QString id = freshId(QStringLiteral("pellavo-") + slideId);
    page.setAttribute(kXmlNamespace, u"id", id, u"xml");
    page.setAttribute(kOdfDrawNs, u"id", id, m_cn->prefixFor(kOdfDrawNs));
    return id;
}

// Returns a copy the caller may change. A spec pending from an earlier edit of the same page wins,
// so a transition change after a footer change builds on it instead of starting again from the
// file's style.
StyleSpec OdpPatcher::pageStyleSpec(const XElement& page, bool automatic)
{
    if (const auto pending = m_pendingPageStyles.find(&page); pending != m_pendingPageStyles.end())
        return copySpec(*pending->second);
    const std::optional<QString> name = page.odfAttr(kOdfDrawNs, u"style-name");
    const OdfStyleSheet& sheet = *m_anchors->sheet;
    // The scope asked for is tried first, then the other one. A page whose style is in neither
    // gets an empty drawing-page spec.
    const OdfStyle* style = sheet.styleOf(u"drawing-page", name, automatic);
    if (!style)
        style = sheet.styleOf(u"drawing-page", name, !automatic);
    if (style)
        return StyleSpec::fromElement(*style->element);
    return StyleSpec(QStringLiteral("drawing-page"));
}

void OdpPatcher::setPageStyle(XElement& page, StyleSpec& spec, AutoStylePool& pool,
                              const std::optional<QString>& oldName)
{
    // The pending copy is kept even if the name turns out unchanged, since the sheet does not know
    // styles the pool adds during the patch.
    m_pendingPageStyles[&page] = std::make_shared<StyleSpec>(copySpec(spec));
    const QString name = pool.nameFor(spec);
    // The same name means the page already uses this style. Going on would release a style that is
    // still in use.
    if (name == oldName)
        return;
    OdfNames& names = m_anchors->isInStyles(page) ? *m_sn : *m_cn;
    page.setAttribute(kOdfDrawNs, u"style-name", name, names.prefixFor(kOdfDrawNs));
    // The old style is released only after the page points to the new one.
    releaseStyle(pool, QStringLiteral("drawing-page"), oldName);
}

// Child elements are held by pointer, so copying the spec member by member would make two specs
// share nodes. Cloning them keeps a pending spec independent of the one given to the pool.
StyleSpec OdpPatcher::copySpec(const StyleSpec& spec)
{
    StyleSpec out(spec.family, spec.parent);
    out.attributes = spec.attributes;
    for (const StyleGroup& group : spec.groups) {
        StyleGroup copy(group.qualifiedName, group.localName);
        copy.attributes = group.attributes;
        for (const XElementPtr& child : group.children)
            copy.children.push_back(XmlCopies::clone(*child));
        out.groups.push_back(std::move(copy));
    }
    for (const XElementPtr& extra : spec.extras)
        out.extras.push_back(XmlCopies::clone(*extra));
    return out;
}

// Points the page at declarations matching its footer text and date, reusing or adding them in the
// presentation element. Declarations the page no longer uses are left in place, since other pages
// may refer to them.
void OdpPatcher::useFooterDecls(XElement& presentation, XElement& page, const model::Slide& slide)
{
    OdfNames names(&presentation);
    const model::SlideFooter& footer = slide.footer();
    std::optional<QString> footerName;
    if (!footer.footerText.isEmpty())
        footerName = slidesDeclFor(presentation, names, u"footer-decl", footer.footerText, QStringLiteral("ftr"));
    std::optional<QString> dateName;
    const std::optional<QString> used = page.odfAttr(kOdfPresentationNs, u"use-date-time-name");
    // Another program's page without a declaration reads as an empty date, so
    // an empty date there needs none.
    const bool emptyAsRead = footer.fixedDate && footer.fixedDate->isEmpty() && !used && foreignFile();
    // The cases go from strong to weak: a fixed date gets a fixed declaration, a shown date
    // without one gets a declaration that follows the day, and a hidden date keeps such a
    // declaration if the page had it. In all other cases dateName stays empty.
    if (footer.fixedDate && !emptyAsRead)
        dateName = slidesDeclFor(presentation, names, u"date-time-decl", *footer.fixedDate, QStringLiteral("dtd"),
                                 {{names.presentationName(u"source"), QStringLiteral("fixed")}});
    else if (footer.showDate && !footer.fixedDate)
        dateName = slidesCurrentDateDecl(presentation, names, used);
    else if (used && slidesFollowsTheDay(presentation, *used))
        dateName = used; // hidden, and still following the day when shown again
    const QString prefix = names.prefixFor(kOdfPresentationNs);
    // An empty value removes the attribute, so a page that lost its footer text or date does not
    // keep pointing at the old declaration.
    const auto use = [&page, &prefix](QStringView local, const std::optional<QString>& value) {
        if (value)
            page.setAttribute(kOdfPresentationNs, local, *value, prefix);
        else
            page.removeAttribute(kOdfPresentationNs, local);
    };
    use(u"use-footer-name", footerName);
    use(u"use-date-time-name", dateName);
}

} // namespace pellavo::formats
