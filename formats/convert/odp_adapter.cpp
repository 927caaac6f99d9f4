/*
 * Prepares a presentation for writing as ODP by folding text levels, colour maps and some
 * placeholder roles into plainer entities, and lists losses that go with such a write.
 * OdpAdapter::needs() scans the entities and sets flags; adapt() returns the input when none is
 * set, and otherwise rebuilds the entities one by one into a new Presentation. Other entities are
 * looked up in the input, not among those rebuilt so far, while the steps within one entity build
 * on each other and depend on their order. strokeAlignLosses() and tableEffectLosses() walk the
 * slides on their own and change nothing.
 */
#include "formats/convert/odp_adapter.h"

#include "formats/convert/pptx_native.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <functional>
#include <unordered_map>
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/theme/named_style.h"

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

const QString kDrawingMl = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

bool isOn(const QString& value)
{
    const QString v = value.trimmed();
    return v == u"1" || v == u"true" || v == u"on";
}

// The part of a qualified name after its last colon: "a:cell3D" gives "cell3D", and a name without
// a prefix comes back whole. The view points into name, so the caller's string has to outlive it.
QStringView localPart(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

bool isFillName(QStringView local)
{
    return local == u"solidFill" || local == u"gradFill" || local == u"blipFill" || local == u"pattFill"
        || local == u"grpFill";
}

bool isPptx(const Extras& extras)
{
    return extras.format() == SourceFormat::pptx;
}

// A diagonal cell line that carries a DrawingML fill of its own.
bool diagonalHasFill(const QString& xml)
{
    try {
        const XmlPart part = XmlPart::parse(QStringLiteral("tcPr.xml"), xml.toUtf8());
        // Only direct children of the line element count, matched by namespace and not by prefix,
        // so the markup may bind DrawingML to another prefix.
        for (const XNodePtr& child : part.root()->childNodes())
            if (const XElement* e = child->tryAs<XElement>())
                if (e->namespaceUri() == kDrawingMl && isFillName(e->localName()))
                    return true;
    } catch (const std::exception&) {
        // Kept text that does not parse carries no fill.
    }
    return false;
}

// Attributes are kept under the key "tcPr" with their value in xml, child elements under "tcPr/el"
// with their markup in xml, so the two are tested differently. A cell whose extras did not come
// from PPTX has no effects here.
bool cellHasEffects(const TableCellData& cell)
{
    if (!isPptx(cell.extras))
        return false;
    for (const ExtraItem& item : cell.extras.items()) {
        if (item.key == u"tcPr") {
            if (item.name == u"vert" && item.xml != u"horz")
                return true;
            if (item.name == u"anchorCtr" && isOn(item.xml))
                return true;
        } else if (item.key == u"tcPr/el") {
            const QStringView local = localPart(item.name);
            if (local == u"cell3D")
                return true;
            if ((local == u"lnTlToBr" || local == u"lnBlToTr") && diagonalHasFill(item.xml))
                return true;
        }
    }
    return false;
}

// Visits the slides in deck order, so the losses collected through it come out in that order too.
template <class Visit>
void forEachSlideObject(const Presentation& presentation, Visit&& visit)
{
    for (const Ref<Slide>& slide : presentation.slides())
        for (const Ref<SlideObject>& object : presentation.objectsUnder(*slide))
            visit(*slide, object);
}

// The ODP presentation class of a placeholder role; empty for roles without one.
QString presentationClassOf(PlaceholderRole role)
{
    // body and object give the same class, as do title and centeredTitle. hasSharedClass() counts
    // by this class, so a layout with one body and one object placeholder counts two of "outline".
    switch (role) {
    case PlaceholderRole::title:
    case PlaceholderRole::centeredTitle: return QStringLiteral("title");
    case PlaceholderRole::subtitle: return QStringLiteral("subtitle");
    case PlaceholderRole::body:
    case PlaceholderRole::object: return QStringLiteral("outline");
    default: return QString();
    }
}

// The functions below pad lists to this length and bakeMasterColors() runs over the same number,
// so a level that a list lacks still gets an entry.
constexpr int kLevelCount = 9;

// Level j of a list style as it resolves against its own base; the base where
// the list has no level j.
Ref<TextLevelStyle> levelOverBase(const TextLevels& levels, size_t j)
{
    return j < levels.levels.size() ? TextLevelStyle::inherit(levels.levels[j], *levels.defaultLevel)
                                    : levels.defaultLevel;
}

// Gives the root nine levels that each hold their merged values. With two old levels, entries 0
// and 1 are merged over the old default and entries 2 to 8 are the old default itself. Everything
// is read from old, because the new default already holds level 0's values and merging over it
// would spread them to the other levels.
Ref<DocumentRoot> withExplicitLevels(const DocumentRoot& root)
{
    const TextLevels& old = *root.defaults().levels;
    TextLevels levels;
    levels.defaultLevel = old.levels.empty() ? old.defaultLevel
                                             : TextLevelStyle::inherit(old.levels.front(), *old.defaultLevel);
    for (size_t j = 0; j < kLevelCount; ++j)
        levels.levels.push_back(levelOverBase(old, j));
    DocumentDefaults defaults = root.defaults();
    defaults.levels = makeRef<TextLevels>(std::move(levels));
    return root.copyWith({.defaults = defaults});
}

// Fills each master level from four places, nearest first: the master's level, its default level,
// the root's level j, the root's default level. rootLevels has to be the root's list from before
// its own rewrite, whose default level carries the values of level 0.
Ref<Master> withExplicitLevels(const Master& master, const TextLevels& rootLevels)
{
    MasterTextStyles styles = master.textStyles();
    for (TextStyleRole role : {TextStyleRole::title, TextStyleRole::subtitle, TextStyleRole::body,
                               TextStyleRole::notes, TextStyleRole::other}) {
        const auto own = master.textStyles().find(role);
        if (role == TextStyleRole::subtitle && own == master.textStyles().end())
            continue;
        const TextLevels& levels = own == master.textStyles().end() ? *TextLevels::empty() : *own->second;
        // The default level is not carried over separately, since each of the nine levels already
        // includes it.
        TextLevels out;
        for (size_t j = 0; j < kLevelCount; ++j) {
            Ref<TextLevelStyle> level = levelOverBase(levels, j);
            const Ref<TextLevelStyle> inherited = levelOverBase(rootLevels, j);
            if (!inherited->isEmpty())
                level = TextLevelStyle::inherit(level, *inherited);
            out.levels.push_back(std::move(level));
        }
        styles[role] = makeRef<TextLevels>(std::move(out));
    }
    return master.copyWith({.textStyles = styles});
}

// Looks at the direct parent only: an object inside a group on a slide has the group as its parent
// and gives false.
bool isOnSlide(const Presentation& presentation, const SlideObject& object)
{
    return presentation.find(EntityKind::slide, object.base().parentId) != nullptr;
}


// --- Colour maps -------------------------------------------------------------

using ColorFn = std::function<Ref<ColorValue>(const Ref<ColorValue>&)>;

ThemeColorRole roleOfSlot(ThemeSlot slot)
{
    switch (slot) {
    case ThemeSlot::dark1: return ThemeColorRole::dark1;
    case ThemeSlot::light1: return ThemeColorRole::light1;
    case ThemeSlot::dark2: return ThemeColorRole::dark2;
    case ThemeSlot::light2: return ThemeColorRole::light2;
    case ThemeSlot::accent1: return ThemeColorRole::accent1;
    case ThemeSlot::accent2: return ThemeColorRole::accent2;
    case ThemeSlot::accent3: return ThemeColorRole::accent3;
    case ThemeSlot::accent4: return ThemeColorRole::accent4;
    case ThemeSlot::accent5: return ThemeColorRole::accent5;
    case ThemeSlot::accent6: return ThemeColorRole::accent6;
    case ThemeSlot::hyperlink: return ThemeColorRole::hyperlink;
    case ThemeSlot::followedHyperlink: return ThemeColorRole::followedHyperlink;
    }
    return ThemeColorRole::dark1;
}

// A theme colour of a mappable role becomes the role of the slot the map sends
// it to, with the same transforms; every other colour stays.
ColorFn colorFunctionOf(const ColorMap& map)
{
    // The map is captured by value, so the function can outlive the caller's map. The result names
    // the role of a fixed slot, which is what lets adapt() reset the maps afterwards.
    return [map](const Ref<ColorValue>& color) -> Ref<ColorValue> {
        if (!color || !color->isTheme())
            return color;
        const auto& theme = static_cast<const ThemeColor&>(*color);
        if (!isMappable(theme.role))
            return color;
        return ThemeColor::make(roleOfSlot(map.slotOf(theme.role)), theme.adjustments);
    };
}

Ref<Fill> mapFill(const Ref<Fill>& fill, const ColorFn& fn)
{
    if (!fill)
        return fill;
    if (fill->is<ColorFill>())
        return ColorFill::make(fn(fill->as<ColorFill>().color));
    if (fill->is<GradientFill>()) {
        const auto& g = fill->as<GradientFill>();
        std::vector<ColorStop> stops = g.stops;
        for (ColorStop& stop : stops)
            stop.color = fn(stop.color);
        return GradientFill::make(g.gradientKind, std::move(stops), g.angle, g.centerX, g.centerY);
    }
    return fill;
}

Ref<AppearanceProps> mapAppearance(const Ref<AppearanceProps>& look, const ColorFn& fn)
{
    if (!look || look->isEmpty())
        return look;
    AppearanceProps out = *look;
    out.fill = mapFill(look->fill, fn);
    if (!look->stroke->isEmpty()) {
        StrokeProps stroke = *look->stroke;
        stroke.fill = mapFill(stroke.fill, fn);
        out.stroke = makeRef<StrokeProps>(std::move(stroke));
    }
    if (look->shadow && look->shadow->visible) {
        OuterShadow shadow = *look->shadow;
        shadow.color = fn(shadow.color);
        out.shadow = makeRef<OuterShadow>(std::move(shadow));
    }
    return makeRef<AppearanceProps>(std::move(out));
}

// A run without a colour of its own comes back as the same object: it goes on inheriting, and the
// colour it inherits is mapped where it is defined.
Ref<RunProps> mapRun(const Ref<RunProps>& run, const ColorFn& fn)
{
    if (!run || !run->color)
        return run;
    RunProps out = *run;
    out.color = fn(run->color);
    return makeRef<RunProps>(std::move(out));
}

Ref<ParagraphProps> mapParagraph(const Ref<ParagraphProps>& paragraph, const ColorFn& fn)
{
    if (!paragraph || !paragraph->bulletColor)
        return paragraph;
    ParagraphProps out = *paragraph;
    out.bulletColor = fn(paragraph->bulletColor);
    return makeRef<ParagraphProps>(std::move(out));
}

Ref<TextLevelStyle> mapLevel(const Ref<TextLevelStyle>& level, const ColorFn& fn)
{
    if (level->isEmpty())
        return level;
    TextLevelStyle out = *level;
    out.paragraph = mapParagraph(level->paragraph, fn);
    out.run = mapRun(level->run, fn);
    return makeRef<TextLevelStyle>(std::move(out));
}

Ref<TextLevels> mapLevels(const Ref<TextLevels>& levels, const ColorFn& fn)
{
    if (!levels || levels->isEmpty())
        return levels;
    TextLevels out;
    out.defaultLevel = mapLevel(levels->defaultLevel, fn);
    for (const auto& level : levels->levels)
        out.levels.push_back(mapLevel(level, fn));
    return makeRef<TextLevels>(std::move(out));
}

// Rebuilds the body from the inside out: runs, then paragraphs with their run defaults and bullet
// colour, then the list style. A null body stays null, so a shape without text still has none
// after remapEntityColors().
Ref<TextBody> mapBody(const Ref<TextBody>& body, const ColorFn& fn)
{
    if (!body)
        return body;
    TextContent::ParagraphList paragraphs;
    for (const auto& paragraph : body->paragraphs()) {
        Paragraph::RunList runs;
        for (const auto& run : paragraph->runs)
            runs.push_back(TextRun::make(run->text, mapRun(run->props, fn)));
        ParagraphAttrs::Changes changes;
        changes.props = mapParagraph(paragraph->props->props, fn);
        changes.runDefaults = mapRun(paragraph->props->runDefaults, fn);
        paragraphs.push_back(Paragraph::make(paragraph->props->copyWith(changes), std::move(runs)));
    }
    return body->copyWith({.content = TextContent::make(std::move(paragraphs)),
                           .listStyle = mapLevels(body->listStyle, fn)});
}

// Keeps the id, name, theme, children and layout ids, so entities that refer to the master by id
// still find it. The colour map, background and text styles are the caller's.
Ref<Master> rebuiltMaster(const Master& m, ColorMap map, Ref<Fill> background, MasterTextStyles styles)
{
    return makeRef<Master>(m.id(), m.name(), m.themeId(), std::move(map), std::move(background), m.children(),
                           m.layoutIds(), std::move(styles));
}

Ref<Layout> rebuiltLayout(const Layout& l, Ref<Fill> background, std::optional<ColorMap> map)
{
    return makeRef<Layout>(l.id(), l.masterId(), l.name(), l.role(), std::move(background), std::move(map),
                           l.showMasterObjects(), l.children());
}

// Every colour the entity holds passed through fn.
EntityRef remapEntityColors(const EntityRef& entity, const ColorFn& fn)
{
    // A shape is also a slide object, so it has to be tested first: the general branch below maps
    // the look alone and would leave the shape's text as it was.
    if (const auto shape = entityCast<ShapeObject>(entity))
        return shape->withAppearance(mapAppearance(shape->base().appearance, fn))->withText(mapBody(shape->text(), fn));
    if (const SlideObject* object = slideObjectOf(*entity))
        return object->withAppearance(mapAppearance(object->base().appearance, fn));
    if (const auto style = entityCast<NamedStyle>(entity))
        return style->copyWith(mapAppearance(style->appearance(), fn), mapParagraph(style->paragraph(), fn),
                               mapRun(style->run(), fn));
    if (const auto master = entityCast<Master>(entity)) {
        MasterTextStyles styles;
        for (const auto& [role, levels] : master->textStyles())
            styles[role] = mapLevels(levels, fn);
        // The master keeps its colour map here, and the layout below its override, because adapt()
        // still tests both after this call and only then clears them.
        return rebuiltMaster(*master, master->colorMap(), mapFill(master->background(), fn), std::move(styles));
    }
    if (const auto layout = entityCast<Layout>(entity))
        return rebuiltLayout(*layout, mapFill(layout->background(), fn), layout->colorMapOverride());
    if (const auto slide = entityCast<Slide>(entity))
        return slide->copyWith({.background = mapFill(slide->background(), fn), .notes = mapBody(slide->notes(), fn)});
    if (const auto root = entityCast<DocumentRoot>(entity)) {
        DocumentDefaults defaults = root->defaults();
        defaults.appearance = mapAppearance(defaults.appearance, fn);
        defaults.levels = mapLevels(defaults.levels, fn);
        return root->copyWith({.defaults = defaults});
    }
    return entity;
}

// Writes the colours the resolver settled into the runs that have none.
Ref<TextBody> bakeRunColors(const Ref<TextBody>& body, const Ref<ResolvedBody>& resolved)
{
    // Body and resolved body are paired by index, so nothing is written when their paragraph
    // counts differ.
    if (!body || !resolved || body->paragraphs().size() != resolved->paragraphs.size())
        return body;
    const auto withColor = [](const Ref<RunProps>& run, const Ref<FixedColor>& color) {
        RunProps out = *run;
        out.color = color;
        return makeRef<RunProps>(std::move(out));
    };
    TextContent::ParagraphList paragraphs;
    for (size_t i = 0; i < body->paragraphs().size(); ++i) {
        const auto& paragraph = body->paragraphs()[i];
        const ResolvedParagraph& r = *resolved->paragraphs[i];
        Ref<ParagraphAttrs> attrs = paragraph->props;
        if (!paragraph->runs.empty() && !attrs->runDefaults->color && r.endProps)
            attrs = attrs->copyWith({.runDefaults = withColor(attrs->runDefaults, r.endProps->color)});
        Paragraph::RunList runs;
        for (size_t k = 0; k < paragraph->runs.size(); ++k) {
            const auto& run = paragraph->runs[k];
            runs.push_back(k < r.runs.size() && !run->props->color
                               ? TextRun::make(run->text, withColor(run->props, r.runs[k]->props->color))
                               : run);
        }
        paragraphs.push_back(Paragraph::make(attrs, std::move(runs)));
    }
    return body->copyWith({.content = TextContent::make(std::move(paragraphs))});
}

// The master's text colours settled per level (own, else the root's default
// level, else the format defaults' run colour) and passed through fn.
MasterTextStyles bakeMasterColors(const Master& original, const MasterTextStyles& current, const DocumentRoot* root,
                                  const ColorFn& fn)
{
    MasterTextStyles out = current;
    for (TextStyleRole role : {TextStyleRole::title, TextStyleRole::subtitle, TextStyleRole::body,
                               TextStyleRole::other}) {
        const auto own = original.textStyles().find(role);
        if (role == TextStyleRole::subtitle && own == original.textStyles().end())
            continue;
        const TextLevels& levels = own == original.textStyles().end() ? *TextLevels::empty() : *own->second;
        const auto now = current.find(role);
        const TextLevels& mapped = now == current.end() ? *TextLevels::empty() : *now->second;
        TextLevels baked;
        baked.defaultLevel = mapped.defaultLevel;
        for (size_t i = 0; i < kLevelCount; ++i) {
            Ref<TextLevelStyle> level = i < mapped.levels.size() ? mapped.levels[i] : TextLevelStyle::empty();
            // The colour is read from the original master and the unmapped root, not from mapped,
            // whose colours have been through fn already. If accents are mappable, a map that
            // sends accent1 to accent2 and accent2 to accent3 would otherwise take accent1 on to
            // accent3.
            Ref<ColorValue> color = levelOverBase(levels, i)->run->color;
            // The root's own levels are mapped with the first master's map. Writing the root's
            // colour into this master's level, through this master's fn, gives the level the
            // colour its own map asks for where the two differ.
            if (!color && root)
                color = levelOverBase(*root->defaults().levels, i)->run->color;
            if (!color && root)
                color = root->formatDefaults()->run->color;
            if (color) {
                TextLevelStyle copy = *level;
                RunProps run = *copy.run;
                run.color = fn(color);
                copy.run = makeRef<RunProps>(std::move(run));
                level = makeRef<TextLevelStyle>(std::move(copy));
            }
            baked.levels.push_back(std::move(level));
        }
        out[role] = makeRef<TextLevels>(std::move(baked));
    }
    return out;
}

// The colour map in force for every master, layout, slide, slide object and
// the style ids those objects name.
std::unordered_map<QString, ColorMap> colorTable(const Presentation& presentation)
{
    // Masters, layouts and slides go in first, because the object loop further down looks up the
    // entry of the container that holds each object.
    std::unordered_map<QString, ColorMap> table;
    for (const EntityRef& e : presentation.whereType(EntityKind::master)) {
        const auto& master = static_cast<const Master&>(*e);
        table[master.id()] = master.colorMap();
        for (const QString& layoutId : master.layoutIds())
            if (const auto layout = presentation.find<Layout>(layoutId))
                table[layoutId] = layout->colorMapOverride().value_or(master.colorMap());
    }
    for (const EntityRef& e : presentation.whereType(EntityKind::slide))
        table[e->id()] = presentation.colorMapFor(*e);
    for (const EntityRef& e : presentation.entities()) {
        const SlideObject* object = slideObjectOf(*e);
        if (!object)
            continue;
        // The container: the first ancestor that is no slide object, within 33 steps.
        EntityRef container;
        QString parent = object->base().parentId;
        // For a shape in a group on a slide, step 0 finds the group and step 1 the slide. The
        // bound also ends the walk if parent ids form a loop; such an object gets no entry, and
        // adapt() uses the default map for it.
        for (int step = 0; step < 33; ++step) {
            const EntityRef up = presentation[parent];
            if (!up)
                break;
            const SlideObject* upObject = slideObjectOf(*up);
            if (!upObject) {
                container = up;
                break;
            }
            parent = upObject->base().parentId;
        }
        if (!container)
            continue;
        const auto entry = table.find(container->id());
        if (entry == table.end())
            continue;
        // Copied out before the insertions, since an insertion may rehash the table and make the
        // iterator entry invalid.
        const ColorMap map = entry->second;
        table[object->id()] = map;
        // The first object to name a style settles the map for that style; later ones do not
        // change it.
        if (object->base().styleId && !table.count(*object->base().styleId))
            table[*object->base().styleId] = map;
    }
    return table;
}

// adapt() hands a shape that passes this test to PptxNative::detachPlaceholder(). Placeholders
// that sit on a layout or master give false and so keep their link.
bool isDetachedPlaceholder(const Presentation& presentation, const ShapeObject& shape)
{
    const auto& link = shape.base().placeholder;
    if (!link || !isOnSlide(presentation, shape))
        return false;
    const PlaceholderFamily family = link->family();
    return family != PlaceholderFamily::title && family != PlaceholderFamily::body;
}

// A slide placeholder whose presentation class more than one object of the
// slide's layout (its direct children) has.
bool hasSharedClass(const Presentation& presentation, const ShapeObject& shape)
{
    const auto& link = shape.base().placeholder;
    if (!link || !isOnSlide(presentation, shape))
        return false;
    const QString cls = presentationClassOf(link->role);
    if (cls.isEmpty())
        return false;
    const auto slide = presentation.find<Slide>(shape.base().parentId);
    const auto layout = slide ? presentation.find<Layout>(slide->layoutId()) : nullptr;
    if (!layout)
        return false;
    // With one object of the class, the class alone picks it out on the layout; with two or more
    // it does not say which of them the slide's shape follows.
    int sharing = 0;
    for (const QString& childId : layout->children())
        if (const auto child = presentation.find(EntityFilter::slideObject(), childId))
            if (const auto& childLink = static_cast<const SlideObject&>(*child).base().placeholder)
                sharing += presentationClassOf(childLink->role) == cls ? 1 : 0;
    return sharing > 1;
}

} // namespace

