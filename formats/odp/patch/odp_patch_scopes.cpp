// Fresh trees for one patch, the write scopes of content.xml and styles.xml,
// and the callbacks through which the shared writers ask the package.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/odp_charts.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_charts.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/odp_tables.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "formats/timing/odp_timing.h"
#include "formats/xml/xml_part.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/document/document_root.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/resolve/text_resolution.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/text/font_ref.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace pellavo::formats {

// The placeholders of a page-local save's content tree, each with the page it
// stands for (odp_patch_pages.cpp).
std::unordered_map<const XNode*, const XElement*> odpPageStubs(const XmlPart& content, const OdpContentPages& pages);

namespace {

// Both checks in this namespace throw this text: an anchored element without a counterpart, and a
// part whose bytes differ from the anchored ones.
const QString kOdpScopesForeignAnchors = QStringLiteral("as âncoras não são deste pacote");

// Null stays null, so an optional anchor stays optional. A real element without a recorded pair
// throws, because passing the old pointer on would leave the new anchors pointing into the old
// tree.
const XElement* odpScopesTranslate(const PptxAnchors::ElementPairs& pairs, const XElement* element)
{
    if (!element)
        return nullptr;
    const auto found = pairs.find(element);
    if (found == pairs.end())
        throw XmlStateError(kOdpScopesForeignAnchors.toStdString());
    return found->second;
}

// Walks two trees of the same bytes side by side, element children paired by
// position, and records the counterparts of the wanted elements.
// Placeholders of a page-local save's tree stand for the page elements in
// stubs, which are paired in their place.
void odpScopesPair(const XElement& oldRoot, XElement& newRoot, const std::unordered_set<const XElement*>& wanted,
                   PptxAnchors::ElementPairs& pairs,
                   const std::unordered_map<const XNode*, const XElement*>* stubs = nullptr)
{
    // Gives the element that a node of the old tree counts as: itself, or the page behind a
    // processing-instruction placeholder when stubs are given. Text, comments and unknown
    // placeholders give null and are skipped by the walk.
    const auto oldElement = [stubs](const XNodePtr& node) -> const XElement* {
        if (const XElement* element = node->tryAs<XElement>())
            return element;
        if (stubs && node->kind() == XNode::Kind::processing)
            if (const auto found = stubs->find(node.get()); found != stubs->end())
                return found->second;
        return nullptr;
    };
    // An explicit stack replaces recursion, so deep markup cannot exhaust the call stack. The
    // order of visits does not matter, since the result is keyed by the old element.
    std::vector<std::pair<const XElement*, XElement*>> stack{{&oldRoot, &newRoot}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        if (wanted.count(from))
            pairs.emplace(from, to);
        const XNodeList& a = from->childNodes();
        const XNodeList& b = to->childNodes();
        size_t i = 0;
        size_t k = 0;
        // The two indexes move independently, so that the n-th element on one side meets the n-th
        // on the other whatever lies between them. With old children text, a, placeholder and new
        // children a, text, page, the pairs are (1, 0) and then (2, 2).
        while (true) {
            while (i < a.size() && !oldElement(a[i]))
                ++i;
            while (k < b.size() && !b[k]->is<XElement>())
                ++k;
            // The walk ends with the shorter list. A wanted element left over on the old side gets
            // no pair here and makes odpScopesTranslate throw when its anchor is carried.
            if (i >= a.size() || k >= b.size())
                break;
            stack.emplace_back(oldElement(a[i]), &b[k]->as<XElement>());
            ++i;
            ++k;
        }
    }
}

// A fresh tree of the part the source anchors hold. Pairing elements by
// position is only sound over the very bytes the anchored tree stands for.
std::shared_ptr<const XmlPart> odpScopesRead(Package& package, const XmlPart* source,
                                             const PackedBytes* sourceBytes = nullptr)
{
    // A part the source anchors lack yields null, which the callers pass on as an absent part.
    if (!source)
        return nullptr;
    auto part = std::make_shared<const XmlPart>(package.readXml(source->entryName()));
    // Parts kept deflated compare by their streams when those are alike.
    const PackedBytes anchored = sourceBytes ? *sourceBytes
        : source->changed()                 ? PackedBytes(source->bytes())
                                            : source->keptBytes();
    if (!(part->keptBytes() == anchored))
        throw XmlStateError(kOdpScopesForeignAnchors.toStdString());
    return part;
}

} // namespace

