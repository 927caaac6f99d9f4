// Master pages of styles.xml into masters, layouts and their themes; the
// slide size from page layouts; common styles into named styles.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/odf_units.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_theme_annotation.h"
#include "formats/odp/odp_xml.h"
#include "formats/xml/odp_masters_record.h"
#include "model/document/document_root.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"

#include <QRegularExpression>

#include <cmath>

namespace pellavo::formats {

namespace {

using MastersJson = OdpMastersRecord::Json;

// The slide size when no page layout gives one: 28 cm × 21 cm.
constexpr int64_t kOdpDefaultSlideWidth = 10080000;
// An EMU length is 360000 per centimetre, so 21 cm gives 21 × 360000 = 7560000 and 28 cm gives
// 10080000.
constexpr int64_t kOdpDefaultSlideHeight = 7560000;
// Page sizes are clamped to one inch ... 56 inches.
constexpr int64_t kOdpMinSlideSide = 914400;
// 56 × 914400 EMU per inch.
constexpr int64_t kOdpMaxSlideSide = 51206400;
// Bounds a length while it is still a double: 1e15 lies far inside the range of int64_t, so
// slideSize can round and cast what passes without overflow.
constexpr double kOdpMaxPageLength = 1e15;
// A style's parent chain is followed for at most this many steps.
constexpr int kOdpMaxStyleChain = 48;

// Last resort of defaultFont, when the graphic default style names neither a family nor a font
// face.
const QString kOdpDefaultFont = QStringLiteral("Liberation Sans");

// The result points into the object passed in, so it lasts no longer than that object does. A
// value that is not a JSON object gives null just like a missing key, which lets callers walk a
// damaged annotation without checking types first.
const MastersJson* mastersMember(const MastersJson& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A number or other non-string value counts as missing and is not converted.
std::optional<QString> mastersString(const MastersJson& object, const char* key)
{
    const MastersJson* value = mastersMember(object, key);
    return value && value->is_string() ? std::optional<QString>(QString::fromStdString(value->get<std::string>()))
                                       : std::nullopt;
}

// The pattern wants a letter or digit first and then at most 95 letters, digits, dots, underscores
// or dashes, so an empty id or one such as ".a" is turned down.
bool mastersIdLooksRight(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,95}$"));
    return pattern.match(id).hasMatch();
}

// loext:color names and the slots they fill.
std::optional<model::ThemeSlot> odpThemeSlotOf(QStringView name)
{
    if (name == u"followed-hyperlink")
        return model::ThemeSlot::followedHyperlink;
    // The hyphenated spelling above is the one accepted for this slot. The camel-case spelling is
    // refused here, before the general lookup gets to see it.
    if (name == u"followedHyperlink")
        return std::nullopt;
    return model::themeSlotFromName(name);
}

} // namespace

// Gives an empty object when the record is absent, so later lookups find nothing and each value
// falls back on its own.
MastersJson OdpReader::mastersAnnotation() const
{
    auto record = OdpMastersRecord::read(m->meta.get());
    return record ? std::move(record->second) : MastersJson::object();
}

// Takes the map as a whole or not at all: one unknown or unmappable role, or one slot that is no
// known name, discards the other entries too. Roles the value does not mention keep what a default
// ColorMap gives them.
std::optional<model::ColorMap> OdpReader::colorMapOf(const OdpMastersRecord::Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    model::ColorMap map;
    for (const auto& [key, slotName] : value.items()) {
        const auto role = model::themeColorRoleFromName(QString::fromStdString(key));
        if (!role || !model::isMappable(*role) || !slotName.is_string())
            return std::nullopt;
        const auto slot = model::themeSlotFromName(QString::fromStdString(slotName.get<std::string>()));
        if (!slot)
            return std::nullopt;
        map = map.withSlot(*role, *slot);
    }
    return map;
}

// Decides which master pages are really layouts. It collects the annotation's records, pairs each
// page with a record, then sets masterName on the pages whose link resolves. readMasters tells
// masters from layouts by that field, so this has to run before it reads the first master.
void OdpReader::linkLayouts(const OdpMastersRecord::Json& annotation)
{
    struct LayoutRecord {
        QString master;
        std::optional<QString> name;
        std::optional<QString> role;
        int64_t shared = 0;
    };
    // Keyed by the layout's display name. QHash::insert replaces, so the last record for a
    // repeated name stands.
    QHash<QString, LayoutRecord> records;
    if (const MastersJson* masters = mastersMember(annotation, "masters"); masters && masters->is_array()) {
        for (const MastersJson& master : *masters) {
            const auto page = mastersString(master, "page");
            const MastersJson* layouts = mastersMember(master, "layouts");
            if (!page || !layouts || !layouts->is_array())
                continue;
            // Masters and layouts put their colour maps into the same table under their page
            // names; readMaster and readLayout look them up there by display name.
            if (const MastersJson* map = mastersMember(master, "colorMap"))
                if (auto colorMap = colorMapOf(*map))
                    m->metaColorMaps.insert(*page, *colorMap);
            // An id that fails the pattern is left out, and readMaster then draws a new one for
            // the page.
            if (const auto id = mastersString(master, "id"); id && mastersIdLooksRight(*id))
                m->metaMasterIds.insert(*page, *id);
            for (const MastersJson& layout : *layouts) {
                const auto layoutPage = mastersString(layout, "page");
                if (!layoutPage)
                    continue;
                const MastersJson* shared = mastersMember(layout, "shared");
                // A shared count that is missing or not an integer becomes 0, which marks no
                // object as a copy in readLayout.
                records.insert(*layoutPage,
                               LayoutRecord{*page, mastersString(layout, "name"), mastersString(layout, "role"),
                                            shared && shared->is_number_integer() ? shared->get<int64_t>() : 0});
                if (const MastersJson* map = mastersMember(layout, "colorMap"))
                    if (auto colorMap = colorMapOf(*map))
                        m->metaColorMaps.insert(*layoutPage, *colorMap);
            }
        }
    }

    // Links name their master by display name, and the first page carrying a name is the one they
    // reach.
    QHash<QString, size_t> byDisplayName;
    std::vector<std::optional<LayoutRecord>> links(m->masterPages.size());
    for (size_t i = 0; i < m->masterPages.size(); ++i) {
        const XElement* element = m->masterPages[i].element;
        const QString display = masterDisplayName(*element);
        if (!byDisplayName.contains(display))
            byDisplayName.insert(display, i);
        // Attributes on the page itself win over the annotation. They carry no count of shared
        // objects, hence the 0; copies in such a page are known by their owner marks.
        if (const auto master = ownAttr(element, u"master"))
            links[i] = LayoutRecord{*master, ownAttr(element, u"layout-name"), ownAttr(element, u"layout-role"), 0};
        else if (const auto found = records.constFind(display); found != records.cend())
            links[i] = *found;
    }
    // A second pass is needed because a page may link to one that stands later in the list, and
    // the test below has to know whether that page has a link itself.
    for (size_t i = 0; i < m->masterPages.size(); ++i) {
        if (!links[i])
            continue;
        const auto master = byDisplayName.constFind(links[i]->master);
        // A link is dropped when its target is unknown, is the page itself or has a link of its
        // own, so the tree stays one level deep. If A names B and B names A, both stay masters. If
        // A names B and B names C, which has no link, B becomes a layout of C and A stays a
        // master.
        if (master == byDisplayName.cend() || *master == i || links[*master])
            continue;
        OdpMasterPage& page = m->masterPages[i];
        // This stores the target's style name, not the display name the link used, since
        // readMaster compares it with master.name.
        page.masterName = m->masterPages[*master].name;
        page.layoutName = links[i]->name.value_or(masterDisplayName(*page.element));
        // A missing role and a role name the model does not know both end as "other".
        page.role = links[i]->role ? model::layoutRoleFromName(*links[i]->role).value_or(model::LayoutRole::other)
                                   : model::LayoutRole::other;
        page.shared = links[i]->shared;
    }
}

// The first page whose layout gives both sides sets the size of the whole document. A later page
// that disagrees does not change it but leads to one compatibility record.
model::SlideSize OdpReader::slideSize(const std::vector<const XElement*>& masterPages)
{
    const auto side = [](const XElement* properties, QStringView name) -> std::optional<int64_t> {
        const auto value = OdfUnits::lengthEmu(odfView(odfAttrOf(properties, kOdfFoNs, name)));
        // A side that cannot be read, is not finite or is absurdly large counts as missing; others
        // are pulled into the permitted range. A width of 1 cm, 360000 EMU, becomes 914400.
        if (!value || !std::isfinite(*value) || std::abs(*value) > kOdpMaxPageLength)
            return std::nullopt;
        return std::clamp<int64_t>(int64_t(std::round(*value)), kOdpMinSlideSide, kOdpMaxSlideSide);
    };
    std::optional<model::SlideSize> size;
    bool differs = false;
    for (const XElement* page : masterPages) {
        const XElement* const* layout =
            m->sheet->pageLayouts().find(styleAttr(page, u"page-layout-name").value_or(QString()));
        const XElement* properties = layout ? (*layout)->element(kOdfStyleNs, u"page-layout-properties") : nullptr;
        const auto width = side(properties, u"page-width");
        const auto height = side(properties, u"page-height");
        if (!width || !height)
            continue;
        // Sizes are compared after clamping, so pages 1 cm and 2 cm wide, both raised to 914400,
        // do not count as different.
        const model::SlideSize found{*width, *height};
        if (!size)
            size = found;
        else if (!(found == *size))
            differs = true;
    }
    if (differs)
        record(CompatLevel::visible, QStringLiteral("slideSizeDiffers"));
    return size.value_or(model::SlideSize{kOdpDefaultSlideWidth, kOdpDefaultSlideHeight});
}

// Without a theme-colors element the result is empty, not the office palette, so that readMaster
// can tell a master with its own colours from one without.
std::optional<model::ThemeColors> OdpReader::readThemeColors(const XElement* theme)
{
    const XElement* colors = theme ? theme->element(kOdfLoextNs, u"theme-colors") : nullptr;
    if (!colors)
        return std::nullopt;
    // Slots that the file leaves out, or gives in a form refused below, keep their office colour.
    model::ThemeColors result = model::ThemeColors::office();
    for (const XElement* color : colors->elements(kOdfLoextNs, u"color")) {
        const QString value = odfAttrOf(color, kOdfLoextNs, u"color-value").value_or(QString()).trimmed();
        const auto name = odfAttrOf(color, kOdfLoextNs, u"name");
        // The value has to be "#" and six more characters. For "#0066CC" the part after the mark
        // is read in base 16 as 0x0066CC.
        if (value.size() != 7 || !value.startsWith(u'#') || !name)
            continue;
        bool ok = false;
        const uint rgb = QStringView(value).mid(1).toUInt(&ok, 16);
        if (!ok)
            continue;
        if (const auto slot = odpThemeSlotOf(*name))
            result = result.withSlot(*slot, rgb);
    }
    return result;
}

// Looks at the default style of the graphic family: a direct fo:font-family comes first, then
// style:font-name resolved through the declared font faces.
QString OdpReader::defaultFont() const
{
    const XElement* const* graphic = m->sheet->defaults().find(QStringLiteral("graphic"));
    const XElement* text = graphic ? (*graphic)->element(kOdfStyleNs, u"text-properties") : nullptr;
    if (const auto family = odfAttrOf(text, kOdfFoNs, u"font-family"))
        return OdfStyleSheet::familyName(*family);
    if (const auto name = styleAttr(text, u"font-name")) {
        const QString* face = m->sheet->fontFaces().find(*name);
        // A name without a declared face is used as the family name itself.
        return face ? *face : *name;
    }
    return kOdpDefaultFont;
}

// Headings and body share the document's default font here.
model::Ref<model::DeckTheme> OdpReader::defaultTheme(const QString& id) const
{
    const model::ThemeFontSpec font{defaultFont()};
    return model::makeRef<model::DeckTheme>(id, QString(), model::ThemeColors::office(), font, font, std::nullopt,
                                            std::vector<model::Ref<model::Fill>>{}, 0);
}

// Uses the theme colours and colour map that readMaster took from the first master with theme
// colours, so it has that content once the masters have been read. The last member stays empty:
// there is no media lookup as in readMaster.
OdfStyleContext OdpReader::documentStyleContext() const
{
    return OdfStyleContext{m->themeColors, m->colorMap, {}};
}

// Relies on styleIds being filled beforehand: a style without an id there is passed over, as is
// one whose family the model does not know.
void OdpReader::readNamedStyles()
{
    const OdfStyleContext context = documentStyleContext();
    for (const auto& [key, style] : m->sheet->namedStyles()) {
        const auto family = model::styleFamilyFromName(style.family);
        const auto id = m->styleIds.constFind(key);
        if (!family || id == m->styleIds.cend())
            continue;
        std::optional<QString> parentId;
        if (style.parentName) {
            // A parent that has no id of its own is treated as no parent, so that the new style
            // does not refer to something unlisted.
            const auto parent = m->styleIds.constFind(OdfStyleSheet::key(style.family, *style.parentName));
            if (parent != m->styleIds.cend())
                parentId = *parent;
        }
        // A chain that runs in a circle or too deep names no parent.
        const OdfStyle* current = &style;
        // Walks up the parents until the chain ends, which leaves parentId as it is. Coming back
        // to the starting style clears it: with A → B → A, step 2 is A again. A circle that leaves
        // the start out, such as A → B → C → B, is caught at step 48, where current is set to the
        // start on purpose. The test compares addresses, so the sheet has to hand out the same
        // style objects both ways.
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
        const model::Ref<model::TextLevelStyle> text =
            classStyle ? model::TextLevelStyle::empty() : m->sheet->textLevelStyle(style, context);
        auto named = model::makeRef<model::NamedStyle>(
            *id, style.name, styleAttr(style.element, u"display-name"), *family, parentId,
            m->sheet->appearance(style, context), m->sheet->bodyProps(style), text->paragraph, text->run);
        m->entities.push_back(named);
        // inheritsPlaceholderStyle compares against the styles in this table, and finds no match
        // for a style that has not been read yet.
        m->namedStylesById.insert(*id, named);
        m->anchors->elements.put(*id, style.element);
    }
}

// Stands in when the file yields no master. The three ids are drawn first because master and
// layout name each other.
QString OdpReader::defaultMaster()
{
    const QString themeId = nextId(model::IdKind::theme);
    const QString masterId = nextId(model::IdKind::master);
    const QString layoutId = nextId(model::IdKind::layout);
    m->entities.push_back(defaultTheme(themeId));
    m->entities.push_back(model::makeRef<model::Master>(masterId, QString(), themeId, model::ColorMap(), nullptr,
                                                        QStringList{}, QStringList{layoutId}));
    m->entities.push_back(model::makeRef<model::Layout>(layoutId, masterId));
    m->defaultLayoutId = layoutId;
    return masterId;
}

// Results come in the order of the entities, not of the ids. Objects without a placeholder are
// filtered out, and users of these lists depend on that: the linksOf helpers dereference the
// placeholder unchecked.
std::vector<model::Ref<model::SlideObject>> OdpReader::placeholdersOf(const QStringList& ids) const
{
    const std::set<QString> wanted(ids.begin(), ids.end());
    std::vector<model::Ref<model::SlideObject>> out;
    for (const model::EntityRef& entity : m->entities)
        if (auto object = model::entityCast<model::SlideObject>(entity);
            object && wanted.count(object->id()) && object->base().placeholder)
            out.push_back(std::move(object));
    return out;
}

void OdpReader::dropMasterCopies(const QStringList& ids)
{
    std::set<QString> drop(ids.begin(), ids.end());
    // Children are stored before the group that holds them, so one pass can miss deeper levels.
    // With shape S in group H in group G, stored S, H, G, and G to be dropped, the first pass adds
    // H, the second adds S and the third finds nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const model::EntityRef& entity : m->entities)
            if (const auto object = model::entityCast<model::SlideObject>(entity);
                object && drop.count(object->base().parentId) && drop.insert(object->id()).second)
                grew = true;
    }
    std::erase_if(m->entities, [&drop](const model::EntityRef& entity) { return drop.count(entity->id()) > 0; });
    for (const QString& id : drop) {
        m->objects.remove(id);
        m->anchors->forget(id);
    }
    // Element ids that lead to a removed object go too, or a later lookup would return the id of
    // an object that no longer exists.
    for (auto it = m->elementIds.begin(); it != m->elementIds.end();)
        it = drop.count(*it) ? m->elementIds.erase(it) : std::next(it);
}