// An object placeholder counts in any state. A picture, table, chart or media placeholder counts
// only if some run holds text; no body, or a body of empty runs, gives false. adapt() sets the
// role of a shape that counts to body, unless it detaches the shape.
bool OdpAdapter::usesBodyStyle(const ShapeObject& shape)
{
    const auto& link = shape.base().placeholder;
    if (!link)
        return false;
    switch (link->role) {
    case PlaceholderRole::object: return true;
    case PlaceholderRole::picture:
    case PlaceholderRole::table:
    case PlaceholderRole::chart:
    case PlaceholderRole::media: {
        const Ref<TextBody> body = shape.text();
        if (!body)
            return false;
        for (const auto& paragraph : body->paragraphs())
            for (const auto& run : paragraph->runs)
                if (!run->text.isEmpty())
                    return true;
        return false;
    }
    default: return false;
    }
}

// Each flag can only go from false to true during the scan. Colour maps are needed if a master's
// map differs from the default, or if a layout or slide has an override at all, even one equal to
// the default.
OdpAdaptNeeds OdpAdapter::needs(const Presentation& presentation)
{
    OdpAdaptNeeds needs;
    if (const auto root = presentation.find<DocumentRoot>(Presentation::rootId()))
        for (const auto& level : root->defaults().levels->levels)
            needs.defaultLevels = needs.defaultLevels || !level->isEmpty();
    for (const EntityRef& e : presentation.entities()) {
        if (const auto master = entityCast<Master>(e))
            needs.colorMaps = needs.colorMaps || !(master->colorMap() == ColorMap());
        else if (const auto layout = entityCast<Layout>(e))
            needs.colorMaps = needs.colorMaps || layout->colorMapOverride().has_value();
        else if (const auto slide = entityCast<Slide>(e))
            needs.colorMaps = needs.colorMaps || slide->colorMapOverride().has_value();
    }
    // Body styles are asked of every shape, on layouts and masters too, while the two flags after
    // the continue concern placeholders directly on a slide.
    for (const EntityRef& e : presentation.whereType(EntityKind::shapeObject)) {
        const auto& shape = static_cast<const ShapeObject&>(*e);
        needs.bodyStyles = needs.bodyStyles || usesBodyStyle(shape);
        const auto& link = shape.base().placeholder;
        if (!link || !isOnSlide(presentation, shape))
            continue;
        needs.detachedPlaceholders = needs.detachedPlaceholders || isDetachedPlaceholder(presentation, shape);
        needs.sharedClasses = needs.sharedClasses || hasSharedClass(presentation, shape);
    }
    return needs;
}