// Reads the parts anew, gathers the elements the source anchors point at, pairs old and new trees
// by position and lets carriedAnchors move each anchor through those pairs. The source anchors are
// only read, so the patch edits the fresh trees and leaves the old ones as they were.
std::shared_ptr<OdpAnchors> OdpPatcher::rereadAnchors() const
{
    const OdpAnchors& source = *m_sourceAnchors;
    auto content = odpScopesRead(m_package, source.content.get(), source.pages ? &source.pages->bytes : nullptr);
    auto styles = odpScopesRead(m_package, source.styles.get());
    auto meta = odpScopesRead(m_package, source.meta.get());

    // Only anchored elements need their counterparts.
    std::unordered_set<const XElement*> anchored;
    // This is only a size hint for the hash set: four per paragraph entry is an estimate, and
    // table elements are not counted.
    anchored.reserve(source.elements.size() + source.textContainers.size() + 4 * source.paragraphs.size());
    for (const auto& [id, element] : source.elements)
        anchored.insert(element);
    for (const auto& [id, element] : source.textContainers)
        anchored.insert(element);
    for (const auto& [id, paragraphs] : source.paragraphs)
        for (const auto& [key, element] : paragraphs)
            anchored.insert(element);
    // Each table, row and cell element has to be in the set, because carriedAnchors translates
    // them one by one and one missing pair throws.
    for (const auto& [id, table] : source.tables) {
        anchored.insert(table->table);
        anchored.insert(table->rows.begin(), table->rows.end());
        for (const auto& row : table->cells)
            anchored.insert(row.begin(), row.end());
    }
    PptxAnchors::ElementPairs pairs;
    pairs.reserve(anchored.size());
    std::unordered_map<const XNode*, const XElement*> stubs;
    // Only a page-local source has placeholders to look up. Without pages the map stays empty and
    // a null pointer is passed, so processing instructions are skipped like text.
    if (source.pages)
        stubs = odpPageStubs(*source.content, *source.pages);
    // The content part is required here, while the styles part is tested first because it may be
    // absent. The meta part is never paired, since no anchor gathered above is looked up in it.
    if (source.content->root() && content->root())
        odpScopesPair(*source.content->root(), *content->root(), anchored, pairs, source.pages ? &stubs : nullptr);
    if (styles && source.styles->root() && styles->root())
        odpScopesPair(*source.styles->root(), *styles->root(), anchored, pairs);

    return carriedAnchors(std::move(content), std::move(meta), std::move(styles),
                          [&pairs](const XElement* element) { return odpScopesTranslate(pairs, element); });
}