// The master's id and placeholders must be set by now, as the layout takes over both. The context
// comes by value, so a colour map set for this layout does not leak into the next.
QString OdpReader::readLayout(OdpMasterPage& layout, const OdpMasterPage& master, OdfStyleContext context)
{
    // Stays empty when the annotation has no map for this page, so the layout states none of its
    // own.
    std::optional<model::ColorMap> colorMap;
    if (const auto found = m->metaColorMaps.constFind(masterDisplayName(*layout.element));
        found != m->metaColorMaps.cend()) {
        colorMap = *found;
        context.colorMap = *found;
    }
    const QString layoutId = nextId(model::IdKind::layout);
    layout.layoutId = layoutId;
    layout.masterId = master.masterId;
    (void)m->classTexts.classTextsOf(*m->sheet, layout.name, context);

    OdpPageContext page;
    page.inContent = false;
    page.masterName = layout.name;
    page.styleContext = context;
    page.isLayout = true;
    page.masterPlaceholders = master.placeholders;
    const QStringList objects = readChildren(*layout.element, layoutId, page, 0);

    // Objects that repeat the master's are marked one by one, or, in files
    // without marks, counted from the front.
    bool marked = false;
    // One mark on any direct child switches counting off for the whole page.
    for (const XNodePtr& node : layout.element->childNodes())
        if (const XElement* child = node->tryAs<XElement>(); child && ownAttr(child, u"owner")) {
            marked = true;
            break;
        }
    QStringList copies;
    QStringList children;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const XElement* const* element = m->anchors->elements.find(objects[i]);
        const auto owner = element ? ownAttr(*element, u"owner") : std::nullopt;
        // Without marks, a shared count of 2 and four objects make the first two copies and the
        // other two the layout's own. Once the page has a mark, an unmarked object is the layout's
        // own wherever it stands.
        const bool copy = owner == u"master" || (!owner && !marked && i < layout.shared);
        (copy ? copies : children).append(objects[i]);
    }
    if (!copies.isEmpty())
        dropMasterCopies(copies);
    layout.placeholders = placeholdersOf(children);

    model::Ref<model::Fill> background = pageFill(*layout.element, context, false);
    // Both fills are worked out in the layout's context, so they are compared under the same
    // colours. When they match, the layout states no background of its own.
    if (background && model::fillEquals(background, pageFill(*master.element, context, false)))
        background = nullptr;
    // The master's objects are shown unless the attribute is exactly "false"; a missing attribute
    // means shown.
    m->entities.push_back(model::makeRef<model::Layout>(
        layoutId, master.masterId, layout.layoutName.value_or(layout.name), layout.role, std::move(background),
        colorMap, ownAttr(layout.element, u"show-master") != u"false", children));
    m->anchors->elements.put(layoutId, layout.element);
    m->anchors->masterPageNames.put(layoutId, layout.name);
    return layoutId;
}

