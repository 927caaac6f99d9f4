/*
 * Reads an ODP package into a model presentation, together with anchors that tie model ids to
 * their XML and a list of compatibility findings. run fixes the order: parts, style sheet, slide
 * size, style ids, masters, named styles, slide ids, pages and last the document root. The steps
 * share the state behind m, where they collect entities and look up ids assigned by earlier steps,
 * so moving a step can leave a lookup empty. Entities refer to each other by id, and the
 * presentation is put together from the whole list at the end. A package that cannot be read as a
 * presentation ends in PackageRejected.
 */
#include "formats/odp/odp_reader.h"

#include "formats/actor/actor_failure.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "formats/package/package_problem.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/text/text_ops.h"
#include "model/theme/deck_theme.h"

#include <QRegularExpression>

#include <cmath>

namespace pellavo::formats {

namespace {

const QString kOdpContentEntry = QStringLiteral("content.xml");
const QString kOdpStylesEntry = QStringLiteral("styles.xml");
const QString kOdpMetaEntry = QStringLiteral("meta.xml");

// The slide size when no page layout gives one: 28 cm × 21 cm.
constexpr int64_t kOdpDefaultSlideWidth = 10080000;
// At 360000 EMU per centimetre, 28 cm is 10080000 and 21 cm is 7560000.
constexpr int64_t kOdpDefaultSlideHeight = 7560000;

const QString kOdpDefaultFont = QStringLiteral("Liberation Sans");

// Page sizes are clamped to one inch ... 56 inches.
constexpr int64_t kOdpMinSlideSide = 914400;
// One inch is 914400 EMU, and 56 times that is 51206400.
constexpr int64_t kOdpMaxSlideSide = 51206400;
// A style's parent chain is followed for at most this many steps.
constexpr int kOdpMaxStyleChain = 48;

// Styles of other families get no model id, so readNamedStyles passes over them.
bool odpIsObjectStyleFamily(QStringView family)
{
    return family == u"graphic" || family == u"presentation" || family == u"paragraph";
}

model::Ref<model::DeckTheme> odpDefaultTheme(const QString& id)
{
    return model::makeRef<model::DeckTheme>(id, QString(), model::ThemeColors::office(),
                                            model::ThemeFontSpec{kOdpDefaultFont}, model::ThemeFontSpec{kOdpDefaultFont},
                                            std::nullopt, std::vector<model::Ref<model::Fill>>{}, 0);
}

} // namespace

OdpReader::OdpReader(Package& package, CancelCheck cancelled)
    : m(std::make_unique<State>(package, std::move(cancelled)))
{
}

OdpReader::~OdpReader() = default;

// A reader serves one package. Its state goes when this returns, while the document shares
// ownership of the anchors.
OdpDocument OdpReader::read(Package& package, CancelCheck cancelled)
{
    OdpReader reader(package, std::move(cancelled));
    return reader.run();
}

QString OdpReader::nextId(model::IdKind kind)
{
    // The id is entered in takenIds before it is returned, so a later call cannot hand it out
    // again.
    QString id = m->ids->next(kind, [this](const QString& candidate) { return m->takenIds.count(candidate) > 0; });
    m->takenIds.insert(id);
    return id;
}

void OdpReader::record(CompatLevel level, const QString& feature, std::optional<QString> slideId,
                       std::optional<QString> entityId)
{
    m->compatItems.push_back(CompatItem{level, feature, std::move(slideId), std::move(entityId)});
}

std::shared_ptr<const XmlPart> OdpReader::optionalPart(const QString& name)
{
    // A missing or non-XML entry gives null, which callers must test. Errors from readXml are not
    // caught here, so an optional part that is present but broken is not treated as absent.
    if (!m->package.contains(name) || !m->package.isXmlEntry(name))
        return nullptr;
    return std::make_shared<const XmlPart>(m->package.readXml(name));
}

bool OdpReader::pellavoFile()
{
    // The answer is worked out once and kept. It depends on m->meta, so the first call has to come
    // after run has loaded that part; without metadata the answer is false.
    if (!m->pellavoFile) {
        const XElement* officeMeta = m->meta ? m->meta->root()->element(kOdfOfficeNs, u"meta") : nullptr;
        const XElement* generator = officeMeta ? officeMeta->element(kOdfMetaNs, u"generator") : nullptr;
        m->pellavoFile = generator && generator->text().startsWith(u"Pellavo/");
    }
    return *m->pellavoFile;
}

QString OdpReader::limitText(const std::optional<QString>& text, qsizetype n)
{
    // Cleaning comes first, so n limits the text that is really kept. The limit counts UTF-16
    // units, and a missing text becomes an empty one.
    QString cleaned = model::TextOps::clean(text.value_or(QString()));
    if (cleaned.size() > n)
        cleaned.truncate(n);
    return cleaned;
}

QString OdpReader::decodeStyleName(const QString& name)
{
    // ODF writes characters that a style name may not contain as their hex code between
    // underscores: "Title_20_1" decodes to "Title 1".
    static const QRegularExpression escape(QStringLiteral("_([0-9a-f]{1,6})_"));
    QString out;
    qsizetype position = 0;
    auto matches = escape.globalMatch(name);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(name).mid(position, match.capturedStart() - position);
        bool ok = false;
        const uint code = match.captured(1).toUInt(&ok, 16);
        // Zero, surrogates and values above 0x10FFFF are not characters, so a sequence such as
        // "_d800_" is copied as it stands.
        if (ok && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t character = code;
            out += QString::fromUcs4(&character, 1);
        } else {
            out += match.capturedView(0);
        }
        position = match.capturedEnd();
    }
    // Adds the text after the last match, which is the whole name when there was no match.
    out += QStringView(name).mid(position);
    return out;
}