// Builds anchors over the given trees. The style sheet is loaded from them afresh, element
// pointers go through carry, and the inventory, media entries, master page names and retired list
// are taken from the source anchors. When touched is given, it limits the carrying to the pages it
// does not mark as left alone.
std::shared_ptr<OdpAnchors> OdpPatcher::carriedAnchors(std::shared_ptr<const XmlPart> content,
                                                       std::shared_ptr<const XmlPart> meta,
                                                       std::shared_ptr<const XmlPart> styles,
                                                       const std::function<const XElement*(const XElement*)>& carry,
                                                       const std::vector<bool>* touched) const
{
    const OdpAnchors& source = *m_sourceAnchors;
    auto sheet = std::make_shared<OdfStyleSheet>();
    const XElement* contentRoot = content->root();
    const XElement* stylesRoot = styles ? styles->root() : nullptr;
    // A null parent gives a null child, so a missing styles part needs no branch below: the
    // sheet's loaders are simply called with null.
    const auto child = [](const XElement* parent, QStringView name) {
        return parent ? parent->element(kOdfOfficeNs, name) : nullptr;
    };
    sheet->loadFontFaces(child(stylesRoot, u"font-face-decls"));
    sheet->loadFontFaces(child(contentRoot, u"font-face-decls"));
    // The automatic styles of the two parts are loaded as separate scopes, because ODF lets the
    // same automatic name stand for different styles in content.xml and styles.xml.
    sheet->loadScope(child(stylesRoot, u"styles"), OdfStyleScope::named);
    sheet->loadScope(child(stylesRoot, u"automatic-styles"), OdfStyleScope::stylesAuto);
    sheet->loadScope(child(contentRoot, u"automatic-styles"), OdfStyleScope::contentAuto);

    // The parts are moved only now, after their roots were read above. The anchors then hold the
    // parts together with the sheet, whose styles refer to elements of these trees.
    auto anchors = std::make_shared<OdpAnchors>(std::move(content), std::move(meta), sheet, std::move(styles));
    anchors->inventory = source.inventory;
    const auto carryParagraphs = [&carry](const std::map<int, const XElement*>& paragraphs) {
        std::map<int, const XElement*> moved;
        // The source map is walked in ascending key order, so each new entry belongs at the end
        // and the hint makes the insertion cheap.
        for (const auto& [key, element] : paragraphs)
            moved.emplace_hint(moved.end(), key, carry(element));
        return moved;
    };
    // Table anchors are shared as const, so the copy comes first and only its pointers are
    // rewritten. The table anchor held by the source keeps its old elements.
    const auto carryTable = [&carry](const std::shared_ptr<const OdpTableAnchor>& table) {
        auto copy = std::make_shared<OdpTableAnchor>(*table);
        copy->table = carry(table->table);
        for (const XElement*& row : copy->rows)
            row = carry(row);
        for (auto& row : copy->cells)
            for (const XElement*& cell : row)
                cell = carry(cell);
        return std::shared_ptr<const OdpTableAnchor>(std::move(copy));
    };
    if (touched) {
        // Pages keep their places and their elements: a page left alone keeps
        // its entries, a touched one's are carried within the page.
        const auto untouched = [touched](int page) { return page >= 0 && size_t(page) < touched->size() && !(*touched)[size_t(page)]; };
        anchors->elements = source.elements.mapRuns(carry, untouched);
        anchors->textContainers = source.textContainers.mapRuns(carry, untouched);
        anchors->paragraphs = source.paragraphs.mapRuns(carryParagraphs, untouched);
        anchors->tables = source.tables.mapRuns(carryTable, untouched);
    } else {
        // Without a list of touched pages the whole tree is new, so each entry has to be carried.
        anchors->elements = source.elements.mapValues(carry);
        anchors->textContainers = source.textContainers.mapValues(carry);
        anchors->paragraphs = source.paragraphs.mapValues(carryParagraphs);
        anchors->tables = source.tables.mapValues(carryTable);
    }
    anchors->mediaEntries = source.mediaEntries;
    anchors->masterPageNames = source.masterPageNames;
    anchors->retired = source.retired;
    return anchors;
}

// Returns the part's automatic-styles element and creates it when absent, so that a style pool has
// a parent to write into.
XElement& OdpPatcher::automaticStyles(XElement& root, OdfNames& names)
{
    if (XElement* found = root.element(kOdfOfficeNs, u"automatic-styles"))
        return *found;
    // The sequence covers the children of both document roots, so one list serves content.xml and
    // styles.xml. In a content root with font-face-decls and body, the new element belongs between
    // the two.
    static const std::array<XName, 6> order{
        XName{kOdfOfficeNs, QStringLiteral("scripts")},           XName{kOdfOfficeNs, QStringLiteral("font-face-decls")},
        XName{kOdfOfficeNs, QStringLiteral("styles")},            XName{kOdfOfficeNs, QStringLiteral("automatic-styles")},
        XName{kOdfOfficeNs, QStringLiteral("master-styles")},     XName{kOdfOfficeNs, QStringLiteral("body")},
    };
    XElementPtr made = names.element(kOdfOfficeNs, u"automatic-styles");
    // The reference is taken before the pointer is moved into the tree. The element itself does
    // not move, so the reference stays good afterwards.
    XElement& result = *made;
    root.insertOrdered(std::move(made), order);
    return result;
}