Presentation OdpAdapter::adapt(const Presentation& presentation)
{
    const OdpAdaptNeeds need = needs(presentation);
    if (!need.any())
        return presentation;
    // Resolves against the input, with maps, levels and placeholder links still in place, so what
    // it returns is the look before adaptation. That look is what gets written into the entities
    // below.
    Resolver resolver(presentation);
    const auto root = presentation.find<DocumentRoot>(Presentation::rootId());
    const Ref<TextLevels> rootLevels = root ? root->defaults().levels : TextLevels::empty();

    std::unordered_map<QString, ColorMap> table;
    ColorMap documentMap;
    if (need.colorMaps) {
        table = colorTable(presentation);
        // The document map serves the root, which has no entry in the table. It stays the default
        // map when there is no root or no master.
        if (root && !root->masterIds().isEmpty())
            if (const auto first = presentation.find<Master>(root->masterIds().front()))
                documentMap = first->colorMap();
    }
    const auto mapOf = [&](const QString& id) -> const ColorMap* {
        const auto it = table.find(id);
        return it == table.end() ? nullptr : &it->second;
    };

    std::vector<EntityRef> out;
    out.reserve(presentation.size());
    for (const EntityRef& e : presentation.entities()) {
        EntityRef adapted = e;
        if (need.defaultLevels && e->kind() == EntityKind::documentRoot) {
            adapted = withExplicitLevels(static_cast<const DocumentRoot&>(*e));
        } else if (need.defaultLevels && e->kind() == EntityKind::master) {
            adapted = withExplicitLevels(static_cast<const Master&>(*e), *rootLevels);
        } else if (e->kind() == EntityKind::shapeObject) {
            const auto& shape = static_cast<const ShapeObject&>(*e);
            Ref<ShapeObject> result = std::static_pointer_cast<const ShapeObject>(e);
            if (isDetachedPlaceholder(presentation, shape)) {
                result = PptxNative::detachPlaceholder(shape, *resolver.resolveObject(shape.id()));
            } else if (usesBodyStyle(shape)) {
                ObjectBase base = shape.base();
                base.placeholder->role = PlaceholderRole::body;
                result = shape.withBase(std::move(base));
            }
            if (need.colorMaps && result->text() && isOnSlide(presentation, shape)) {
                const auto slide = presentation.find<Slide>(shape.base().parentId);
                const auto master = presentation.masterFor(*slide);
                const ColorMap* inForce = mapOf(slide->id());
                // Where the slide's map differs from the master's, inherited text colours would be
                // read through the wrong one once the slide's override is gone. The resolved
                // colours are written into the runs now; being fixed, they pass through the colour
                // function below unchanged.
                if (master && inForce && !(*inForce == master->colorMap()))
                    result = result->withText(bakeRunColors(result->text(), resolver.resolveObject(shape.id())->body));
            }
            if (hasSharedClass(presentation, shape))
                if (const auto body = PptxNative::normalizeBody(result->text(), resolver.resolveObject(shape.id())->body))
                    result = result->withText(body);
            adapted = result;
        }

        if (need.colorMaps) {
            const ColorMap* entry = mapOf(e->id());
            // Entities with no entry, such as a style that no slide object names, get the default
            // map and so keep their colours.
            const ColorMap map = entry ? *entry : (e->kind() == EntityKind::documentRoot ? documentMap : ColorMap());
            // A slide with its own map and no background shows the fill of its layout, or else of
            // its master, in its own colours. The fill is copied onto the slide before the colour
            // function runs, so that it goes through the slide's map and not the layout's.
            if (const auto slide = entityCast<Slide>(adapted); slide && !slide->background() && slide->colorMapOverride()) {
                const auto layout = presentation.find<Layout>(slide->layoutId());
                const auto master = layout ? presentation.find<Master>(layout->masterId()) : nullptr;
                Ref<Fill> inherited = layout && layout->background() ? layout->background()
                                                                    : (master ? master->background() : nullptr);
                if (inherited)
                    adapted = slide->copyWith({.background = inherited});
            } else if (const auto layout = entityCast<Layout>(adapted);
                       layout && !layout->background() && layout->colorMapOverride()) {
                // The same holds for a layout with an override: the master's background has to
                // pass through the layout's map.
                if (const auto master = presentation.find<Master>(layout->masterId()); master && master->background())
                    adapted = rebuiltLayout(*layout, master->background(), layout->colorMapOverride());
            }
            const ColorFn fn = colorFunctionOf(map);
            if (!map.isStandard())
                adapted = remapEntityColors(adapted, fn);
            if (const auto master = entityCast<Master>(adapted)) {
                MasterTextStyles styles = master->textStyles();
                // remapEntityColors() has left the master's map in place, and it is cleared only
                // in the next step. Testing it after that would find the default map and skip the
                // baking.
                if (!master->colorMap().isStandard())
                    styles = bakeMasterColors(static_cast<const Master&>(*e), styles, root.get(), fn);
                // The colours now name slots directly, so the default map has to take over, or the
                // old one would be applied to them a second time.
                adapted = rebuiltMaster(*master, ColorMap(), master->background(), std::move(styles));
            } else if (const auto layout = entityCast<Layout>(adapted); layout && layout->colorMapOverride()) {
                adapted = rebuiltLayout(*layout, layout->background(), std::nullopt);
            } else if (const auto slide = entityCast<Slide>(adapted); slide && slide->colorMapOverride()) {
                adapted = slide->copyWith({.colorMapOverride = std::optional<ColorMap>()});
            }
        }
        out.push_back(std::move(adapted));
    }
    return Presentation::fromEntities(out);
}

