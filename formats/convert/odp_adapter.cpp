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
#include "model/objects/table_object.h"
#include "model/resolve/resolver.h"
#include "model/style/fill.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

const QString kDrawingMl = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

bool isOn(const QString& value)
{
    const QString v = value.trimmed();
    return v == u"1" || v == u"true" || v == u"on";
}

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
        for (const XNodePtr& child : part.root()->childNodes())
            if (const XElement* e = child->tryAs<XElement>())
                if (e->namespaceUri() == kDrawingMl && isFillName(e->localName()))
                    return true;
    } catch (const std::exception&) {
    }
    return false;
}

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
    switch (role) {
    case PlaceholderRole::title:
    case PlaceholderRole::centeredTitle: return QStringLiteral("title");
    case PlaceholderRole::subtitle: return QStringLiteral("subtitle");
    case PlaceholderRole::body:
    case PlaceholderRole::object: return QStringLiteral("outline");
    default: return QString();
    }
}

constexpr int kLevelCount = 9;

// Level j of a list style as it resolves against its own base; the base where
// the list has no level j.
Ref<TextLevelStyle> levelOverBase(const TextLevels& levels, size_t j)
{
    return j < levels.levels.size() ? TextLevelStyle::inherit(levels.levels[j], *levels.defaultLevel)
                                    : levels.defaultLevel;
}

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

Ref<Master> withExplicitLevels(const Master& master, const TextLevels& rootLevels)
{
    MasterTextStyles styles = master.textStyles();
    for (TextStyleRole role : {TextStyleRole::title, TextStyleRole::subtitle, TextStyleRole::body,
                               TextStyleRole::notes, TextStyleRole::other}) {
        const auto own = master.textStyles().find(role);
        if (role == TextStyleRole::subtitle && own == master.textStyles().end())
            continue;
        const TextLevels& levels = own == master.textStyles().end() ? *TextLevels::empty() : *own->second;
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

bool isOnSlide(const Presentation& presentation, const SlideObject& object)
{
    return presentation.find(EntityKind::slide, object.base().parentId) != nullptr;
}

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
    int sharing = 0;
    for (const QString& childId : layout->children())
        if (const auto child = presentation.find(EntityFilter::slideObject(), childId))
            if (const auto& childLink = static_cast<const SlideObject&>(*child).base().placeholder)
                sharing += presentationClassOf(childLink->role) == cls ? 1 : 0;
    return sharing > 1;
}

} // namespace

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
    if (need.colorMaps)
        throw OdpAdaptUnsupported("colour maps are not adapted for ODP yet");
    Resolver resolver(presentation);
    const auto root = presentation.find<DocumentRoot>(Presentation::rootId());
    const Ref<TextLevels> rootLevels = root ? root->defaults().levels : TextLevels::empty();
    std::vector<EntityRef> out;
    out.reserve(presentation.size());
    for (const EntityRef& e : presentation.entities()) {
        if (need.defaultLevels && e->kind() == EntityKind::documentRoot) {
            out.push_back(withExplicitLevels(static_cast<const DocumentRoot&>(*e)));
        } else if (need.defaultLevels && e->kind() == EntityKind::master) {
            out.push_back(withExplicitLevels(static_cast<const Master&>(*e), *rootLevels));
        } else if (e->kind() == EntityKind::shapeObject) {
            const auto& shape = static_cast<const ShapeObject&>(*e);
            Ref<ShapeObject> adapted = std::static_pointer_cast<const ShapeObject>(e);
            if (isDetachedPlaceholder(presentation, shape)) {
                adapted = PptxNative::detachPlaceholder(shape, *resolver.resolveObject(shape.id()));
            } else if (usesBodyStyle(shape)) {
                ObjectBase base = shape.base();
                base.placeholder->role = PlaceholderRole::body;
                adapted = shape.withBase(std::move(base));
            }
            if (hasSharedClass(presentation, shape))
                if (const auto body = PptxNative::normalizeBody(shape.text(), resolver.resolveObject(shape.id())->body))
                    adapted = adapted->withText(body);
            out.push_back(adapted);
        } else {
            out.push_back(e);
        }
    }
    return Presentation::fromEntities(out);
}

bool OdpAdapter::hasPptxDefaults(const Presentation& presentation)
{
    const Ref<DocumentRoot> root = presentation.find<DocumentRoot>(Presentation::rootId());
    return root && root->formatDefaults() && *root->formatDefaults() == *FormatDefaults::ooxml();
}

bool hasTableEffects(const TableModel& table)
{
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
        if (!look.lineFill->is<NoFill>() && look.lineWidth >= 1 && look.strokeAlign != StrokeAlign::center)
            out.push_back(CodecLoss{QStringLiteral("strokeAlign"), slide.id(), object->id()});
    });
    return out;
}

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