// Builds the patch's working state, and the order matters. Anchors come first because the name
// helpers, definitions and pools work on their trees. The writers need those in turn, and the
// scopes come last because partScope stores plain pointers to what was made before, the chart host
// included.
void OdpPatcher::setUp()
{
    m_anchors = m_local ? rereadTouchedPages() : rereadAnchors();
    // Only timing edits look effects' targets up, and a page-local patch
    // takes none: it spares the look at every anchor.
    if (!m_local)
        m_fileTargets = std::make_unique<OdpTargetIndex>(*m_anchors);
    XElement& contentRoot = *m_anchors->content->root();
    XElement* stylesRoot = m_anchors->styles ? m_anchors->styles->root() : nullptr;
    m_cn = std::make_unique<OdfNames>(&contentRoot);
    if (stylesRoot)
        m_ownSn = std::make_unique<OdfNames>(stylesRoot);
    // Without a styles root, m_sn points at the content part's names, so the definitions below
    // still get a valid reference. Code that really writes to styles.xml has to test for the part
    // itself.
    m_sn = m_ownSn ? m_ownSn.get() : m_cn.get();
    XElement* officeStyles = stylesRoot ? stylesRoot->element(kOdfOfficeNs, u"styles") : nullptr;
    m_defs = std::make_unique<OdpNamedDefs>(officeStyles, *m_sn);
    // A fill that needs a named definition has no place without office:styles;
    // writing it as another kind of fill would change the look.
    m_defs->missingStyles = [this] { unsupported(m_current, QStringLiteral("styles.xml")); };

    // Both pools receive the names of all three style scopes, so a name used in one part is also
    // reserved in the other. Styles without a name have nothing to reserve.
    std::set<QString> reserved;
    const OdfStyleSheet& sheet = *m_anchors->sheet;
    for (const auto* map : {&sheet.namedStyles(), &sheet.stylesAutoStyles(), &sheet.contentAutoStyles()})
        for (const auto& [key, style] : *map)
            if (!style.name.isEmpty())
                reserved.insert(style.name);
    // automaticStyles runs here at once, so a part that lacked the element has an empty one in its
    // tree from this point on, even if no style is added later.
    m_contentPool = std::make_unique<AutoStylePool>(automaticStyles(contentRoot, *m_cn), *m_cn, false, reserved);
    if (stylesRoot)
        m_stylesPool = std::make_unique<AutoStylePool>(automaticStyles(*stylesRoot, *m_sn), *m_sn, true, reserved);

    // These callbacks read the theme, colours, colour map and anchors at the moment they are
    // called. One writer can therefore serve entities under different masters, provided
    // useColorsOf has run for the entity being written.
    OdpStyleEnvironment environment;
    environment.resolveColor = [this](const model::Ref<model::ColorValue>& color) {
        return model::ColorMath::settle(color, *m_themeColors, *m_colorMap);
    };
    environment.slotOf = [this](model::ThemeColorRole role) { return m_colorMap->slotOf(role); };
    environment.familyName = [this](const model::FontRef& font) { return odpFamilyName(font, m_theme.get()); };
    environment.imageHref = [this](const QString& mediaId) -> std::optional<QString> {
        const QString* path = m_anchors->mediaEntries.find(mediaId);
        return path ? std::optional<QString>(*path) : std::nullopt;
    };
    m_styleWriter = std::make_unique<OdpStyleWriter>(*m_cn, *m_defs, environment);
    // The manifest is passed as a callback, so setUp does not read it itself: manifestPart parses
    // it when the chart host first asks.
    m_charts = std::make_unique<OdpChartHost>(
        m_package, *m_edit, [this]() -> XmlPart& { return manifestPart(); },
        std::make_shared<model::Resolver>(m_edited));
    // The two scopes name different drawing layers, "layout" for content.xml and
    // "backgroundobjects" for styles.xml. Each one is also bound to the names, pool and root of
    // its own part.
    m_contentScope = partScope(*m_cn, *m_contentPool, contentRoot, QStringLiteral("layout"), *m_styleWriter);
    m_contentWriter = std::make_unique<OdpPartWriter>(*m_contentScope);
    if (stylesRoot) {
        // Moving the environment is right only because this is its last use. The content style
        // writer above has to be built before it.
        m_stylesStyleWriter = std::make_unique<OdpStyleWriter>(*m_sn, *m_defs, std::move(environment));
        m_stylesScope = partScope(*m_sn, *m_stylesPool, *stylesRoot, QStringLiteral("backgroundobjects"),
                                  *m_stylesStyleWriter);
        m_stylesWriter = std::make_unique<OdpPartWriter>(*m_stylesScope);
    }
}

