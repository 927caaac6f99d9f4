// Masters, layouts and themes of a PPTX package.
//
// Each master is read with its theme (shared themes once) and the layouts it
// lists; the master entity follows its layouts in the entity list because it
// names them. Compatibility notes made while a master or layout is read are
// kept under it, so that only masters and layouts some slide uses report them.
#include "formats/pptx/pptx_color.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_text.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"

#include <array>
#include <utility>

namespace pellavo::formats {

using model::Ref;

namespace {


// Heading typeface of the built-in theme, and of a theme part whose majorFont has no latin element
// or gives it an empty typeface.
const QString kHeadingLatin = QStringLiteral("Calibri Light");
const QString kBodyLatin = QStringLiteral("Calibri");

struct RoleName {
    QStringView name;
    model::ThemeColorRole role;
};

// The attributes of p:clrMap and a:overrideClrMapping.
constexpr std::array<RoleName, 16> kRoleNames{{
    {u"bg1", model::ThemeColorRole::background1},
    {u"tx1", model::ThemeColorRole::text1},
    {u"bg2", model::ThemeColorRole::background2},
    {u"tx2", model::ThemeColorRole::text2},
    {u"accent1", model::ThemeColorRole::accent1},
    {u"accent2", model::ThemeColorRole::accent2},
    {u"accent3", model::ThemeColorRole::accent3},
    {u"accent4", model::ThemeColorRole::accent4},
    {u"accent5", model::ThemeColorRole::accent5},
    {u"accent6", model::ThemeColorRole::accent6},
    {u"hlink", model::ThemeColorRole::hyperlink},
    {u"folHlink", model::ThemeColorRole::followedHyperlink},
    {u"dk1", model::ThemeColorRole::dark1},
    {u"lt1", model::ThemeColorRole::light1},
    {u"dk2", model::ThemeColorRole::dark2},
    {u"lt2", model::ThemeColorRole::light2},
}};

// The table built from this is used in both directions: layoutRoleOf goes from type to role,
// layoutTypes from role to type. A role entered twice would keep just its first type in the
// reverse map.
struct TypeName {
    QStringView type;
    model::LayoutRole role;
};

// p:sldLayout type values the model has a role for.
constexpr std::array<TypeName, 8> kLayoutTypes{{
    {u"title", model::LayoutRole::title},
    {u"obj", model::LayoutRole::titleContent},
    {u"secHead", model::LayoutRole::section},
    {u"twoObj", model::LayoutRole::twoContent},
    {u"twoTxTwoObj", model::LayoutRole::comparison},
    {u"titleOnly", model::LayoutRole::titleOnly},
    {u"blank", model::LayoutRole::blank},
    {u"picTx", model::LayoutRole::pictureCaption},
}};

// Linear scan with an exact, case-sensitive match: "secHead" gives section, while an absent type
// or one outside the table gives other.
model::LayoutRole layoutRoleOf(const std::optional<QString>& type)
{
    if (type)
        for (const TypeName& entry : kLayoutTypes)
            if (entry.type == *type)
                return entry.role;
    return model::LayoutRole::other;
}

// Builds the theme only; the caller draws the id and pushes the entity, so that the master can
// name the same id.
Ref<model::DeckTheme> defaultTheme(const QString& id)
{
    return model::makeRef<model::DeckTheme>(id, QString(), model::ThemeColors::office(),
                                            model::ThemeFontSpec{kHeadingLatin}, model::ThemeFontSpec{kBodyLatin},
                                            std::nullopt, std::vector<Ref<model::Fill>>{}, 0);
}

// Starts from the built-in palette and overwrites slot by slot, so a partial scheme still yields a
// full set of colours.
model::ThemeColors readThemeColors(const XElement* clrScheme)
{
    model::ThemeColors colors = model::ThemeColors::office();
    for (int i = 0; i < model::kThemeSlotCount; ++i) {
        // The loop index is cast straight to the enum, which holds only while the slots are
        // numbered from 0 without gaps up to kThemeSlotCount.
        const auto slot = model::ThemeSlot(i);
        // Only fixed colours count: a scheme colour inside the scheme itself
        // would be circular, so the slot keeps its built-in value.
        const Ref<model::ColorValue> color = colorOf(aChild(clrScheme, PptxColorNames::slotNames(slot)));
        if (color && color->isFixed())
            colors = colors.withSlot(slot, color->as<model::FixedColor>().rgb);
    }
    return colors;
}

// An empty typeface counts as none. With typeface "" on the latin element, readFontSpec therefore
// takes its default instead of passing an empty font name to the model.
std::optional<QString> typefaceOf(const XElement* font, QStringView child)
{
    const XElement* element = aChild(font, child);
    std::optional<QString> typeface = element ? element->attr(u"typeface") : std::nullopt;
    if (typeface && typeface->isEmpty())
        return std::nullopt;
    return typeface;
}

// Only the latin face has a default; the ea and cs faces stay unset when the theme names none.
model::ThemeFontSpec readFontSpec(const XElement* font, const QString& latinDefault)
{
    return model::ThemeFontSpec{typefaceOf(font, u"latin").value_or(latinDefault), typefaceOf(font, u"ea"),
                                typefaceOf(font, u"cs")};
}

// A null element gives an empty vector, so a loop over an absent list simply runs zero times.
std::vector<XElement*> masterPChildren(const XElement* element, QStringView localName)
{
    if (!element)
        return {};
    return element->elements(PptxNamespaces::p, localName).toVector();
}

} // namespace

// Used by readMasters when no master reads. The theme is pushed ahead of the master that names it.
// Neither themeFormatOfMaster nor themePartOfMaster gets an entry, so readSlide finds nothing
// there and leaves those context fields as they were.
QString PptxReader::addDefaultMaster()
{
    const QString themeId = newId(model::IdKind::theme);
    const QString masterId = newId(model::IdKind::master);
    entities.push_back(defaultTheme(themeId));
    entities.push_back(model::makeRef<model::Master>(masterId, QString(), themeId, model::ColorMap()));
    return masterId;
}

// The part's root must already be known to be a sldMaster, as readMasters checks; it is
// dereferenced here without a test. With outlineOnly the shapes, text styles and background are
// skipped, but the ids, theme, layouts, name and colour map are still read, so other entities can
// refer to the master as usual.
QString PptxReader::readMaster(PptxPart& part, const Ref<model::TextLevels>& notesLevels, bool outlineOnly)
{
    const QString masterId = newId(model::IdKind::master);
    // Set before anything is read, because notes are filed under the owner in force when they are
    // made. The slide id is cleared as well, since noteCompat would otherwise fill it in.
    m_compat.setOwner(masterId);
    currentSlideId.reset();
    const XElement& root = *part.root();

    QString themeId;
    const PptxStyleLists* themeFormat = nullptr;
    QString themePart;
    const OpcRelationship* themeRel = part.relationshipOfType(PptxRelationshipTypes::theme);
    // The explicit this-> is needed: the parameter named part hides the method of that name.
    PptxPart* theme = themeRel ? this->part(themeRel->targetEntry) : nullptr;
    if (theme && isA(theme->root(), u"theme")) {
        // The style lists stay owned by themesByPart, so the pointer can be copied into contexts
        // and into themeFormatOfMaster. It stays null when the built-in theme is used, and
        // styleListsOf then supplies empty lists.
        std::tie(themeId, themeFormat) = readTheme(*theme);
    } else {
        themeId = newId(model::IdKind::theme);
        entities.push_back(defaultTheme(themeId));
    }
    // A theme part of the wrong kind is still named, so that saving knows it.
    if (theme)
        themePart = theme->name();
    // readSlide comes back to these two maps by way of the slide's layout and that layout's
    // master.
    themeFormatOfMaster[masterId] = themeFormat;
    themePartOfMaster[masterId] = themePart;

    PptxReadContext ctx;
    ctx.part = &part;
    ctx.ownerId = masterId;
    ctx.themeFormat = themeFormat;
    ctx.themePart = themePart;

    const XElement* cSld = pChild(&root, u"cSld");
    QStringList children;
    model::MasterTextStyles textStyles;
    Ref<model::Fill> background;
    if (!outlineOnly) {
        children = shapeTree(pChild(cSld, u"spTree"), masterId, ctx, 0);
        // Notes on the text styles and background belong to the master, not
        // to the last object of its tree.
        currentEntityId.reset();

        const XElement* txStyles = pChild(&root, u"txStyles");
        noteTextDetail(txStyles);
        // Empty levels are left out, so a role present in the map has at least some formatting.
        const auto addStyle = [&textStyles](model::TextStyleRole role, const Ref<model::TextLevels>& levels) {
            if (levels && !levels->isEmpty())
                textStyles.emplace(role, levels);
        };
        addStyle(model::TextStyleRole::title, readTextLevels(pChild(txStyles, u"titleStyle")));
        addStyle(model::TextStyleRole::body, readTextLevels(pChild(txStyles, u"bodyStyle")));
        addStyle(model::TextStyleRole::other, readTextLevels(pChild(txStyles, u"otherStyle")));
        addStyle(model::TextStyleRole::notes, notesLevels);

        background = readBackground(pChild(cSld, u"bg"), ctx);
    }
    // Passed on before the master entity takes the list by move further down. An outline-only
    // master is entered with an empty list.
    childrenOf.put(masterId, children);

    QStringList layoutIds;
    for (const XElement* entry : masterPChildren(pChild(&root, u"sldLayoutIdLst"), u"sldLayoutId")) {
        const OpcRelationship* rel = part.relationship(entry->relationshipAttr(u"id"));
        PptxPart* layoutPart = rel ? this->part(rel->targetEntry) : nullptr;
        // A layout listed twice, or by an earlier master, stays with the first.
        if (!layoutPart || !isP(layoutPart->root(), u"sldLayout") || layoutsByPart.count(layoutPart->name())
            || passesOver(layoutPart->name()))
            continue;
        // A layout copied under a master taken as read is taken as read too.
        const bool layoutAsRead = outlineOnly && m_layoutsAsRead.contains(layoutPart->name());
        // readLayout enters the part in layoutsByPart before it returns, and that entry is what
        // makes the duplicate test above catch the same layout on a later pass.
        layoutIds.append(readLayout(*layoutPart, masterId, themeFormat, themePart, layoutAsRead));
    }
    // readLayout leaves its layout as the owner, so without this reset the notes that follow would
    // be filed under the last layout read.
    m_compat.setOwner(std::nullopt);

    QString name = clipOneLine(cSld ? cSld->attr(u"name") : std::nullopt, kPptxMaxNameLength);
    // A master without a name of its own takes its theme's name. The theme is looked up by id
    // among all entities because a shared theme may have been pushed long before, by an earlier
    // master.
    if (name.isEmpty()) {
        for (const auto& entity : entities) {
            if (entity->id() != themeId)
                continue;
            if (const auto deckTheme = model::entityCast<model::DeckTheme>(entity))
                name = deckTheme->name();
            break;
        }
    }

    entities.push_back(model::makeRef<model::Master>(masterId, std::move(name), themeId,
                                                     readColorMap(pChild(&root, u"clrMap")), std::move(background),
                                                     std::move(children), std::move(layoutIds),
                                                     std::move(textStyles)));
    // The anchors keep a bare pointer into the XML tree. It outlives this reader because part()
    // also put the shared tree into m_anchors->parts.
    m_anchors->elements.put(masterId, &root);
    m_anchors->partOf.put(masterId, part.name());
    return masterId;
}

// Called from readMaster only for a layout part that no master has claimed yet. Under outlineOnly
// the shapes and background are skipped, while name, role, colour override and the showMasterSp
// flag are still read.
QString PptxReader::readLayout(PptxPart& part, const QString& masterId, const PptxStyleLists* themeFormat,
                               const QString& themePart, bool outlineOnly)
{
    const QString layoutId = newId(model::IdKind::layout);
    // The owner stays this layout until the next one or the master's end.
    m_compat.setOwner(layoutId);
    // From here on the layout belongs to this master; readSlide resolves a slide's layout
    // relationship through layoutsByPart and then finds the master through masterOfLayout.
    layoutsByPart[part.name()] = layoutId;
    masterOfLayout[layoutId] = masterId;
    const XElement& root = *part.root();

    PptxReadContext ctx;
    ctx.part = &part;
    ctx.ownerId = layoutId;
    ctx.themeFormat = themeFormat;
    ctx.themePart = themePart;
    ctx.masterId = masterId;

    const XElement* cSld = pChild(&root, u"cSld");
    QStringList children;
    if (!outlineOnly)
        children = shapeTree(pChild(cSld, u"spTree"), layoutId, ctx, 0);
    childrenOf.put(layoutId, children);
    // Cleared after the shape tree so that a note about the background is not pinned on the last
    // object read.
    currentEntityId.reset();

    QString name = clipOneLine(cSld ? cSld->attr(u"name") : std::nullopt, kPptxMaxNameLength);
    const model::LayoutRole role = layoutRoleOf(root.attr(u"type"));
    Ref<model::Fill> background = outlineOnly ? nullptr : readBackground(pChild(cSld, u"bg"), ctx);
    std::optional<model::ColorMap> colorMapOverride = readColorMapOverride(pChild(&root, u"clrMapOvr"));
    // An absent or unreadable showMasterSp counts as true, so only an explicit off value hides the
    // master's objects.
    const bool showMasterObjects = onOffValue(root.attrView(u"showMasterSp")).value_or(true);

    entities.push_back(model::makeRef<model::Layout>(layoutId, masterId, std::move(name), role, std::move(background),
                                                     std::move(colorMapOverride), showMasterObjects,
                                                     std::move(children)));
    m_anchors->elements.put(layoutId, &root);
    m_anchors->partOf.put(layoutId, part.name());
    return layoutId;
}

// A second master naming the same theme part gets the id and lists of the first read, and no
// second theme entity is pushed.
std::pair<QString, const PptxStyleLists*> PptxReader::readTheme(PptxPart& part)
{
    if (const auto found = themesByPart.find(part.name()); found != themesByPart.end())
        return {found->second.first, found->second.second.get()};

    const XElement& root = *part.root();
    const XElement* themeElements = aChild(&root, u"themeElements");
    const model::ThemeColors colors = readThemeColors(aChild(themeElements, u"clrScheme"));

    const QString themeId = newId(model::IdKind::theme);
    QString name = clipOneLine(root.attr(u"name"), kPptxMaxNameLength);

    const XElement* fontScheme = aChild(themeElements, u"fontScheme");
    model::ThemeFontSpec heading = readFontSpec(aChild(fontScheme, u"majorFont"), kHeadingLatin);
    model::ThemeFontSpec body = readFontSpec(aChild(fontScheme, u"minorFont"), kBodyLatin);

    entities.push_back(model::makeRef<model::DeckTheme>(themeId, std::move(name), colors, std::move(heading),
                                                        std::move(body), std::nullopt,
                                                        std::vector<Ref<model::Fill>>{}, 0));
    m_anchors->elements.put(themeId, &root);
    m_anchors->partOf.put(themeId, part.name());

    // Held by pointer so that the contexts of masters, layouts and slides can
    // keep pointing at it for the whole read.
    auto format = std::make_unique<PptxStyleLists>(
        PptxStyleLists::fromFormatScheme(aChild(themeElements, u"fmtScheme"), &part));
    // Taken before the owning pointer moves into the map; the move transfers ownership but leaves
    // the object at the same address, so this stays valid.
    const PptxStyleLists* result = format.get();
    themesByPart.emplace(part.name(), std::make_pair(themeId, std::move(format)));
    return {themeId, result};
}

// Built once, on the first call, by inverting kLayoutTypes. LayoutRole::other has no entry, so
// callers must expect a lookup to find nothing.
const std::map<model::LayoutRole, QString>& PptxReader::layoutTypes()
{
    static const std::map<model::LayoutRole, QString> types = [] {
        std::map<model::LayoutRole, QString> made;
        for (const TypeName& entry : kLayoutTypes)
            made.emplace(entry.role, entry.type.toString());
        return made;
    }();
    return types;
}

// Starts from the default map and replaces only the roles whose attribute is present and names a
// known slot. A misspelt slot name therefore leaves that role at its default and does not void the
// whole map.
model::ColorMap readColorMap(const XElement* element)
{
    model::ColorMap map;
    if (!element)
        return map;
    for (const RoleName& entry : kRoleNames) {
        const std::optional<QString> value = element->attr(entry.name);
        if (!value)
            continue;
        if (const auto slot = PptxColorNames::slot(*value))
            map = map.withSlot(entry.role, *slot);
    }
    return map;
}

// No override is kept apart from an override holding default values: a masterClrMapping child, or
// no child at all, gives nullopt, while an overrideClrMapping without attributes gives a default
// map.
std::optional<model::ColorMap> readColorMapOverride(const XElement* element)
{
    const XElement* mapping = aChild(element, u"overrideClrMapping");
    if (!mapping)
        return std::nullopt;
    return readColorMap(mapping);
}

} // namespace pellavo::formats
