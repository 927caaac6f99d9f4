// Pages of content.xml into slides: layout, flags, background, footer
// settings and speaker notes.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_transitions.h"
#include "formats/odp/odp_xml.h"
#include "formats/zip/package_problem.h"
#include "formats/timing/odp_timing.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/document/slide.h"
#include "model/style/fill.h"
#include "model/transition/deck_transition.h"

namespace pellavo::formats {

namespace {

const QString kOdpDrawingPageProperties = QStringLiteral("drawing-page-properties");

// A body with no paragraphs, or whose runs all hold empty strings, counts as blank. A run holding
// a single space already makes it non-blank, since nothing is trimmed.
bool odpPageRunsBlank(const model::TextBody& body)
{
    for (const auto& paragraph : body.paragraphs())
        for (const auto& run : paragraph->runs)
            if (!run->text.isEmpty())
                return false;
    return true;
}

} // namespace

// Builds one lookup for both kinds of declaration. The key carries a "footer:" or "date:" prefix,
// so a footer and a date that share a name do not overwrite each other. The value pairs the kind
// of source with the text: a date-time-decl named "d1" without a source attribute becomes
// "date:d1" with "current-date" first. If two declarations of one kind share a name, the later one
// wins.
OdpReader::FooterDeclarations OdpReader::footerDeclarations(const XElement& presentation) const
{
    FooterDeclarations declarations;
    for (const XNodePtr& node : presentation.childNodes()) {
        // Child nodes need not be elements; the cast yields null for the others, and they are
        // skipped.
        const XElement* child = node->tryAs<XElement>();
        if (!child || child->namespaceUri() != kOdfPresentationNs)
            continue;
        const std::optional<QString> name = presentationAttr(child, u"name");
        if (!name)
            continue;
        if (child->localName() == u"footer-decl")
            declarations[QStringLiteral("footer:") + *name] = {QStringLiteral("footer"), child->text()};
        else if (child->localName() == u"date-time-decl")
            declarations[QStringLiteral("date:") + *name] = {
                presentationAttr(child, u"source").value_or(QStringLiteral("current-date")), child->text()};
    }
    return declarations;
}

// Null means that the page sets no background of its own, which is also the result when its style
// or the drawing-page properties are absent.
model::Ref<model::Fill> OdpReader::pageFill(const XElement& page, const OdfStyleContext& context,
                                            bool inContent) const
{
    const OdfStyle* style = m->sheet->styleOf(u"drawing-page", drawAttr(&page, u"style-name"), inContent);
    const XElement* properties = style ? style->properties(kOdpDrawingPageProperties) : nullptr;
    if (!properties)
        return nullptr;
    const XElement* complex = properties->element(kOdfLoextNs, u"fill-complex-color");
    // This gate looks at the page's own style only. A fill found just in a parent style does not
    // count as the page's fill, yet once the gate is passed, the single attributes are looked up
    // through inheritance.
    if (!drawAttr(properties, u"fill") && !drawAttr(properties, u"fill-color") && !complex)
        return nullptr;
    const OdfAttrLookup lookup = [this, style](QStringView localName, const QString& namespaceUri) {
        // An empty namespace from the fill reader stands for the draw namespace, so only
        // attributes from elsewhere need to name theirs.
        return m->sheet->inherited(style, kOdpDrawingPageProperties, namespaceUri.isEmpty() ? kOdfDrawNs : namespaceUri,
                                   localName);
    };
    return m->sheet->fill(lookup, complex, context);
}

// The colour map and the theme colours fall back separately: the map comes from the page's master,
// then the theme master, else stays at its default, while the colours come from the theme master,
// then the document-wide set.
OdfStyleContext OdpReader::pageStyleContext(const OdpMasterPage* pageMaster, const OdpMasterPage* themeMaster) const
{
    OdfStyleContext context;
    const auto mapOf = [this](const OdpMasterPage* page) -> const model::ColorMap* {
        if (!page)
            return nullptr;
        // The maps are keyed by the display name of the master, not by the name a page uses to
        // refer to it.
        const auto found = m->metaColorMaps.constFind(masterDisplayName(*page->element));
        return found == m->metaColorMaps.cend() ? nullptr : &*found;
    };
    if (const model::ColorMap* map = mapOf(pageMaster))
        context.colorMap = *map;
    else if (const model::ColorMap* map = mapOf(themeMaster))
        context.colorMap = *map;
    context.themeColors = themeMaster ? readThemeColors(themeMaster->element->element(kOdfLoextNs, u"theme"))
                                      : std::nullopt;
    if (!context.themeColors)
        context.themeColors = m->themeColors;
    return context;
}

OdpTextContext OdpReader::notesTextContext(const OdpPageContext& page)
{
    return OdpClassTextCache::textContext(
        nullptr, model::TextStyleRole::notes,
        m->classTexts.classTextsOf(*m->sheet, page.masterName, page.styleContext));
}

model::Ref<model::TextBody> OdpReader::notesOf(const XElement& page, const QString& slideId,
                                               OdpPageContext& context)
{
    const XElement* notes = page.element(kOdfPresentationNs, u"notes");
    if (!notes)
        return nullptr;
    const XElement* textBox = nullptr;
    // Takes the first notes-class frame that really has a text box; a notes frame without one does
    // not end the search.
    for (const XElement* frame : notes->elements(kOdfDrawNs, u"frame")) {
        if (presentationAttr(frame, u"class") != u"notes")
            continue;
        textBox = frame->element(kOdfDrawNs, u"text-box");
        if (textBox)
            break;
    }
    if (!textBox)
        return nullptr;
    // The prefix keeps the key of the notes text distinct from the bare slide id, under which
    // readPage anchors the page itself.
    const QString key = QStringLiteral("notes:") + slideId;
    model::Ref<model::TextBody> body = textBody(*textBox, key, notesTextContext(context), context, std::nullopt);
    // The text box is anchored before the blank check, so it can be found under this key even when
    // the slide ends up with no notes body.
    m->anchors->textContainers.put(key, textBox);
    return odpPageRunsBlank(*body) ? nullptr : body;
}

void OdpReader::readPage(const XElement& page, const QString& slideId, const FooterDeclarations& footers)
{
    const QString masterName = drawAttr(&page, u"master-page-name").value_or(QString());
    const OdpMasterPage* pageMaster = m->masterPage(masterName);
    // A master that names another master acts as the layout, and the named one supplies the theme.
    // Otherwise one master plays both parts. The result is null when the lookup finds nothing.
    const OdpMasterPage* themeMaster =
        pageMaster && pageMaster->masterName ? m->masterPage(*pageMaster->masterName) : pageMaster;

    // The layout is chosen in order: the page's own master, the default layout, then the first
    // master page that has a layout id.
    std::optional<QString> layoutId;
    if (pageMaster && !pageMaster->layoutId.isEmpty())
        layoutId = pageMaster->layoutId;
    else if (m->defaultLayoutId)
        layoutId = m->defaultLayoutId;
    else
        for (const OdpMasterPage& candidate : m->masterPages)
            if (!candidate.layoutId.isEmpty()) {
                layoutId = candidate.layoutId;
                break;
            }
    // The slide built below dereferences layoutId, so a package offering no layout at all is
    // rejected here, before any of the page's content is read.
    if (!layoutId)
        throw PackageRejected(PackageProblem::corrupted, QStringLiteral("styles.xml"));

    OdpPageContext context;
    context.inContent = true;
    context.masterName = masterName;
    context.styleContext = pageStyleContext(pageMaster, themeMaster);
    context.styleContext.mediaFor = [this](const QString& href) { return mediaFor(href); };
    context.slideId = slideId;
    // Layout placeholders are set only when layout and master are separate; with a single master
    // its placeholders go in as master placeholders alone.
    if (pageMaster && pageMaster->masterName)
        context.layoutPlaceholders = pageMaster->placeholders;
    if (themeMaster)
        context.masterPlaceholders = themeMaster->placeholders;

    const QStringList children = readChildren(page, slideId, context, 0);

    // The page's objects are anchored by now, so its effects can find them.
    const OdpTimingRead timing = OdpTimingReader(*m->anchors, [this] { return nextId(model::IdKind::effect); },
                                                 model::AnimationCatalog::standard())
                                     .read(page);
    if (timing.unsupported)
        record(CompatLevel::preserved, QStringLiteral("animation"), slideId);
    // Comments are not read into the model; saying so keeps a full save from
    // dropping them without a word.
    const OdfStyle* style = m->sheet->styleOf(u"drawing-page", drawAttr(&page, u"style-name"), true);
    // Takes the name first so that the namespace can default to presentation; the transition
    // reader passes them the other way round, hence the swapping lambda below.
    const auto inherited = [this, style](QStringView name, const QString& ns = kOdfPresentationNs) {
        return m->sheet->inherited(style, kOdpDrawingPageProperties, ns, name);
    };
    const std::optional<model::DeckTransition> transition = OdpTransitions::read(
        page, [&inherited](const QString& ns, QStringView name) { return inherited(name, ns); });
    // A "file" transition is recorded as preserved and is still handed to the slide.
    if (transition && transition->type == u"file")
        record(CompatLevel::preserved, QStringLiteral("transition"), slideId);
    if (page.element(kOdfOfficeNs, u"annotation"))
        record(CompatLevel::preserved, QStringLiteral("comment"), slideId);

    model::SlideFooter footer;
    if (const auto name = presentationAttr(&page, u"use-footer-name"))
        if (const auto found = footers.find(QStringLiteral("footer:") + *name); found != footers.end())
            footer.footerText = found->second.second;
    const std::optional<QString> dateName = presentationAttr(&page, u"use-date-time-name");
    // The end iterator stands both for a page that names no date declaration and for one that
    // names an undeclared one.
    const auto date = dateName ? footers.find(QStringLiteral("date:") + *dateName) : footers.end();
    if (date != footers.end() && date->second.first == u"fixed")
        footer.fixedDate = date->second.second;

    model::Ref<model::TextBody> notes = notesOf(page, slideId, context);

    // An absent display flag reads as false, so footer, date and number show only on an explicit
    // "true". Background objects work the opposite way and are hidden only by an explicit "false".
    footer.showFooter = inherited(u"display-footer") == u"true";
    footer.showDate = inherited(u"display-date-time") == u"true";
    // Other programs show the current date only through a declaration that says
    // so: a page without one shows its date field empty, in the date placeholder
    // and in a plain shape of its master alike, whether the placeholder is shown
    // or not. Our own files leave the current date undeclared.
    if (date == footers.end() && !pellavoFile())
        footer.fixedDate = QString();
    footer.showSlideNumber = inherited(u"display-page-number") == u"true";

    // Notes and footer are moved into the slide, so neither may be used after this call.
    m->entities.push_back(model::makeRef<model::Slide>(
        slideId, *layoutId, drawAttr(&page, u"name").value_or(QString()), inherited(u"visibility") == u"hidden",
        pageFill(page, context.styleContext, true), std::nullopt, inherited(u"background-objects-visible") != u"false",
        children, std::move(notes),
        timing.timeline.effects.empty() ? model::AnimationTimeline::empty()
                                        : model::makeRef<model::AnimationTimeline>(timing.timeline),
        transition, std::move(footer)));
    // The page is anchored by address, so the parsed tree has to outlive any use of the anchor.
    m->anchors->elements.put(slideId, &page);
}

} // namespace pellavo::formats