// Gathers what the shared writers need for one part. The scope holds plain pointers to the
// arguments, to the chart host and to the one loss list both scopes share, and its callbacks
// capture this patcher, so all of them must outlive it.
std::unique_ptr<OdpWriteScope> OdpPatcher::partScope(OdfNames& names, AutoStylePool& pool, XElement& root,
                                                     const QString& layer, OdpStyleWriter& styles)
{
    auto scope = std::make_unique<OdpWriteScope>(m_edited);
    scope->names = &names;
    scope->pool = &pool;
    scope->styles = &styles;
    scope->partRoot = &root;
    scope->embedded = m_charts.get();
    scope->namedStyle = [this](const QString& styleId) { return namedStyle(styleId); };
    scope->classStyle = [this](const model::SlideObject& object) { return classStyle(object); };
    scope->presentationClass = [this](const model::SlideObject& object) { return presentationClass(object); };
    // An unknown media id gives an empty optional instead of an empty path, which lets the writer
    // tell "no entry" from an entry.
    scope->mediaHref = [this](const QString& mediaId) -> std::optional<QString> {
        const QString* path = m_anchors->mediaEntries.find(mediaId);
        return path ? std::optional<QString>(*path) : std::nullopt;
    };
    scope->slideHref = [this](const QString& slideId) { return slideHref(slideId); };
    scope->layer = layer;
    scope->losses = &m_scopeLosses;
    scope->xmlId = [this](const QString& modelId) { return xmlIdOf(modelId); };
    scope->tableTemplate = [this](const QString& name) { return hasTableTemplate(name); };
    scope->spelled = [this](const model::SlideObject& object) { return spell(object); };
    scope->linesByFaces = m_anchors->sheet->shapeFontIndependentLines(nullptr, nullptr);
    return scope;
}

// Entities outside styles.xml get the content scope. The styles scope exists only when that part
// has a root, and the dereference after the check relies on unsupported() not returning.
OdpWriteScope& OdpPatcher::scopeFor(const QString& entityId)
{
    if (!inStyles(entityId))
        return *m_contentScope;
    if (!m_stylesScope)
        unsupported(entityId, QStringLiteral("styles.xml"));
    return *m_stylesScope;
}

// Gives a style's name with its ODF family. An unknown id gives nothing, and any family other than
// presentation or paragraph is written as graphic.
std::optional<std::pair<QString, QString>> OdpPatcher::namedStyle(const QString& styleId) const
{
    const model::Ref<model::NamedStyle> style = m_edited.find<model::NamedStyle>(styleId);
    if (!style)
        return std::nullopt;
    QString family;
    switch (style->family()) {
    case model::StyleFamily::presentation: family = QStringLiteral("presentation"); break;
    case model::StyleFamily::paragraph: family = QStringLiteral("paragraph"); break;
    default: family = QStringLiteral("graphic"); break;
    }
    return std::make_pair(style->name(), family);
}