QString OdpReader::masterDisplayName(const XElement& masterPage)
{
    // An explicit display name is taken as written; just the internal name needs decoding.
    if (auto display = styleAttr(&masterPage, u"display-name"))
        return *display;
    return decodeStyleName(styleAttr(&masterPage, u"name").value_or(QString()));
}

model::DocumentMetadata OdpReader::metadata() const
{
    model::DocumentMetadata data;
    const XElement* officeMeta = m->meta ? m->meta->root()->element(kOdfOfficeNs, u"meta") : nullptr;
    if (!officeMeta)
        return data;
    // Tells a missing element from an empty one, so an initial-creator that is present but empty
    // still wins over dc:creator.
    const auto text = [officeMeta](const QString& ns, QStringView name) -> std::optional<QString> {
        const XElement* element = officeMeta->element(ns, name);
        return element ? std::optional<QString>(element->text()) : std::nullopt;
    };
    data.title = text(kOdfDcNs, u"title").value_or(QString());
    data.author = text(kOdfMetaNs, u"initial-creator").value_or(text(kOdfDcNs, u"creator").value_or(QString()));
    data.subject = text(kOdfDcNs, u"subject").value_or(QString());
    QStringList keywords;
    for (const XElement* keyword : officeMeta->elements(kOdfMetaNs, u"keyword"))
        keywords.append(keyword->text());
    data.keywords = keywords.join(QStringLiteral(", "));
    // Both dates stay as text and remain unset when their element is missing.
    data.created = text(kOdfMetaNs, u"creation-date");
    data.modified = text(kOdfDcNs, u"date");
    return data;
}

model::SlideSize OdpReader::slideSize(const std::vector<const XElement*>& masterPages)
{
    const auto side = [](const XElement* properties, QStringView name) -> std::optional<int64_t> {
        const auto value = OdfUnits::lengthEmu(odfView(odfAttrOf(properties, kOdfFoNs, name)));
        // Checked before the cast, because converting a NaN or a value outside the int64_t range
        // is undefined behaviour.
        if (!value || !std::isfinite(*value) || std::abs(*value) > 1e15)
            return std::nullopt;
        // A side of half an inch, 457200, is raised to 914400.
        return std::clamp<int64_t>(int64_t(std::round(*value)), kOdpMinSlideSide, kOdpMaxSlideSide);
    };
    std::optional<model::SlideSize> size;
    bool differs = false;
    // The first master page with both sides sets the size for the whole deck, and pages without a
    // usable layout are skipped. Later sizes are compared after clamping, so two that clamp to the
    // same value do not differ.
    for (const XElement* page : masterPages) {
        const XElement* const* layout =
            m->sheet->pageLayouts().find(styleAttr(page, u"page-layout-name").value_or(QString()));
        const XElement* properties = layout ? (*layout)->element(kOdfStyleNs, u"page-layout-properties") : nullptr;
        const auto width = side(properties, u"page-width");
        const auto height = side(properties, u"page-height");
        if (!width || !height)
            continue;
        const model::SlideSize found{*width, *height};
        if (!size)
            size = found;
        else if (!(found == *size))
            differs = true;
    }
    // Recorded once, however many master pages differ.
    if (differs)
        record(CompatLevel::visible, QStringLiteral("slideSizeDiffers"));
    return size.value_or(model::SlideSize{kOdpDefaultSlideWidth, kOdpDefaultSlideHeight});
}