// Compares the format defaults by value with the ooxml set, so the content decides and not a
// recorded source format. No root or no defaults gives false. ConversionResult::preview() asks
// this when it is given no source format, and ConvertingOdpCodec::generate() on each call.
bool OdpAdapter::hasPptxDefaults(const Presentation& presentation)
{
    const Ref<DocumentRoot> root = presentation.find<DocumentRoot>(Presentation::rootId());
    return root && root->formatDefaults() && *root->formatDefaults() == *FormatDefaults::ooxml();
}

bool hasTableEffects(const TableModel& table)
{
    // Table settings count only if they came from PPTX, but the cells are checked in any case,
    // since each cell has extras of its own.
    if (isPptx(table.extras)) {
        for (const ExtraItem& item : table.extras.items()) {
            if (item.key == u"tblPr" && item.name == u"rtl" && isOn(item.xml))
                return true;
            if (item.key == u"tblPr/el") {
                const QStringView local = localPart(item.name);
                if (local == u"effectLst" || local == u"effectDag" || isFillName(local))
                    return true;
            }
        }
    }
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            if (cell && cellHasEffects(*cell))
                return true;
    return false;
}

std::vector<CodecLoss> strokeAlignLosses(const Presentation& presentation)
{
    std::vector<CodecLoss> out;
    Resolver resolver(presentation);
    forEachSlideObject(presentation, [&](const Slide& slide, const Ref<SlideObject>& object) {
        const ObjectType type = object->type();
        if (type == ObjectType::preserved || type == ObjectType::diagram || type == ObjectType::group)
            return;
        const Ref<ResolvedObject> resolved = resolver.resolveObject(object->id());
        const ResolvedAppearance& look = resolved->appearance;
        // The look is the resolved one, so an inherited alignment counts like the shape's own. An
        // outline with no fill, or with a width below 1, gives no loss whatever its alignment.
        if (!look.lineFill->is<NoFill>() && look.lineWidth >= 1 && look.strokeAlign != StrokeAlign::center)
            out.push_back(CodecLoss{QStringLiteral("strokeAlign"), slide.id(), object->id()});
    });
    return out;
}

// Gives at most one loss per table, however many of its cells have effects, and reads the table
// model directly, without the resolver. A table object without a model is passed over.
std::vector<CodecLoss> tableEffectLosses(const Presentation& presentation)
{
    std::vector<CodecLoss> out;
    forEachSlideObject(presentation, [&](const Slide& slide, const Ref<SlideObject>& object) {
        if (object->type() != ObjectType::table)
            return;
        const auto& model = static_cast<const TableObject&>(*object).model();
        if (model && hasTableEffects(*model))
            out.push_back(CodecLoss{QStringLiteral("effect"), slide.id(), object->id()});
    });
    return out;
}

} // namespace pellavo::formats