// Searches from the nearest source outwards. A slide answers with the attribute on its page
// element, else through its layout. Other entities answer from the recorded names, and a layout
// without a name there falls back to its master. So a slide without the attribute, whose layout
// has no recorded name, ends up with the name of that layout's master.
std::optional<QString> OdpPatcher::masterPageOf(const model::Entity& entity) const
{
    if (entity.is<model::Slide>()) {
        if (const auto name = drawAttr(findElement(entity.id()), u"master-page-name"))
            return name;
        const auto layout = m_edited.layoutOf(entity.as<model::Slide>());
        return layout ? masterPageOf(*layout) : std::nullopt;
    }
    if (const QString* name = m_anchors->masterPageNames.find(entity.id()))
        return *name;
    if (entity.is<model::Layout>())
        if (const auto master = m_edited.masterOf(entity.as<model::Layout>()))
            return masterPageOf(*master);
    return std::nullopt;
}

// A link target is the page name behind a hash sign, so a page named Intro gives "#Intro". Names
// chosen for pages added by this patch are tried first, then the name on the page's element.
// Without either there is no target, and the caller gets an empty optional.
std::optional<QString> OdpPatcher::slideHref(const QString& slideId) const
{
    if (const auto added = m_addedPages.find(slideId); added != m_addedPages.end())
        return u'#' + added->second;
    if (const auto name = drawAttr(findElement(slideId), u"name"))
        return u'#' + *name;
    return std::nullopt;
}

// Keeps an id the file already has, asking for draw:id before xml:id, so existing references stay
// valid. Otherwise a fresh one is made and remembered per model id, and repeated calls return the
// same value even before the element exists.
QString OdpPatcher::xmlIdOf(const QString& modelId)
{
    XElement* element = findElement(modelId);
    if (element) {
        if (auto id = element->odfAttr(kOdfDrawNs, u"id"))
            return *id;
        if (auto id = element->odfAttr(kXmlNamespace, u"id"))
            return *id;
    }
    auto remembered = m_freshIds.find(modelId);
    if (remembered == m_freshIds.end())
        remembered = m_freshIds.emplace(modelId, freshId(QStringLiteral("pellavo-") + modelId)).first;
    // The id is stored on the element only if there is one yet. Both attributes get the same
    // value, and the draw prefix comes from the names of the part that holds the element, since
    // the two parts may bind different prefixes.
    if (element) {
        element->setAttribute(kXmlNamespace, u"id", remembered->second, u"xml");
        OdfNames& names = m_anchors->isInStyles(*element) ? *m_sn : *m_cn;
        element->setAttribute(kOdfDrawNs, u"id", remembered->second, names.prefixFor(kOdfDrawNs));
    }
    return remembered->second;
}

// Looks only at office:styles of styles.xml, so without that part or element the answer is false.
bool OdpPatcher::hasTableTemplate(const QString& name) const
{
    const XElement* root = m_anchors->styles ? m_anchors->styles->root() : nullptr;
    const XElement* styles = root ? root->element(kOdfOfficeNs, u"styles") : nullptr;
    if (!styles)
        return false;
    for (const XElement* tmpl : styles->elements(kOdfTableNs, u"table-template")) {
        const auto own = tmpl->odfAttr(kOdfTableNs, u"name");
        // table:name decides when present, and text:style-name is consulted only in its absence. A
        // template with neither compares as an empty optional and matches no name.
        if ((own ? own : tmpl->odfAttr(kOdfTextNs, u"style-name")) == name)
            return true;
    }
    return false;
}