OdfStyleContext OdpReader::documentStyleContext() const
{
    return OdfStyleContext{};
}

void OdpReader::readNamedStyles()
{
    const OdfStyleContext context = documentStyleContext();
    for (const auto& [key, style] : m->sheet->namedStyles()) {
        const auto family = model::styleFamilyFromName(style.family);
        // The ids were given out in run before this method, so a style may name a parent that
        // comes later in the sheet.
        const auto id = m->styleIds.constFind(key);
        if (!family || id == m->styleIds.cend())
            continue;
        std::optional<QString> parentId;
        if (style.parentName) {
            const auto parent = m->styleIds.constFind(OdfStyleSheet::key(style.family, *style.parentName));
            if (parent != m->styleIds.cend())
                parentId = *parent;
        }
        // A chain that runs in a circle or too deep names no parent.
        const OdfStyle* current = &style;
        // Follows the parents by address. With A under B and B under A, the second step is back at
        // A and the parent is dropped. In a circle that does not pass through the style itself the
        // step limit does the same, by setting current to style. A chain that simply ends keeps
        // its parent.
        for (int step = 1; parentId; ++step) {
            current = step < kOdpMaxStyleChain ? m->sheet->style(current->family, current->parentName) : &style;
            if (!current)
                break;
            if (current == &style)
                parentId.reset();
        }
        // A class style's text belongs to its master's text styles.
        const bool classStyle = *family == model::StyleFamily::presentation
            && m->classTexts.classStyleIndex().count(style.name) > 0;
        // Empty text here keeps the same formatting from being held twice; appearance and body
        // properties are still read from the style.
        const model::Ref<model::TextLevelStyle> text =
            classStyle ? model::TextLevelStyle::empty() : m->sheet->textLevelStyle(style, context);
        auto named = model::makeRef<model::NamedStyle>(
            *id, style.name, styleAttr(style.element, u"display-name"), *family, parentId,
            m->sheet->appearance(style, context), m->sheet->bodyProps(style), text->paragraph, text->run);
        // The style is filed three ways: as an entity of the document, by id for later lookups,
        // and with its XML element in the anchors.
        m->entities.push_back(named);
        m->namedStylesById.insert(*id, named);
        m->anchors->elements.put(*id, style.element);
    }
}

// Stands in when the package has no usable master page, so that there is a master and a layout to
// refer to. It has no XML element, so nothing is entered in the anchors.
QString OdpReader::defaultMaster()
{
    const QString themeId = nextId(model::IdKind::theme);
    const QString masterId = nextId(model::IdKind::master);
    const QString layoutId = nextId(model::IdKind::layout);
    m->entities.push_back(odpDefaultTheme(themeId));
    m->entities.push_back(model::makeRef<model::Master>(masterId, QString(), themeId, model::ColorMap(), nullptr,
                                                        QStringList{}, QStringList{layoutId}));
    m->entities.push_back(model::makeRef<model::Layout>(layoutId, masterId));
    m->defaultLayoutId = layoutId;
    return masterId;
}