// Works in an order the later steps need: document colours, ids and theme, then the master's own
// objects, then its layouts, which use the master's id and placeholders, and last the master
// entity with the collected ids.
QString OdpReader::readMaster(OdpMasterPage& master, const MastersJson& annotation, const std::set<QString>& usedNames)
{
    const QString display = masterDisplayName(*master.element);
    const XElement* themeElement = master.element->element(kOdfLoextNs, u"theme");
    const std::optional<model::ThemeColors> colors = readThemeColors(themeElement);
    const model::ColorMap colorMap = m->metaColorMaps.value(display);
    // The first master with theme colours sets them for the whole document.
    if (!m->themeColors && colors)
        m->colorMap = colorMap;
    if (!m->themeColors)
        m->themeColors = colors;
    const QString themeId = nextId(model::IdKind::theme);

    QString masterId;
    // An annotated id is used if it is still free and is then reserved. When two masters claim the
    // same id, the second gets a new one.
    if (const auto annotated = m->metaMasterIds.constFind(display);
        annotated != m->metaMasterIds.cend() && !m->takenIds.count(*annotated)) {
        masterId = *annotated;
        m->takenIds.insert(masterId);
    } else {
        masterId = nextId(model::IdKind::master);
    }
    master.masterId = masterId;

    const MastersJson* themes = mastersMember(annotation, "themes");
    const MastersJson* themeNotes = themes ? mastersMember(*themes, display.toStdString().c_str()) : nullptr;
    // A local copy that has to live to the end of the theme, because typeScale, backgrounds and
    // radius point into it.
    const MastersJson notes = themeNotes && themeNotes->is_object() ? *themeNotes : MastersJson::object();
    // Heading and body fall back to the default font separately, so one bad note does not cost the
    // other.
    const auto font = [&notes, this](const char* key) {
        const MastersJson* value = mastersMember(notes, key);
        const auto spec = value ? OdpThemeAnnotation::fontSpec(*value) : std::nullopt;
        return spec ? *spec : model::ThemeFontSpec{defaultFont()};
    };
    const MastersJson* typeScale = mastersMember(notes, "typeScale");
    const MastersJson* backgrounds = mastersMember(notes, "backgrounds");
    const MastersJson* radius = mastersMember(notes, "radius");
    m->entities.push_back(model::makeRef<model::DeckTheme>(
        themeId, odfAttrOf(themeElement, kOdfLoextNs, u"name").value_or(QString()),
        colors.value_or(model::ThemeColors::office()), font("heading"), font("body"),
        typeScale ? OdpThemeAnnotation::typeScale(*typeScale) : std::nullopt,
        backgrounds ? OdpThemeAnnotation::backgrounds(*backgrounds) : std::vector<model::Ref<model::Fill>>{},
        radius ? OdpThemeAnnotation::radius(*radius) : 0));
    if (themeElement)
        m->anchors->elements.put(themeId, themeElement);

    // A master without theme colours resolves its styles with the document's colours, which come
    // from an earlier master. The lookup captures this reader and must not outlive it.
    const OdfStyleContext context{colors ? colors : m->themeColors, colorMap,
                                  [this](const QString& href) { return mediaFor(href); }};
    // Held as a separate value, as reading the children and layouts below asks the same cache for
    // other pages.
    const OdpClassTexts classTexts = m->classTexts.classTextsOf(*m->sheet, master.name, context);
    OdpPageContext page;
    page.inContent = false;
    page.masterName = master.name;
    page.styleContext = context;
    const QStringList children = readChildren(*master.element, masterId, page, 0);
    master.placeholders = placeholdersOf(children);

    // These pointers go into m->masterPages, so that vector must not grow while masters are read;
    // readMasters has filled it before.
    std::vector<OdpMasterPage*> layoutPages;
    for (OdpMasterPage& candidate : m->masterPages)
        if (candidate.masterName == master.name)
            layoutPages.push_back(&candidate);
    QStringList layoutIds;
    // An empty layout is added when the master has no layout pages, or when its own name is among
    // usedNames even though it has some. Its id is stored on the master's page, as readLayout does
    // for a layout page.
    if (layoutPages.empty() || usedNames.count(master.name)) {
        const QString layoutId = nextId(model::IdKind::layout);
        master.layoutId = layoutId;
        m->entities.push_back(model::makeRef<model::Layout>(layoutId, masterId));
        m->anchors->masterPageNames.put(layoutId, master.name);
        layoutIds.append(layoutId);
    }
    for (OdpMasterPage* layout : layoutPages)
        layoutIds.append(readLayout(*layout, master, context));

    model::Ref<model::Fill> background = pageFill(*master.element, context, false);
    if (!background)
        if (const OdfStyle* style = m->sheet->style(u"presentation", master.name + QStringLiteral("-background"))) {
            background = m->sheet->appearance(*style, context)->fill;
            if (background && background->kind() == model::Fill::Kind::noFill)
                background = nullptr;
        }

    model::MasterTextStyles textStyles;
    for (const auto& [role, classText] : classTexts)
        if (classText.levels && !classText.levels->isEmpty())
            textStyles[role] = classText.levels;
    m->entities.push_back(model::makeRef<model::Master>(masterId, display, themeId, colorMap, std::move(background),
                                                        children, layoutIds, std::move(textStyles)));
    m->anchors->elements.put(masterId, master.element);
    m->anchors->masterPageNames.put(masterId, master.name);
    return masterId;
}

// Collects the pages, links layouts to masters, then reads each page that is not a layout. Layouts
// are read inside readMaster, and each is reached because a link can lead only to a page that
// stays a master.
QStringList OdpReader::readMasters(const XElement* masterStyles, const std::set<QString>& usedNames)
{
    if (masterStyles) {
        for (const XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page")) {
            const QString name = styleAttr(page, u"name").value_or(QString());
            // Pages without a name are skipped, and of pages with the same name the first is kept.
            if (name.isEmpty() || m->masterPageIndex.contains(name))
                continue;
            // The size before push_back is the index the new page is about to get, so these two
            // lines must keep their order.
            m->masterPageIndex.insert(name, m->masterPages.size());
            m->masterPages.push_back(OdpMasterPage{.element = page, .name = name});
        }
    }
    const MastersJson annotation = mastersAnnotation();
    linkLayouts(annotation);
    QStringList masterIds;
    for (OdpMasterPage& master : m->masterPages)
        if (!master.masterName)
            masterIds.append(readMaster(master, annotation, usedNames));
    if (masterIds.isEmpty())
        masterIds.append(defaultMaster());
    return masterIds;
}

} // namespace pellavo::formats