// Works in two steps: spellDefaults writes out inherited properties, then a shape's gradient is
// adapted to its placement. Null means the object can be written as it stands, so callers must
// test the result.
model::Ref<model::SlideObject> OdpPatcher::spell(const model::SlideObject& object)
{
    model::Ref<model::SlideObject> spelled = spellDefaults(object);
    const model::SlideObject& written = spelled ? *spelled : object;
    if (!written.is<model::ShapeObject>() || !foreignFile())
        return spelled;
    // The frame is asked of the writer for the part the object lives in, and of the spelled copy
    // when there is one.
    const model::EmuFrame frame = writerFor(object.id()).frameOf(written);
    const model::Ref<model::AppearanceProps> look = appearanceAsWritten(written, OdfPlacement::of(frame));
    // appearanceAsWritten hands back the same reference when it changed nothing. Comparing
    // references thus avoids a needless copy and keeps null as the sign for an unchanged object.
    return look == written.base().appearance ? spelled : written.withAppearance(look);
}

model::Ref<model::AppearanceProps> OdpPatcher::appearanceAsWritten(const model::SlideObject& object,
                                                                  const OdfPlacement& at)
{
    const model::Ref<model::AppearanceProps>& own = object.base().appearance;
    if (!at.any() || !object.is<model::ShapeObject>() || !foreignFile())
        return own;
    model::Ref<model::Fill> fill = own->fill;
    // A shape without a fill of its own takes the resolved one, so that an inherited gradient is
    // also considered for its placement.
    if (!fill) {
        const model::Ref<model::ResolvedObject> resolved = scopeFor(object.id()).resolver->resolveObject(object.id());
        fill = resolved ? resolved->appearance.fill : nullptr;
    }
    const model::Ref<model::Fill> written = odfGradientAsWritten(fill, at);
    // When the fill needs no change, the own look is returned as it was. An inherited fill then
    // stays inherited and is not pinned to the shape.
    if (written == fill)
        return own;
    model::AppearanceProps look = *own;
    look.fill = written;
    return model::makeRef<model::AppearanceProps>(std::move(look));
}

// Returns a copy with defaults written out, or null when there is nothing to spell: for an object
// with a style or placeholder, a kind not listed below, a chart with an empty look, or a file for
// which foreignFile() is false.
model::Ref<model::SlideObject> OdpPatcher::spellDefaults(const model::SlideObject& object)
{
    if (object.base().styleId || object.base().placeholder)
        return nullptr;
    switch (object.kind()) {
    case model::EntityKind::chartObject:
        // A chart's frame is drawn only with a look of its own; filling in
        // the defaults would give it a fill and a line it does not show here.
        if (object.base().appearance->isEmpty())
            return nullptr;
        break;
    case model::EntityKind::diagramObject:
    case model::EntityKind::mediaObject:
    case model::EntityKind::tableObject:
    case model::EntityKind::connectorObject:
    case model::EntityKind::shapeObject: break;
    default: return nullptr;
    }
    if (!foreignFile())
        return nullptr;
    const auto root = m_edited.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const model::DocumentDefaults defaults = root ? root->defaults() : model::DocumentDefaults{};
    const model::Ref<model::FormatDefaults> format = root ? root->formatDefaults() : model::FormatDefaults::odf();

    // The look: the object's own, then the document's defaults, the format's,
    // and what this program shows when nothing sets a property.
    model::Ref<model::AppearanceProps> appearance =
        model::AppearanceProps::inherit(object.base().appearance, defaults.appearance);
    // The first argument of inherit wins, so each further call only fills gaps the earlier ones
    // left. Swapping two calls would let a weaker default override a stronger one.
    appearance = model::AppearanceProps::inherit(appearance, format->appearance);
    appearance = model::AppearanceProps::inherit(appearance, model::ObjectResolution::standardAppearance());
    model::Ref<model::SlideObject> spelled = object.withAppearance(appearance);
    const model::Ref<model::TextBody> body = object.text();
    // Only shapes go on to have their text defaults spelled. The other kinds, and shapes without a
    // text body, are done once the look is complete.
    if (!body || !object.is<model::ShapeObject>())
        return spelled;

    model::Ref<model::BodyProps> props = model::BodyProps::inherit(body->props, *defaults.body);
    props = model::BodyProps::inherit(props, *format->body);
    props = model::BodyProps::inherit(props, model::TextResolution::standardBody());

    // An object without an owner or master leaves this null, and the levels below then start from
    // an empty style.
    model::Ref<model::Master> master;
    if (const model::EntityRef owner = m_edited.ownerOf(object.id()))
        master = m_edited.masterFor(*owner);
    const model::Ref<model::TextLevels> masterLevels =
        master ? master->textStylesFor(model::TextStyleRole::other) : nullptr;
    // Under the master's levels: a plain paragraph, first in the format's
    // character defaults, then in the program's own.
    const auto plain = model::ParagraphProps::plain();
    const model::TextLevelStyle formatLevel{plain, format->run};
    const model::TextLevelStyle builtInLevel{plain,
                                             model::makeRef<model::RunProps>(model::TextResolution::standardRun())};
    model::TextLevels levels;
    // Each of the nine levels is merged from strong to weak: the body's own list style, the
    // master's, the document's, the format's and the built-in one. A property set by both document
    // and format keeps the document's value, because that was merged first.
    for (int i = 0; i < 9; ++i) {
        model::Ref<model::TextLevelStyle> below =
            masterLevels ? masterLevels->styleAt(i) : model::TextLevelStyle::empty();
        below = model::TextLevelStyle::inherit(below, *defaults.levels->styleAt(i));
        below = model::TextLevelStyle::inherit(below, formatLevel);
        below = model::TextLevelStyle::inherit(below, builtInLevel);
        levels.levels.push_back(model::TextLevelStyle::inherit(body->listStyle->styleAt(i), *below));
    }
    const auto& shape = spelled->as<model::ShapeObject>();
    // The text goes onto the spelled copy and not onto the original object, otherwise the look
    // filled in above would be lost.
    return shape.withText(
        body->copyWith({.listStyle = model::makeRef<model::TextLevels>(std::move(levels)), .props = props}));
}