QString OdpReader::readMaster(OdpMasterPage& master, const std::set<QString>& /*usedNames*/)
{
    const QString themeId = nextId(model::IdKind::theme);
    const QString masterId = nextId(model::IdKind::master);
    // Stored in the shared record as well as used below, so that the master page can be matched
    // with its model master later.
    master.masterId = masterId;
    m->entities.push_back(odpDefaultTheme(themeId));

    OdpPageContext context;
    // Master pages come from styles.xml, not from content.xml.
    context.inContent = false;
    context.masterName = master.name;
    context.styleContext = documentStyleContext();
    // The callback holds this reader's pointer, so the context must not outlive the reader.
    context.styleContext.mediaFor = [this](const QString& href) { return mediaFor(href); };
    model::MasterTextStyles textStyles;
    for (const auto& [role, classText] :
         m->classTexts.classTextsOf(*m->sheet, master.name, context.styleContext))
        if (classText.levels && !classText.levels->isEmpty())
            textStyles[role] = classText.levels;
    const QStringList children = readChildren(*master.element, masterId, context, 0);
    // Has to follow readChildren, whose returned ids are looked up in m->objects here. An id
    // without an object is passed over.
    for (const QString& id : children)
        if (const auto object = m->objects.value(id); object && object->base().placeholder)
            master.placeholders.push_back(object);

    // Master pages that are layouts are not told apart yet: each master gets
    // the one layout slides on it use.
    const QString layoutId = nextId(model::IdKind::layout);
    master.layoutId = layoutId;
    m->entities.push_back(model::makeRef<model::Layout>(layoutId, masterId));
    // The layout has no XML of its own, so it is tied to the same master page name as its master.
    m->anchors->masterPageNames.put(layoutId, master.name);

    m->entities.push_back(model::makeRef<model::Master>(masterId, masterDisplayName(*master.element), themeId,
                                                        model::ColorMap(), pageFill(*master.element, context.styleContext, false),
                                                        children, QStringList{layoutId}, std::move(textStyles)));
    m->anchors->elements.put(masterId, master.element);
    m->anchors->masterPageNames.put(masterId, master.name);
    return masterId;
}

QStringList OdpReader::readMasters(const XElement* masterStyles, const std::set<QString>& usedNames)
{
    if (masterStyles) {
        for (const XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page")) {
            const QString name = styleAttr(page, u"name").value_or(QString());
            // A page without a name cannot be referred to. Of two pages with the same name the
            // first one counts.
            if (name.isEmpty() || m->masterPageIndex.contains(name))
                continue;
            // The index holds positions, not pointers, so it stays valid while the list grows. All
            // pages are listed before the first one is read.
            m->masterPageIndex.insert(name, m->masterPages.size());
            m->masterPages.push_back(OdpMasterPage{.element = page, .name = name});
        }
    }
    QStringList masterIds;
    for (OdpMasterPage& master : m->masterPages)
        if (!master.masterName)
            masterIds.append(readMaster(master, usedNames));
    // Keeps the result from being empty, whether the master styles are missing or hold no named
    // page.
    if (masterIds.isEmpty())
        masterIds.append(defaultMaster());
    return masterIds;
}

