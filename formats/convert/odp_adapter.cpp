#include "formats/convert/odp_adapter.h"

#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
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

} // namespace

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