// Sets the theme, colours and colour map that the style writers' callbacks read, so it must run
// before anything of the entity is written. Without it the previous entity's colours would still
// apply. A null entity resets to the Office colours and the default map.
void OdpPatcher::useColorsOf(const model::Entity* entity)
{
    const model::Ref<model::Master> master = entity ? m_edited.masterFor(*entity) : nullptr;
    m_theme = master ? m_edited.find<model::DeckTheme>(master->themeId()) : nullptr;
    *m_themeColors = m_theme ? m_theme->colorsOrOffice() : model::ThemeColors::office();
    *m_colorMap = entity ? m_edited.colorMapFor(*entity) : model::ColorMap();
}

// The manifest is parsed on first use and then kept, so all callers edit one tree and see each
// other's entries.
XmlPart& OdpPatcher::manifestPart()
{
    if (!m_manifestPart)
        m_manifestPart = std::make_shared<XmlPart>(m_package.readXml(u"META-INF/manifest.xml"));
    return *m_manifestPart;
}

XmlPart* OdpPatcher::settingsPart()
{
    // A separate flag records the attempt, because a null part is also the valid result for a
    // package without settings.xml. Testing the pointer alone would search such a package again on
    // each call.
    if (!m_settingsRead) {
        m_settingsRead = true;
        if (m_package.contains(u"settings.xml"))
            m_settingsPart = std::make_shared<XmlPart>(m_package.readXml(u"settings.xml"));
    }
    return m_settingsPart.get();
}

// The set is computed once from the edited document and kept. An empty set counts as computed too,
// since the optional is what gets tested.
const std::set<QString>& OdpPatcher::mediaRefs()
{
    if (!m_mediaRefs) {
        const std::vector<QString> ids = m_edited.referencedMediaIds();
        m_mediaRefs.emplace(ids.begin(), ids.end());
    }
    return *m_mediaRefs;
}

} // namespace pellavo::formats