OdpDocument OdpReader::run()
{
    // The one part that must exist; styles.xml and meta.xml may be missing.
    if (!m->package.contains(kOdpContentEntry))
        throw PackageRejected(PackageProblem::corrupted, kOdpContentEntry);
    m->content = std::make_shared<const XmlPart>(m->package.readXml(kOdpContentEntry));
    m->styles = optionalPart(kOdpStylesEntry);
    m->meta = optionalPart(kOdpMetaEntry);
    // Created before masters and styles are read, because both write their XML elements into it.
    m->anchors = std::make_shared<OdpAnchors>(m->content, m->meta, m->sheet, m->styles);

    const XElement* contentRoot = m->content->root();
    const XElement* stylesRoot = m->styles ? m->styles->root() : nullptr;
    // Passes a missing parent on as null, which covers packages without styles.xml.
    const auto child = [](const XElement* parent, QStringView name) {
        return parent ? parent->element(kOdfOfficeNs, name) : nullptr;
    };
    m->sheet->loadFontFaces(child(stylesRoot, u"font-face-decls"));
    m->sheet->loadFontFaces(child(contentRoot, u"font-face-decls"));
    // The sheet must be filled before slideSize and the readers below ask it for page layouts,
    // styles and class texts. The scope keeps automatic styles of the two parts apart, since each
    // part has its own set.
    m->sheet->loadScope(child(stylesRoot, u"styles"), OdfStyleScope::named);
    m->sheet->loadScope(child(stylesRoot, u"automatic-styles"), OdfStyleScope::stylesAuto);
    m->sheet->loadScope(child(contentRoot, u"automatic-styles"), OdfStyleScope::contentAuto);
    const XElement* body = contentRoot ? contentRoot->element(kOdfOfficeNs, u"body") : nullptr;
    const XElement* presentation = body ? body->element(kOdfOfficeNs, u"presentation") : nullptr;
    // A well-formed ODF text document or spreadsheet ends here, as its body holds a different
    // element.
    if (!presentation)
        throw PackageRejected(PackageProblem::notPresentation, kOdpContentEntry);

    const std::vector<XElement*> pages = presentation->elements(kOdfDrawNs, u"page").toVector();
    const XElement* masterStyles = stylesRoot ? stylesRoot->element(kOdfOfficeNs, u"master-styles") : nullptr;
    std::vector<const XElement*> masterPageElements;
    if (masterStyles)
        for (const XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page"))
            masterPageElements.push_back(page);
    const model::SlideSize size = slideSize(masterPageElements);

    std::set<QString> usedNames;
    for (const XElement* page : pages)
        usedNames.insert(drawAttr(page, u"master-page-name").value_or(QString()));
    // Ids are given out for all object styles before one of them is read, so that parents resolve
    // in any order.
    for (const auto& [key, style] : m->sheet->namedStyles())
        if (odpIsObjectStyleFamily(style.family))
            m->styleIds.insert(key, nextId(model::IdKind::style));
    const QStringList masterIds = readMasters(masterStyles, usedNames);
    readNamedStyles();

    // Slide ids first, so that links can name pages read later.
    QStringList slideIds;
    for (const XElement* page : pages) {
        const QString id = nextId(model::IdKind::slide);
        slideIds.append(id);
        // When two pages share a name, links to it lead to the first.
        if (const auto name = drawAttr(page, u"name"); name && !m->pageIds.contains(*name))
            m->pageIds.insert(*name, id);
    }
    // Adds "page1", "page2" and so on by position, after the real names because those win. If the
    // first page is named "page2", that name stays with it and the second page gets no alias.
    for (qsizetype n = 1; n <= slideIds.size(); ++n) {
        const QString alias = QStringLiteral("page") + QString::number(n);
        if (!m->pageIds.contains(alias))
            m->pageIds.insert(alias, slideIds[n - 1]);
    }
    // The declarations belong to the whole presentation, so they are read once and handed to each
    // page.
    const FooterDeclarations footers = footerDeclarations(*presentation);
    for (qsizetype i = 0; i < qsizetype(pages.size()); ++i) {
        // Asked before each page, so a cancelled read stops at a page boundary. The exception
        // leaves run, and no partial document is returned.
        if (m->cancelled && m->cancelled())
            throw ActorFailure(ActorErrorCode::cancelled);
        readPage(*pages[size_t(i)], slideIds[i], footers);
    }

    bool macro = false;
    bool embeddedFonts = false;
    // Goes by entry names alone. A bare "Fonts/" folder entry does not count as an embedded font,
    // while any entry below "Basic/" or "Scripts/" counts as a macro.
    for (const auto& entry : m->package.index().entries()) {
        macro = macro || entry.name.startsWith(u"Basic/") || entry.name.startsWith(u"Scripts/");
        embeddedFonts = embeddedFonts || (entry.name.startsWith(u"Fonts/") && !entry.name.endsWith(u'/'));
    }
    if (macro)
        record(CompatLevel::refused, CompatFeatures::macro);
    if (embeddedFonts)
        record(CompatLevel::preserved, CompatFeatures::embeddedFont);

    const model::DocumentDefaults defaults = m->sheet->documentDefaults(documentStyleContext());
    std::vector<model::FontDeclaration> fonts;
    for (const auto& [name, family] : m->sheet->fontFaces())
        fonts.push_back(model::FontDeclaration{name, family});
    // The root comes last because it needs the ids of the slides and masters and the size worked
    // out above.
    m->entities.push_back(model::makeRef<model::DocumentRoot>(size, metadata(), slideIds, masterIds, defaults,
                                                              model::FormatDefaults::odf(), std::move(fonts), 1,
                                                              std::vector<model::SlideGuide>{}));

    // Set after the last call to record in this method, so that findings from masters, pages and
    // the entry scan are all in it.
    m->anchors->inventory = CompatInventory(m->compatItems);
    try {
        return OdpDocument{model::Presentation::fromEntities(m->entities), m->anchors};
    } catch (const model::ChangeIntegrityException&) {
        throw PackageRejected(PackageProblem::corrupted, kOdpContentEntry);
    }
}

} // namespace pellavo::formats
