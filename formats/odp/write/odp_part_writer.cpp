/*
 * Turns slide objects into the ODF drawing elements of a package part. The object method is the
 * way in: it picks a writer by object kind, hands it the frame in slide coordinates from frameOf,
 * and returns an element, or null where the object is left out. Shapes, pictures, media, charts
 * and connectors then share one path: graphicStyle gathers the formatting, styleNameOf turns it
 * into a style name, and baseAttributes adds identity and placeholder data. They work through one
 * OdpWriteScope, whose callbacks supply media links, ids and parent styles and whose loss list
 * records what could not be written. The helpers at the top redraw outlines in view box units and
 * place points on the slide.
 */
#include "formats/odp/write/odp_part_writer.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/codec/diagram_annotation.h"
#include "formats/odp/odp_chart_svg.h"
#include "formats/odp/odp_charts.h"
#include "formats/odp/odp_embedded.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/write/odp_frame_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "model/base/text_form.h"
#include "model/document/slide.h"
#include "model/edits/group_geometry.h"
#include "model/geometry/angles.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/media/media_format.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/media_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"
#include "model/shapes/shape_outline.h"
#include "model/style/fill.h"

#include <cmath>
#include <numbers>

namespace pellavo::formats {

namespace {

// Rounds to a whole number, halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The step
// through int64_t matters: QString::number on a double switches to an exponent for large values,
// and 1234567 would come out as 1.23457e+06.
QString pwNumber(double value)
{
    return QString::number(int64_t(std::round(value)));
}

// Gives null when the owner is something other than a slide, such as a master or a layout. The
// object method uses that as its test for whether an object stands on a slide.
const model::Slide* pwSlideOwner(const model::Presentation& document, const model::SlideObject& object)
{
    const model::EntityRef owner = document.ownerOf(object.id());
    return owner && owner->kind() == model::EntityKind::slide ? static_cast<const model::Slide*>(owner.get())
                                                              : nullptr;
}

// A missing body counts as empty, and so does one whose runs all have empty text. A single space
// is text, so a paragraph holding just a space makes the result false.
bool pwTextEmpty(const model::Ref<model::TextBody>& text)
{
    if (!text)
        return true;
    for (const auto& paragraph : text->paragraphs())
        for (const auto& run : paragraph->runs)
            if (!run->text.isEmpty())
                return false;
    return true;
}

// The outline scaled into a view box of 1/1000 cm.
struct PwScaled {
    model::ShapeOutline outline;
    double viewWidth = 1;
    double viewHeight = 1;
};

// One centimetre is 360000 EMU, so dividing by 360 gives 1/1000 cm. A frame of 3600000 by 1800000
// EMU gets a view box of 10000 by 5000, and each outline point is scaled by 1/360.
PwScaled pwScaledOutline(const model::ShapeGeometry& geometry, const model::EmuFrame& frame)
{
    // A straight line can have a frame of zero width or height. Raising the size to 1 keeps the
    // scale below from dividing by zero, and the view box side is held at 1 or more for the same
    // frame.
    const double w = double(std::max<int64_t>(frame.width(), 1));
    const double h = double(std::max<int64_t>(frame.height(), 1));
    PwScaled out;
    out.viewWidth = std::max(double(frame.width()) / 360.0, 1.0);
    out.viewHeight = std::max(double(frame.height()) / 360.0, 1.0);
    const model::ShapeOutline raw = geometry.outline(w, h);
    const model::Affine scale = model::Affine::scale(out.viewWidth / w, out.viewHeight / h);
    // The scale has no rotation or skew, so multiplying the horizontal values by its a and the
    // vertical ones by its d is enough to carry the text box into the view box.
    out.outline.textBox = model::Box{raw.textBox.x * scale.a, raw.textBox.y * scale.d, raw.textBox.width * scale.a,
                                     raw.textBox.height * scale.d};
    for (const model::OutlinePath& path : raw.paths)
        out.outline.paths.push_back(model::OutlinePath{path.path.transform(scale), path.fillMode, path.stroke});
    return out;
}

// Each outline path becomes a group of commands that ends in N, so that its fill and line marks do
// not reach the next path. A closed triangle without a line reads, for example, M 0 0 L 100 0 L
// 100 50 Z S N. The pieces end in a space, and the last one is trimmed.
QString pwEnhancedPath(const model::ShapeOutline& outline)
{
    QString out;
    for (const model::OutlinePath& path : outline.paths) {
        for (const model::PathCommandRef& command : path.path.commands()) {
            switch (command->kind()) {
            case model::PathCommandKind::moveTo: {
                const auto p = command->as<model::MoveTo>().point;
                out += QStringLiteral("M ") + pwNumber(p.x) + u' ' + pwNumber(p.y) + u' ';
                break;
            }
            case model::PathCommandKind::lineTo: {
                const auto p = command->as<model::LineTo>().point;
                out += QStringLiteral("L ") + pwNumber(p.x) + u' ' + pwNumber(p.y) + u' ';
                break;
            }
            case model::PathCommandKind::cubicTo: {
                const auto& c = command->as<model::CubicTo>();
                out += QStringLiteral("C ");
                for (const model::Vec2& p : {c.control1, c.control2, c.end})
                    out += pwNumber(p.x) + u' ' + pwNumber(p.y) + u' ';
                break;
            }
            case model::PathCommandKind::closePath: out += QStringLiteral("Z "); break;
            }
        }
        // F means the group is not filled and S that it is not stroked. They belong after the
        // drawing commands and before N, because they apply to the group that N ends. A fill mode
        // other than none gets no mark and is written as an ordinary fill.
        if (path.fillMode == model::PathFillMode::none)
            out += QStringLiteral("F ");
        if (!path.stroke)
            out += QStringLiteral("S ");
        out += QStringLiteral("N ");
    }
    return out.trimmed();
}

// Whether a subpath ends without closing (a fill closes it, a line does not).
bool pwHasOpenSubpath(const model::PathData& path)
{
    // True from the first drawing command after a start or a close until the next close. For M L L
    // M the second M finds it set, so the first subpath was left open; M L L Z ends with it
    // cleared. A lone M draws nothing and does not count as open.
    bool drawing = false;
    for (const model::PathCommandRef& command : path.commands()) {
        switch (command->kind()) {
        case model::PathCommandKind::moveTo:
            if (drawing)
                return true;
            break;
        case model::PathCommandKind::closePath: drawing = false; continue;
        default: drawing = true; continue;
        }
    }
    return drawing;
}

// closeAll: every subpath ends closed, which is how its fill is drawn anyway; other
// readers fill a draw:path only when every subpath of it is closed.
QString pwSvgPath(const model::PathData& path, bool closeAll = false)
{
    QString out;
    bool open = false;
    // Coordinates keep their fractions here, unlike in pwEnhancedPath. The path stays in its own
    // coordinate space, where one unit may be a visible part of the shape.
    const auto point = [&out](model::Vec2 p) { out += model::doubleText(p.x) + u' ' + model::doubleText(p.y); };
    for (const model::PathCommandRef& command : path.commands()) {
        const model::PathCommandKind kind = command->kind();
        // With closeAll, M L L M L L turns into M L L Z M L L Z. This branch adds the first Z,
        // before the new M is written, and the check after the loop adds the last one, as no
        // further M follows it.
        if (closeAll && open && kind == model::PathCommandKind::moveTo) {
            out += u'Z';
            open = false;
        }
        // A close clears the flag, a drawing command sets it and a move leaves it as it was. Two
        // moves in a row therefore add no Z, since nothing was drawn between them.
        open = kind != model::PathCommandKind::closePath && (open || kind != model::PathCommandKind::moveTo);
        switch (kind) {
        case model::PathCommandKind::moveTo:
            out += u'M';
            point(command->as<model::MoveTo>().point);
            break;
        case model::PathCommandKind::lineTo:
            out += u'L';
            point(command->as<model::LineTo>().point);
            break;
        case model::PathCommandKind::cubicTo: {
            const auto& c = command->as<model::CubicTo>();
            out += u'C';
            point(c.control1);
            out += u' ';
            point(c.control2);
            out += u' ';
            point(c.end);
            break;
        }
        case model::PathCommandKind::closePath: out += u'Z'; break;
        }
    }
    if (closeAll && open)
        out += u'Z';
    return out;
}

// The frame's corner points after flips and rotation, in slide EMU.
std::array<int64_t, 4> pwLineEnds(const model::EmuFrame& frame)
{
    return OdpFrameWriter::lineEnds(frame);
}

// Maps a point of the object's box to the slide: flips, then rotation about the centre.
model::Vec2 pwPlace(const model::EmuFrame& frame, model::Vec2 local, bool flips)
{
    double x = local.x;
    double y = local.y;
    // The mirroring happens in the unrotated box, before the turn; doing it afterwards would
    // mirror across the slide's axes instead of the shape's own. Callers pass flips as false for
    // points that belong to the unflipped frame, such as the standard glue points.
    if (flips && frame.flipH())
        x = frame.width() - x;
    if (flips && frame.flipV())
        y = frame.height() - y;
    const double cx = frame.width() / 2.0;
    const double cy = frame.height() / 2.0;
    // A positive angle turns clockwise, because y grows downwards on the slide. In a frame at 0, 0
    // of 200 by 100 turned by 90 degrees, the top middle (100, 0) lies 50 above the centre and
    // ends up 50 to its right, at (150, 50).
    const double r = frame.rotation() * std::numbers::pi / 180.0;
    const double dx = x - cx;
    const double dy = y - cy;
    return {frame.x() + cx + dx * std::cos(r) - dy * std::sin(r), frame.y() + cy + dx * std::sin(r) + dy * std::cos(r)};
}

} // namespace

// The resolver is built from the member document, because the parameter has already been moved
// from. That depends on document being declared before resolver in the class, since members are
// initialised in order of declaration.
OdpWriteScope::OdpWriteScope(model::Presentation doc)
    : document(std::move(doc)), resolver(std::make_shared<model::Resolver>(document))
{
}

// The first call walks through the connectors of the document and stores the ids of the objects
// they are tied to; later calls just look them up. Connectors that enter the document after that
// first call would not be noticed, so the document has to be settled before writing starts.
bool OdpWriteScope::isAttached(const QString& objectId)
{
    if (!m_attached) {
        m_attached.emplace();
        for (const auto& entity : document.whereType(model::EntityFilter(model::EntityKind::connectorObject))) {
            const auto& connector = static_cast<const model::ConnectorObject&>(*entity);
            if (connector.start())
                m_attached->insert(connector.start()->objectId);
            if (connector.end())
                m_attached->insert(connector.end()->objectId);
        }
    }
    return m_attached->count(objectId) != 0;
}

// The first request fixes the id and later ones return the same, so a connector and its target
// agree whichever of them is written first. Asking also leaves a trace in ids, and baseAttributes
// writes an id for objects it finds there. Without an xmlId callback the model id is used as it
// is.
QString OdpWriteScope::elementId(const QString& modelId)
{
    if (const auto found = ids.find(modelId); found != ids.end())
        return found->second;
    QString id = xmlId ? xmlId(modelId) : modelId;
    ids.emplace(modelId, id);
    return id;
}

// The list is optional: a scope without one drops the report silently, so callers need no test of
// their own before reporting.
void OdpWriteScope::loss(const QString& kind, const std::optional<QString>& entityId)
{
    if (losses)
        losses->push_back(CodecLoss{kind, std::nullopt, entityId});
}

// Writes rotation and position together. The rotation turns about the origin, so the translation
// is chosen to bring the frame's centre back to where it was. A frame at 0, 0 of 20 by 10 cm
// turned by 90 degrees gets a translation of 15 cm and -5 cm, which is where its top left corner
// lies after the turn.
QString OdpPartWriter::transformText(const model::EmuFrame& frame)
{
    // The angle is written by the shorter way round, so 270 degrees becomes -90. The sign is then
    // reversed, because the rotation in the file counts the other way from the model's.
    double degrees = model::normalizeDegrees(frame.rotation());
    if (degrees > 180)
        degrees -= 360;
    const double theta = -degrees * std::numbers::pi / 180.0;
    const double w = double(frame.width());
    const double h = double(frame.height());
    const double cx = frame.x() + w / 2;
    const double cy = frame.y() + h / 2;
    const double tx = cx - (std::cos(theta) * w / 2 + std::sin(theta) * h / 2);
    const double ty = cy - (-std::sin(theta) * w / 2 + std::cos(theta) * h / 2);
    return QStringLiteral("rotate (") + OdfUnits::fixed(15, theta) + QStringLiteral(") translate (") +
           OdfUnits::fixed(6, tx / 360000.0) + QStringLiteral("cm ") + OdfUnits::fixed(6, ty / 360000.0) +
           QStringLiteral("cm)");
}

// Gives the frame in slide coordinates. An object without a frame of its own takes the resolved
// one, and an object outside a group is returned as it is, since its frame already refers to the
// slide. For a group member the group transform is folded into position, size, rotation and flips.
model::EmuFrame OdpPartWriter::frameOf(const model::SlideObject& object)
{
    model::EmuFrame frame = object.base().frame ? *object.base().frame
                                                : m_scope->resolver->resolveObject(object.id())->frame;
    const auto parent = m_scope->document.find(model::EntityFilter::slideObject(), object.base().parentId);
    if (!parent)
        return frame;
    // The centre is mapped rather than a corner, because a frame turns about its centre: that
    // point is the same with or without the member's own rotation, while a corner is not.
    const model::Affine t = model::groupTransformOf(m_scope->document, object.id());
    const model::Vec2 centre =
        t.apply(model::Vec2{frame.x() + frame.width() / 2.0, frame.y() + frame.height() / 2.0});
    // The length of a transformed axis is the scale along it. With a group that doubles the size
    // and turns by 90 degrees, a is 0 and b is 2, so the width is still multiplied by 2.
    const double width = frame.width() * std::hypot(t.a, t.b);
    const double height = frame.height() * std::hypot(t.c, t.d);
    // Converting a NaN or infinite value to int64_t is undefined in C++, so a transform that
    // yields one is ignored and the member keeps its own frame.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(width) || !std::isfinite(height))
        return frame;
    // A negative determinant means the transform reverses orientation, as a group with one flip
    // does. Two flips cancel out here and show up as a half turn in the angle instead.
    const bool mirrors = t.a * t.d - t.c * t.b < 0;
    const double angle = std::atan2(t.b, t.a) * 180.0 / std::numbers::pi;
    // Mirroring reverses the sense of a turn, so the member's own rotation is subtracted instead
    // of added. With a mirroring group at angle 0, a member turned by 30 degrees ends up at -30
    // with its vertical flip toggled.
    double rotation = mirrors ? angle - frame.rotation() : frame.rotation() + angle;
    bool flipH = frame.flipH();
    bool flipV = frame.flipV() != mirrors;
    // A mirror is a half turn and the other mirror: a group mirrored sideways gives
    // its members a sideways mirror rather than a half turn and a mirror upside down,
    // which another program turns their fills with.
    if (mirrors && std::abs(model::normalizeDegrees(rotation) - 180) < 90) {
        // For a group mirrored sideways, a is -1 and d is 1, so the angle is 180 and the vertical
        // flip has been toggled. Adding another 180 makes a full turn, and toggling both flips
        // leaves just the horizontal one, which is the same picture.
        rotation += 180;
        flipH = !flipH;
        flipV = !flipV;
    }
    return model::EmuFrame(int64_t(std::round(centre.x - width / 2)), int64_t(std::round(centre.y - height / 2)),
                           int64_t(std::round(width)), int64_t(std::round(height)), rotation, flipH, flipV);
}

// Collects what identifies an object apart from its geometry. The family has to be that of the
// style behind styleName, because it decides which attribute names the style, and a reader looks
// for the name within that family.
OdfNames::Attributes OdpPartWriter::baseAttributes(const model::SlideObject& object,
                                                   const std::optional<QString>& styleName, const QString& family,
                                                   bool inSlide)
{
    OdfNames& n = *m_scope->names;
    const model::ObjectBase& base = object.base();
    OdfNames::Attributes attrs;
    if (!base.name.isEmpty())
        attrs.emplace_back(n.drawName(u"name"), base.name);
    if (styleName)
        attrs.emplace_back(family == u"presentation" ? n.presentationName(u"style-name") : n.drawName(u"style-name"),
                           *styleName);
    // An id is written for an object that a connector is tied to or whose id was asked for
    // earlier; other objects go without. If the id of a tied object were left out, the connector
    // would refer to a shape that cannot be found.
    if (m_scope->ids.count(object.id()) || m_scope->isAttached(object.id())) {
        const QString id = m_scope->elementId(object.id());
        // The same value goes into both attributes, since readers may follow either one, and ODF
        // expects them to agree where both are present.
        attrs.emplace_back(QStringLiteral("xml:id"), id);
        attrs.emplace_back(n.drawName(u"id"), id);
    }
    attrs.emplace_back(n.drawName(u"layer"), m_scope->layer);
    if (base.placeholder) {
        attrs.emplace_back(n.presentationName(u"class"),
                           m_scope->presentationClass ? m_scope->presentationClass(object) : QString());
        // The presentation class is coarser than the model's placeholder, so the exact role and
        // index are kept next to it in an extension attribute, joined by a colon.
        attrs.emplace_back(n.extensionName(u"ph"), model::placeholderRoleName(base.placeholder->role) + u':' +
                                                       QString::number(base.placeholder->index));
        // A frame stored on the slide's own object means the placeholder was moved away from the
        // place it would inherit. Without one, the position written is merely the resolved one,
        // and the mark is left out.
        if (inSlide && base.frame)
            attrs.emplace_back(n.presentationName(u"user-transformed"), QStringLiteral("true"));
        // Marks a slide's shape as still waiting for content. It depends on the text having no
        // characters, so a placeholder filled with a space is written as real content.
        if (inSlide && object.kind() == model::EntityKind::shapeObject && pwTextEmpty(object.text()))
            attrs.emplace_back(n.presentationName(u"placeholder"), QStringLiteral("true"));
    }
    if (base.matchKey)
        attrs.emplace_back(n.extensionName(u"key"), *base.matchKey);
    if (base.decorative)
        attrs.emplace_back(n.loextName(u"decorative"), QStringLiteral("true"));
    if (base.hidden)
        attrs.emplace_back(n.drawName(u"display"), QStringLiteral("none"));
    return attrs;
}

// An unrotated frame gets plain x and y. A rotated one gets a transform in their place, because
// the transform already contains the position and both together would move the object twice. Flips
// are not written here; geometry elements and picture styles carry them.
OdfNames::Attributes OdpPartWriter::frameAttributes(const model::EmuFrame& frame)
{
    OdfNames& n = *m_scope->names;
    OdfNames::Attributes attrs{{n.svgName(u"width"), OdfUnits::cm(frame.width())},
                               {n.svgName(u"height"), OdfUnits::cm(frame.height())}};
    if (frame.rotation() == 0) {
        attrs.emplace_back(n.svgName(u"x"), OdfUnits::cm(frame.x()));
        attrs.emplace_back(n.svgName(u"y"), OdfUnits::cm(frame.y()));
    } else {
        attrs.emplace_back(n.drawName(u"transform"), transformText(frame));
    }
    return attrs;
}

// A spec without settings needs no automatic style, so the object refers straight to the parent.
// If there is no parent either, the result has no value and baseAttributes leaves the style
// attribute out.
std::optional<QString> OdpPartWriter::styleNameOf(StyleSpec& spec)
{
    if (spec.isEmpty())
        return spec.parent;
    return m_scope->pool->nameFor(spec);
}

void OdpPartWriter::textAreaAlign(StyleSpec& spec, const model::SlideObject& object)
{
    // Where the text area sits across the frame.
    OdfNames& n = *m_scope->names;
    const QString name = n.drawName(u"textarea-horizontal-align");
    const auto resolved = m_scope->resolver->resolveObject(object.id());
    const auto& body = resolved->body;
    // Text that does not wrap has an area as wide as its longest line, so the area itself must sit
    // left, centre or right in the frame. The alignment of the first paragraph decides for the
    // whole body, and a body without paragraphs goes left.
    if (body && !body->props.wrap) {
        const auto align = body->paragraphs.empty() ? model::ParagraphAlign::left : body->paragraphs.front()->props->align;
        spec.group(u"graphic-properties", n)
            .set(name, align == model::ParagraphAlign::center  ? QStringLiteral("center")
                       : align == model::ParagraphAlign::right ? QStringLiteral("right")
                                                               : QStringLiteral("left"));
    } else if (!object.base().placeholder) {
        // Wrapped text outside a placeholder fills the width of the frame. This is written out so
        // that another alignment from a parent style does not take effect.
        spec.group(u"graphic-properties", n).set(name, QStringLiteral("justify"));
    } else if (StyleGroup* group = spec.groupNamed(u"graphic-properties")) {
        // A wrapped placeholder drops the setting and leaves it to its parent style. The group is
        // looked up rather than requested, so that clearing a value does not add a group to a spec
        // that may otherwise stay empty.
        group->set(name, std::nullopt);
    }
}

// The crop is held as fractions of the picture, while the clip needs lengths cut from each side in
// the order top, right, bottom, left. For a picture 10 cm wide with left 0.1 and width 0.7, the
// right side loses 2 cm and the left side 1 cm.
QString OdpPartWriter::clipRectOf(const model::ImageCrop& crop, const ImageProbeInfo& info)
{
    const auto cm = [](double emu) { return OdfUnits::fixed(6, emu / 360000.0) + QStringLiteral("cm"); };
    return QStringLiteral("rect(") + cm(crop.top * info.height) + QStringLiteral(", ")
        + cm((1 - crop.left - crop.width) * info.width) + QStringLiteral(", ")
        + cm((1 - crop.top - crop.height) * info.height) + QStringLiteral(", ") + cm(crop.left * info.width) + u')';
}

// Neutral values are passed as no value, so a picture without adjustments adds no settings and its
// spec can still count as empty.
void OdpPartWriter::pictureAdjustments(StyleGroup& group, const model::ImageObject& picture)
{
    OdfNames& n = *m_scope->names;
    group.set(n.drawName(u"luminance"),
              picture.brightness() != 0 ? std::optional<QString>(OdfUnits::percentText(picture.brightness())) : std::nullopt);
    group.set(n.drawName(u"contrast"),
              picture.contrast() != 0 ? std::optional<QString>(OdfUnits::percentText(picture.contrast())) : std::nullopt);
    group.set(n.drawName(u"color-mode"),
              picture.grayscale() ? std::optional<QString>(QStringLiteral("greyscale")) : std::nullopt);
}

StyleSpec OdpPartWriter::graphicStyle(const model::SlideObject& object, bool asFrame,
                                      std::optional<ImageProbeInfo> image, const model::ImageObject* masked)
{
    OdfNames& n = *m_scope->names;
    const model::ObjectBase& base = object.base();
    // The parent is chosen in order: a named style the object refers to, then the class style of
    // its placeholder, then the default graphic parent. The family has to follow that choice,
    // since a style can inherit only within its own family.
    std::optional<OdpWriteScope::StyleRef> named;
    if (base.styleId && m_scope->namedStyle)
        named = m_scope->namedStyle(*base.styleId);
    std::optional<QString> classStyle;
    if (!named && base.placeholder && m_scope->classStyle)
        classStyle = m_scope->classStyle(object);
    const QString family = named ? named->second : classStyle ? QStringLiteral("presentation") : QStringLiteral("graphic");
    const std::optional<QString> parent = named ? std::optional<QString>(named->first)
                                          : classStyle ? classStyle
                                                       : m_scope->defaultGraphicParent;
    StyleSpec spec(family, parent);
    const auto resolved = m_scope->resolver->resolveObject(object.id());
    const bool isImage = object.kind() == model::EntityKind::imageObject;
    // The object's own appearance is written, not the resolved one, so that inherited settings
    // stay with the parent style and follow it when it changes. Just the line width is passed in
    // resolved form as well.
    model::AppearanceProps baseline;
    m_scope->styles->appearance(spec, baseline, *base.appearance, isImage, resolved->appearance.lineWidth);
    // A picture fill without stored bytes is written as no fill.
    if (const auto& fill = base.appearance->fill; fill && fill->is<model::PictureFill>())
        if (!m_scope->mediaHref || !m_scope->mediaHref(fill->as<model::PictureFill>().mediaId))
            m_scope->loss(QStringLiteral("imageWithoutBytes"), object.id());
    if (const auto text = object.text()) {
        m_scope->styles->bodyProperties(spec, model::BodyProps(), *text->props, asFrame);
        textAreaAlign(spec, object);
    }
    if (!m_scope->partRoot)
        for (const model::ExtraItem& item : base.extras.items())
            if (item.key == u"effect")
                m_scope->loss(item.name, object.id());
    if (base.locked)
        spec.group(u"graphic-properties", n).set(n.styleName(u"protect"), QStringLiteral("position size"));
    // The mirror flag is on for a picture in a plain frame, where the style is the place for
    // flips. For a picture masked by a shape it is off, because the geometry element already
    // carries the mirroring and a second one would undo it.
    const auto pictureSettings = [&](const model::ImageObject& picture, const std::optional<ImageProbeInfo>& info,
                                     bool mirror) {
        StyleGroup& g = spec.group(u"graphic-properties", n);
        if (mirror && picture.base().frame) {
            QStringList words;
            if (picture.base().frame->flipH())
                words << QStringLiteral("horizontal");
            if (picture.base().frame->flipV())
                words << QStringLiteral("vertical");
            if (!words.isEmpty())
                g.set(n.styleName(u"mirror"), words.join(u' '));
        }
        const model::ImageCrop& crop = picture.crop();
        // An uncropped picture gets no clip at all, so a missing natural size counts as a loss
        // only where there is something to cut.
        if (!(crop == model::ImageCrop::whole())) {
            if (info) {
                g.set(n.foName(u"clip"), clipRectOf(crop, *info));
            } else {
                // A crop cannot be measured without the picture's natural size.
                m_scope->loss(QStringLiteral("crop"), picture.id());
            }
        }
        pictureAdjustments(g, picture);
    };
    if (isImage)
        pictureSettings(static_cast<const model::ImageObject&>(object), image, true);
    // Here object is the shape that image builds around the picture. Its fill comes from that
    // shape, while crop, brightness, contrast and greyscale are read from the picture itself.
    if (masked)
        pictureSettings(*masked, image, false);
    return spec;
}

std::vector<XNodePtr> OdpPartWriter::descAndListeners(const model::SlideObject& object)
{
    OdfNames& n = *m_scope->names;
    const model::ObjectBase& base = object.base();
    std::vector<XNodePtr> out;
    // A preserved action is reported here, and eventListeners then finds no link it knows and
    // returns null, so such an object still gets its description but no listener.
    if (base.action && base.action->is<model::PreservedAction>())
        m_scope->loss(QStringLiteral("action"), object.id());
    if (!base.altText.isEmpty())
        out.push_back(n.element(kOdfSvgNs, u"desc", {}, {makeNode<XText>(base.altText)}));
    if (XElementPtr listeners = eventListeners(object))
        out.push_back(std::move(listeners));
    return out;
}

// An action becomes either a link with an address or one of the named page actions. A slide link
// whose target gives no address leaves both unset, and the listener is then omitted rather than
// written without a destination.
XElementPtr OdpPartWriter::eventListeners(const model::SlideObject& object)
{
    OdfNames& n = *m_scope->names;
    const model::ObjectBase& base = object.base();
    if (!base.action)
        return nullptr;
    std::optional<QString> href;
    std::optional<QString> relative;
    if (const auto* url = base.action->find<model::UrlLink>())
        href = url->url;
    else if (const auto* slide = base.action->find<model::SlideLink>())
        href = m_scope->slideHref ? m_scope->slideHref(slide->slideId) : std::nullopt;
    else if (const auto* rel = base.action->find<model::RelativeSlideLink>())
        relative = rel->target == model::RelativeSlide::first  ? QStringLiteral("first-page")
                   : rel->target == model::RelativeSlide::last ? QStringLiteral("last-page")
                   : rel->target == model::RelativeSlide::next ? QStringLiteral("next-page")
                                                               : QStringLiteral("previous-page");
    if (!href && !relative)
        return nullptr;
    static const QString domNs = QStringLiteral("http://www.w3.org/2001/xml-events");
    static const QString scriptNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:script:1.0");
    // The event name is a qualified name inside an attribute value, so its prefix is plain text to
    // the XML writer. Taking it from prefixFor ties it to the namespace known to the names table,
    // where a prefix spelled out by hand could differ from it.
    OdfNames::Attributes attrs{{n.qualify(scriptNs, u"event-name"), n.prefixFor(domNs) + QStringLiteral(":click")},
                               {n.presentationName(u"action"), relative.value_or(QStringLiteral("show"))}};
    // The named page actions need no target, so the link attributes go with the show action alone.
    if (href) {
        attrs.emplace_back(n.xlinkName(u"href"), *href);
        attrs.emplace_back(n.xlinkName(u"type"), QStringLiteral("simple"));
        attrs.emplace_back(n.xlinkName(u"show"), QStringLiteral("embed"));
        attrs.emplace_back(n.xlinkName(u"actuate"), QStringLiteral("onRequest"));
    }
    return n.element(kOdfOfficeNs, u"event-listeners", {},
                     {n.element(kOdfPresentationNs, u"event-listener", std::move(attrs))});
}

// Callers have to expect null, which means the object was left out; in the cases with an explicit
// loss call the reason is on the list. The owner is handed to groups as it is and to the other
// writers as a ready attribute.
XElementPtr OdpPartWriter::object(const model::SlideObject& given, const ImageInfoLookup& imageInfo,
                                  const std::optional<QString>& owner)
{
    // The callback may supply another object to write in place of the given one. Holding it in
    // stand keeps it alive for the whole call, since object is merely a reference to it.
    const model::Ref<model::SlideObject> stand = m_scope->spelled ? m_scope->spelled(given) : nullptr;
    const model::SlideObject& object = stand ? *stand : given;
    OdfNames& n = *m_scope->names;
    const bool inSlide = pwSlideOwner(m_scope->document, object) != nullptr;
    OdfNames::Attributes ownerAttributes;
    if (owner)
        ownerAttributes.emplace_back(n.extensionName(u"owner"), *owner);
    switch (object.kind()) {
    case model::EntityKind::groupObject: return group(object, imageInfo, owner);
    case model::EntityKind::shapeObject:
        return shape(static_cast<const model::ShapeObject&>(object), frameOf(object), inSlide, ownerAttributes);
    case model::EntityKind::imageObject:
        return image(static_cast<const model::ImageObject&>(object), frameOf(object), inSlide, imageInfo,
                     ownerAttributes);
    case model::EntityKind::connectorObject: return connector(object, frameOf(object), inSlide, ownerAttributes);
    case model::EntityKind::preservedObject:
        // Kept markup enters a part only when it came from an ODP file and the
        // part it came from is being written back.
        m_scope->loss(static_cast<const model::PreservedObject&>(object).preservedKind(), object.id());
        return nullptr;
    case model::EntityKind::tableObject: return tableFrame(object, frameOf(object), inSlide, ownerAttributes);
    case model::EntityKind::chartObject:
        // chartContent uses the sink without a test, so a scope that cannot take embedded files
        // has to be turned away here.
        if (!m_scope->embedded) {
            m_scope->loss(QStringLiteral("chart"), object.id());
            return nullptr;
        }
        return chartFrame(static_cast<const model::ChartObject&>(object), frameOf(object), inSlide, ownerAttributes);
    case model::EntityKind::mediaObject: return media(object, frameOf(object), inSlide, ownerAttributes);
    // A diagram is written as a group of its drawn members; the group method adds what is needed
    // to tell it apart from an ordinary group.
    case model::EntityKind::diagramObject: return group(object, imageInfo, owner);
    default: return nullptr;
    }
}

// A group has no style, layer or frame attributes of its own. Its place follows from its members,
// which frameOf has already moved into slide coordinates, so writing a transform for the group as
// well would apply it twice.
XElementPtr OdpPartWriter::group(const model::SlideObject& object, const ImageInfoLookup& imageInfo,
                                 const std::optional<QString>& owner)
{
    OdfNames& n = *m_scope->names;
    const model::ObjectBase& base = object.base();
    OdfNames::Attributes attrs;
    if (!base.name.isEmpty())
        attrs.emplace_back(n.drawName(u"name"), base.name);
    if (m_scope->isAttached(object.id())) {
        const QString id = m_scope->elementId(object.id());
        attrs.emplace_back(QStringLiteral("xml:id"), id);
        attrs.emplace_back(n.drawName(u"id"), id);
    }
    if (base.matchKey)
        attrs.emplace_back(n.extensionName(u"key"), *base.matchKey);
    if (base.hidden)
        attrs.emplace_back(n.drawName(u"display"), QStringLiteral("none"));
    if (owner)
        attrs.emplace_back(n.extensionName(u"owner"), *owner);
    if (object.kind() == model::EntityKind::diagramObject) {
        const auto& diagram = static_cast<const model::DiagramObject&>(object);
        static const QStringList editable{QStringLiteral("list"),      QStringLiteral("process"),
                                          QStringLiteral("cycle"),     QStringLiteral("hierarchy"),
                                          QStringLiteral("matrix"),    QStringLiteral("timeline")};
        if (editable.contains(diagram.diagramKind())) {
            // For these kinds the diagram's data is stored beside the drawn shapes. The frame is
            // stored too, since the group element has no place for it and the bounds of the
            // members need not match it. Other kinds keep just their shapes, which is reported as
            // a loss.
            attrs.emplace_back(n.extensionName(u"diagram"),
                               DiagramAnnotation::encode(DiagramAnnotation::fromDiagram(diagram)));
            attrs.emplace_back(n.extensionName(u"diagram-frame"), diagramFrameText(frameOf(object)));
        } else {
            m_scope->loss(QStringLiteral("smartArtAsGroup"), object.id());
        }
    }
    // The description and the listeners come before the members. Members are written through the
    // object method, so nested groups work by recursion, and those that return null are skipped.
    // The owner is not passed on, so it marks the outermost element alone.
    std::vector<XNodePtr> children = descAndListeners(object);
    for (const auto& member : m_scope->document.objectsOf(object))
        if (XElementPtr element = this->object(*member, imageInfo))
            children.push_back(std::move(element));
    return n.element(kOdfDrawNs, u"g", std::move(attrs), std::move(children));
}

// The geometry must be a preset, because the cast is not checked. The path is written as computed
// coordinates while the type and modifiers name the preset it came from, so both have to be taken
// from the same geometry.
XElementPtr OdpPartWriter::presetGeometry(const model::ShapeGeometry& geometry, const model::EmuFrame& frame)
{
    OdfNames& n = *m_scope->names;
    const auto& preset = static_cast<const model::PresetGeometry&>(geometry);
    const PwScaled scaled = pwScaledOutline(geometry, frame);
    OdfNames::Attributes attrs{{n.svgName(u"viewBox"), QStringLiteral("0 0 ") + pwNumber(scaled.viewWidth) + u' ' +
                                                           pwNumber(scaled.viewHeight)},
                               {n.drawName(u"type"), QStringLiteral("ooxml-") + preset.name}};
    QStringList values;
    // Modifiers are a list without names, so their position is what identifies them. They follow
    // the order of the preset's definition and include values at their defaults; leaving one out
    // would shift the ones after it.
    if (const auto definition = model::PresetShapes::definition(preset.name)) {
        const model::AdjustValues effective = preset.effectiveAdjusts();
        std::set<QString> known;
        for (const auto& adjust : definition->adjusts) {
            known.insert(adjust.name);
            if (const auto found = effective.find(adjust.name); found != effective.end())
                values << QString::number(found->second);
        }
        // Values the definition does not know come after the known ones, where they cannot shift
        // them. For a preset without a definition, the stored values are written in the order of
        // their container.
        for (const auto& [name, value] : preset.adjusts)
            if (!known.count(name))
                values << QString::number(value);
    } else {
        for (const auto& [name, value] : preset.adjusts)
            values << QString::number(value);
    }
    if (!values.isEmpty())
        attrs.emplace_back(n.drawName(u"modifiers"), values.join(u' '));
    if (frame.flipH())
        attrs.emplace_back(n.drawName(u"mirror-horizontal"), QStringLiteral("true"));
    if (frame.flipV())
        attrs.emplace_back(n.drawName(u"mirror-vertical"), QStringLiteral("true"));
    const model::Box& box = scaled.outline.textBox;
    // The area is given as left, top, right and bottom, not as a size. A box at 100, 50 of 800 by
    // 400 is written as 100 50 900 450.
    attrs.emplace_back(n.drawName(u"text-areas"), pwNumber(box.x) + u' ' + pwNumber(box.y) + u' ' +
                                                      pwNumber(box.x + box.width) + u' ' +
                                                      pwNumber(box.y + box.height));
    attrs.emplace_back(n.drawName(u"enhanced-path"), pwEnhancedPath(scaled.outline));
    return n.element(kOdfDrawNs, u"enhanced-geometry", std::move(attrs));
}

// Geometry in ODF's own form goes back with its view box, path and formulas as they were kept,
// without being computed. The mirroring is the exception: it is taken from the frame, so a flip in
// the model takes effect.
XElementPtr OdpPartWriter::odfGeometry(const model::OdfGeometry& kept, const model::EmuFrame& frame)
{
    OdfNames& n = *m_scope->names;
    OdfNames::Attributes g{{n.svgName(u"viewBox"), kept.viewBox()}};
    if (kept.type())
        g.emplace_back(n.drawName(u"type"), *kept.type());
    if (!kept.modifiers().isEmpty())
        g.emplace_back(n.drawName(u"modifiers"), kept.modifiers());
    if (frame.flipH())
        g.emplace_back(n.drawName(u"mirror-horizontal"), QStringLiteral("true"));
    if (frame.flipV())
        g.emplace_back(n.drawName(u"mirror-vertical"), QStringLiteral("true"));
    if (kept.fields.stretchX)
        g.emplace_back(n.drawName(u"path-stretchpoint-x"), QString::number(*kept.fields.stretchX));
    if (kept.fields.stretchY)
        g.emplace_back(n.drawName(u"path-stretchpoint-y"), QString::number(*kept.fields.stretchY));
    if (kept.textAreas())
        g.emplace_back(n.drawName(u"text-areas"), *kept.textAreas());
    if (kept.gluePoints())
        g.emplace_back(n.drawName(u"glue-points"), *kept.gluePoints());
    g.emplace_back(n.drawName(u"enhanced-path"), kept.enhancedPath());
    // Path, modifiers and text areas may refer to equations by name, so these have to be written
    // along with the path or its formulas would lose their meaning.
    std::vector<XNodePtr> equations;
    for (const auto& equation : kept.equations())
        equations.push_back(n.element(kOdfDrawNs, u"equation",
                                      {{n.drawName(u"name"), equation.name}, {n.drawName(u"formula"), equation.formula}}));
    return n.element(kOdfDrawNs, u"enhanced-geometry", std::move(g), std::move(equations));
}

// Handles the two kinds that have an enhanced form of their own. Null for other kinds tells the
// caller that an outline is needed instead.
XElementPtr OdpPartWriter::enhancedGeometry(const model::ShapeGeometry& geometry, const model::EmuFrame& frame)
{
    switch (geometry.kind()) {
    case model::ShapeGeometry::Kind::preset: return presetGeometry(geometry, frame);
    case model::ShapeGeometry::Kind::odf: return odfGeometry(static_cast<const model::OdfGeometry&>(geometry), frame);
    default: return nullptr;
    }
}

// Writes the shape as fixed coordinates under a type that names no preset. The caller says whether
// formulas are given up by this; a plain path has none, so nothing is reported for it.
XElementPtr OdpPartWriter::outlineGeometry(const model::SlideObject& object, const model::ShapeGeometry& geometry,
                                           const model::EmuFrame& frame, bool formulasLost)
{
    OdfNames& n = *m_scope->names;
    if (formulasLost)
        m_scope->loss(QStringLiteral("shapeFormulas"), object.id());
    const PwScaled scaled = pwScaledOutline(geometry, frame);
    OdfNames::Attributes attrs{{n.svgName(u"viewBox"), QStringLiteral("0 0 ") + pwNumber(scaled.viewWidth) + u' ' +
                                                           pwNumber(scaled.viewHeight)},
                               {n.drawName(u"type"), QStringLiteral("non-primitive")}};
    if (frame.flipH())
        attrs.emplace_back(n.drawName(u"mirror-horizontal"), QStringLiteral("true"));
    if (frame.flipV())
        attrs.emplace_back(n.drawName(u"mirror-vertical"), QStringLiteral("true"));
    attrs.emplace_back(n.drawName(u"enhanced-path"), pwEnhancedPath(scaled.outline));
    return n.element(kOdfDrawNs, u"enhanced-geometry", std::move(attrs));
}

QString OdpPartWriter::enhancedPathOf(const std::vector<std::pair<bool, bool>>&, const std::vector<QString>& paths)
{
    return paths.empty() ? QString() : paths.front();
}

XElementPtr OdpPartWriter::shape(const model::ShapeObject& shape, const model::EmuFrame& frame, bool inSlide,
                                 const OdfNames::Attributes& ownerAttributes)
{
    OdfNames& n = *m_scope->names;
    const auto resolved = m_scope->resolver->resolveObject(shape.id());
    const auto& body = resolved->body;
    const bool wrap = body && body->props.wrap;
    // Stacked text is counted with horizontal text here, so it does not rule out a plain text
    // frame or rectangle the way other vertical directions do.
    const bool vertical = body && body->props.vertical != model::TextVertical::horizontal &&
                          body->props.vertical != model::TextVertical::stacked;
    const model::ShapeGeometry& geometry = *shape.geometry();
    const bool presetRect = geometry.kind() == model::ShapeGeometry::Kind::preset &&
                            static_cast<const model::PresetGeometry&>(geometry).name == u"rect";
    const auto& look = resolved->appearance;
    // A line needs both a fill and a width: a width of zero hides it just as a missing fill does.
    const bool lineVisible = !look.lineFill->is<model::NoFill>() && look.lineWidth != 0;
    // A rectangle that shows nothing but wrapped, unturned text is written as a text frame. A
    // fill, a visible line, rounded corners, a flip or an action each make it a drawn shape
    // instead.
    bool asFrame = presetRect && shape.text() && look.fill->is<model::NoFill>() && !lineVisible && wrap &&
                   look.cornerRadius == 0 && !frame.flipH() && !frame.flipV() && !vertical && !shape.base().action;
    // Placeholders are frames whatever they look like, so this overrides the test above, and it
    // must come before graphicStyle, which formats the text according to the flag.
    if (shape.base().placeholder)
        asFrame = true;
    StyleSpec spec = graphicStyle(shape, asFrame);
    // Copied before styleNameOf, which takes the spec by non-const reference, because
    // baseAttributes needs the family the style was built with.
    const QString family = spec.family;
    const std::optional<QString> styleName = styleNameOf(spec);
    const bool classStyled =
        shape.base().placeholder && m_scope->classStyle && m_scope->classStyle(shape).has_value();
    std::vector<XNodePtr> textNodes;
    // Set just for the time this shape's paragraphs are written and cleared straight after, so
    // that text of later shapes is not treated as part of a date placeholder.
    m_inDateBox = shape.base().placeholder && shape.base().placeholder->role == model::PlaceholderRole::date;
    // The inherited levels are passed for a slide's placeholder that has no class style to inherit
    // them from. Their owner is a temporary that lives until the end of the call, so paragraphs
    // must not keep the pointer.
    if (shape.text() && body && !shape.text()->paragraphs().empty())
        textNodes = paragraphs(*shape.text(), *body, !(classStyled && !inSlide),
                               inSlide && shape.base().placeholder && !classStyled
                                   ? inheritedLevels(*resolved, shape).get()
                                   : nullptr);
    m_inDateBox = false;
    OdfNames::Attributes attrs = baseAttributes(shape, styleName, family, inSlide);
    attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
    const OdfNames::Attributes frameAttrs = frameAttributes(frame);
    attrs.insert(attrs.end(), frameAttrs.begin(), frameAttrs.end());
    std::vector<XNodePtr> children;
    const auto append = [&children](std::vector<XNodePtr> nodes) {
        for (XNodePtr& node : nodes)
            children.push_back(std::move(node));
    };
    if (asFrame) {
        // An empty table, chart, picture or object placeholder is a frame with nothing in it: with a text box
        // other readers take it for a text frame and lose the placeholder.
        if (!(pwTextEmpty(shape.text()) && shape.base().placeholder
              && odpPlaceholderTakesObject(shape.base().placeholder->role)))
            children.push_back(n.element(kOdfDrawNs, u"text-box", {}, std::move(textNodes)));
        append(descAndListeners(shape));
        return n.element(kOdfDrawNs, u"frame", std::move(attrs), std::move(children));
    }
    // The plain rectangle and path elements have no mirror attributes, so a flipped shape has to
    // go on to the custom shape below, whose geometry element has them.
    const bool flipped = frame.flipH() || frame.flipV();
    // A plain rectangle serves where there is no text, or where the text neither wraps nor runs
    // vertically. An action also rules it out, and what fails this test is written as a custom
    // shape with the same outline.
    if (presetRect && (textNodes.empty() || (!wrap && !vertical)) && !flipped && !shape.base().action) {
        if (look.cornerRadius > 0)
            attrs.emplace_back(n.drawName(u"corner-radius"), OdfUnits::cm(look.cornerRadius));
        append(descAndListeners(shape));
        append(std::move(textNodes));
        return n.element(kOdfDrawNs, u"rect", std::move(attrs), std::move(children));
    }
    if (presetRect) {
        model::Ref<model::ShapeGeometry> written = shape.geometry();
        const int64_t side = std::min(frame.width(), frame.height());
        // The radius becomes the preset's share of the shorter side, in 1/100000. A radius of
        // 180000 on a side of 1800000 gives 10000; one of 1200000 would give 66667 and is held at
        // 50000, half the side. The side must be above zero for the division.
        if (look.cornerRadius > 0 && side > 0) {
            const int64_t adj = std::clamp<int64_t>(
                int64_t(std::round(double(look.cornerRadius) * 100000.0 / double(side))), 0, 50000);
            written = model::PresetGeometry::make(QStringLiteral("roundRect"), {{QStringLiteral("adj"), adj}});
            // The share is rounded and limited, so the radius cannot be recovered from it exactly;
            // the extension attribute keeps it as a length.
            attrs.emplace_back(n.extensionName(u"radius"), OdfUnits::cm(look.cornerRadius));
        }
        append(descAndListeners(shape));
        append(std::move(textNodes));
        children.push_back(presetGeometry(*written, frame));
        return n.element(kOdfDrawNs, u"custom-shape", std::move(attrs), std::move(children));
    }
    const auto* pathGeometry = geometry.kind() == model::ShapeGeometry::Kind::path
                                   ? static_cast<const model::PathGeometry*>(&geometry)
                                   : nullptr;
    // A filled open subpath under a visible line: only a custom shape draws the
    // fill closed and the line open.
    const bool openUnderLine = pathGeometry && pathGeometry->filled && !look.fill->is<model::NoFill>() &&
                               lineVisible && pwHasOpenSubpath(pathGeometry->path);
    if (pathGeometry && !flipped && !openUnderLine) {
        const auto& path = *pathGeometry;
        attrs.emplace_back(n.svgName(u"viewBox"),
                           QStringLiteral("0 0 ") + QString::number(path.width) + u' ' + QString::number(path.height));
        // Subpaths are closed only if a fill is really drawn. With no fill, adding a Z would draw
        // a line that the shape does not have.
        attrs.emplace_back(n.svgName(u"d"), pwSvgPath(path.path, path.filled && !look.fill->is<model::NoFill>()));
        bool closes = false;
        for (const auto& command : path.path.commands())
            closes = closes || command->kind() == model::PathCommandKind::closePath;
        // A closed path that is not meant to be filled looks in its commands just like one that
        // is. The extension attribute keeps the difference.
        if (!path.filled && closes)
            attrs.emplace_back(n.extensionName(u"open"), QStringLiteral("true"));
        append(descAndListeners(shape));
        append(std::move(textNodes));
        return n.element(kOdfDrawNs, u"path", std::move(attrs), std::move(children));
    }
    // In a custom shape the description, the listeners and the text come before the geometry,
    // which has to be the last child.
    append(descAndListeners(shape));
    append(std::move(textNodes));
    switch (geometry.kind()) {
    case model::ShapeGeometry::Kind::preset: children.push_back(presetGeometry(geometry, frame)); break;
    case model::ShapeGeometry::Kind::odf:
        children.push_back(odfGeometry(static_cast<const model::OdfGeometry&>(geometry), frame));
        break;
    default:
        // Other kinds are written as a computed outline. The flag is false for a path, which is
        // here because of a flip or an open subpath under a line and loses no formulas.
        children.push_back(outlineGeometry(shape, geometry, frame, geometry.kind() != model::ShapeGeometry::Kind::path));
        break;
    }
    return n.element(kOdfDrawNs, u"custom-shape", std::move(attrs), std::move(children));
}

XElementPtr OdpPartWriter::image(const model::ImageObject& image, const model::EmuFrame& frame, bool inSlide,
                                 const ImageInfoLookup& imageInfo, const OdfNames::Attributes& ownerAttributes)
{
    OdfNames& n = *m_scope->names;
    // Without a link to stored bytes there is nothing to show, so the whole picture is reported
    // and left out, and that happens before a style is named for it.
    const auto href = m_scope->mediaHref ? m_scope->mediaHref(image.mediaId()) : std::nullopt;
    if (!href) {
        m_scope->loss(QStringLiteral("imageWithoutBytes"), image.id());
        return nullptr;
    }
    const auto info = imageInfo ? imageInfo(image.mediaId()) : std::nullopt;
    // A picture cut to a shape is written as that shape with the picture as its fill. The fill
    // takes the whole picture, because the crop is written as a clip when graphicStyle gets the
    // picture as its last argument.
    if (image.geometry()) {
        model::AppearanceProps look = *image.base().appearance;
        look.fill = model::makeRef<model::PictureFill>(image.mediaId(), model::PictureFillMode::stretch,
                                                       model::ImageCrop::whole(), 1.0);
        model::ObjectBase base = image.base();
        base.appearance = model::makeRef<model::AppearanceProps>(std::move(look));
        // The temporary shape keeps the picture's id, so the lookups by id in graphicStyle still
        // find the picture in the document. It is used for the style alone; attributes and
        // description are taken from the picture.
        const model::ShapeObject masked(image.id(), std::move(base), image.geometry());
        StyleSpec spec = graphicStyle(masked, false, info, &image);
        const QString family = spec.family;
        const auto styleName = styleNameOf(spec);
        OdfNames::Attributes attrs = baseAttributes(image, styleName, family, inSlide);
        attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
        const OdfNames::Attributes frameAttrs = frameAttributes(frame);
        attrs.insert(attrs.end(), frameAttrs.begin(), frameAttrs.end());
        // Tells this apart from a real shape that happens to have a picture fill, which would
        // otherwise look the same in the file.
        attrs.emplace_back(n.extensionName(u"image"), QStringLiteral("mask"));
        std::vector<XNodePtr> children = descAndListeners(image);
        if (image.geometry()->kind() == model::ShapeGeometry::Kind::preset)
            children.push_back(presetGeometry(*image.geometry(), frame));
        else
            children.push_back(outlineGeometry(image, *image.geometry(), frame, false));
        return n.element(kOdfDrawNs, u"custom-shape", std::move(attrs), std::move(children));
    }
    StyleSpec spec = graphicStyle(image, false, info);
    const QString family = spec.family;
    const auto styleName = styleNameOf(spec);
    OdfNames::Attributes attrs = baseAttributes(image, styleName, family, inSlide);
    attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
    const model::EmuFrame unflipped(frame.x(), frame.y(), frame.width(), frame.height(), frame.rotation());
    const OdfNames::Attributes frameAttrs = frameAttributes(unflipped);
    attrs.insert(attrs.end(), frameAttrs.begin(), frameAttrs.end());
    std::vector<XNodePtr> children;
    const auto picture = [&n](const QString& path, bool svg) {
        OdfNames::Attributes a{{n.xlinkName(u"href"), path},
                               {n.xlinkName(u"type"), QStringLiteral("simple")},
                               {n.xlinkName(u"show"), QStringLiteral("embed")},
                               {n.xlinkName(u"actuate"), QStringLiteral("onLoad")}};
        if (svg)
            a.emplace_back(n.drawName(u"mime-type"), QStringLiteral("image/svg+xml"));
        return n.element(kOdfDrawNs, u"image", std::move(a));
    };
    // Readers take the first picture in a frame that they can show, so the SVG has to come before
    // the bitmap. If the SVG has no stored bytes, the bitmap alone is written.
    if (image.svgMediaId() && m_scope->mediaHref)
        if (const auto svgHref = m_scope->mediaHref(*image.svgMediaId()))
            children.push_back(picture(*svgHref, true));
    children.push_back(picture(*href, false));
    for (XNodePtr& node : descAndListeners(image))
        children.push_back(std::move(node));
    return n.element(kOdfDrawNs, u"frame", std::move(attrs), std::move(children));
}

// Seven numbers separated by spaces: x, y, width, height, rotation and the two flips as 0 or 1. An
// unrotated frame at the origin with a horizontal flip reads 0 0 3600000 1800000 0 1 0.
QString OdpPartWriter::diagramFrameText(const model::EmuFrame& frame)
{
    int64_t rotation = 0;
    // In C++ the remainder of a negative number is negative, so a full turn is added and the
    // remainder taken again. An angle of -90 degrees thus comes out as three quarters of a turn.
    if (frame.rotation() != 0)
        rotation = (int64_t(std::round(frame.rotation() * model::kAngleUnitsPerDegree)) % model::kAngleUnitsPerTurn +
                    model::kAngleUnitsPerTurn) % model::kAngleUnitsPerTurn;
    return QString::number(frame.x()) + u' ' + QString::number(frame.y()) + u' ' + QString::number(frame.width()) + u' ' +
           QString::number(frame.height()) + u' ' + QString::number(rotation) + u' ' +
           (frame.flipH() ? u'1' : u'0') + u' ' + (frame.flipV() ? u'1' : u'0');
}

// Whole decibels between -40 and 0, with a flag for mute. A volume of 0.5 is -6.02 and gives -6,
// and 0.001 would be -60 and is held at -40. Zero is handled first because its logarithm is not
// finite.
std::pair<int, bool> OdpPartWriter::volumeToDecibels(double volume)
{
    const double v = clampUnit(volume);
    if (v == 0)
        return {-40, true};
    return {int(std::clamp(std::round(20 * std::log10(v)), -40.0, 0.0)), false};
}

// Converts the decibels back and compares without a tolerance. A volume of 0.5 returns as about
// 0.501, so it is not exact and media stores the original value too; 1 gives 0 decibels and
// returns as 1. A muted volume is known to be zero.
bool OdpPartWriter::volumeIsExact(double volume)
{
    const auto [decibels, muted] = volumeToDecibels(volume);
    if (muted)
        return true;
    const double back = clampUnit(std::pow(10.0, std::round(std::clamp(double(decibels), -100.0, 0.0)) / 20));
    return back == clampUnit(volume);
}

XElementPtr OdpPartWriter::media(const model::SlideObject& object, const model::EmuFrame& frame, bool inSlide,
                                 const OdfNames::Attributes& ownerAttributes)
{
    OdfNames& n = *m_scope->names;
    const auto& media = static_cast<const model::MediaObject&>(object);
    const auto item = m_scope->document.find<model::MediaItem>(media.mediaId());
    const auto href = item && m_scope->mediaHref ? m_scope->mediaHref(media.mediaId()) : std::nullopt;
    // The item, its bytes and its kind are checked together, since a player frame makes sense for
    // sound and video alone. Failing here comes before any style is requested for the object.
    if (!item || !href || (item->mediaKind() != model::MediaKind::audio && item->mediaKind() != model::MediaKind::video)) {
        m_scope->loss(QStringLiteral("media"), object.id());
        return nullptr;
    }
    const auto [decibels, muted] = volumeToDecibels(media.volume());
    OdfNames::Attributes pluginAttrs{{n.xlinkName(u"href"), *href},
                                     {n.xlinkName(u"type"), QStringLiteral("simple")},
                                     {n.xlinkName(u"show"), QStringLiteral("embed")},
                                     {n.xlinkName(u"actuate"), QStringLiteral("onLoad")},
                                     {n.drawName(u"mime-type"), QStringLiteral("application/vnd.sun.star.media")}};
    if (!volumeIsExact(media.volume()))
        pluginAttrs.emplace_back(n.extensionName(u"volume"), model::doubleText(media.volume()));
    const auto param = [&n](const QString& name, const QString& value) {
        return n.element(kOdfDrawNs, u"param", {{n.drawName(u"name"), name}, {n.drawName(u"value"), value}});
    };
    std::vector<XNodePtr> params{param(QStringLiteral("Loop"), media.loop() ? QStringLiteral("true") : QStringLiteral("false")),
                                 param(QStringLiteral("Mute"), muted ? QStringLiteral("true") : QStringLiteral("false")),
                                 param(QStringLiteral("VolumeDB"), QString::number(decibels))};
    if (item->mediaKind() == model::MediaKind::video)
        params.push_back(param(QStringLiteral("Zoom"), QStringLiteral("fit")));
    std::vector<XNodePtr> children{n.element(kOdfDrawNs, u"plugin", std::move(pluginAttrs), std::move(params))};
    // The poster follows the plugin so that it serves as the fallback picture. A poster without
    // stored bytes is left out and the media is still written.
    if (media.posterId() && m_scope->mediaHref)
        if (const auto poster = m_scope->mediaHref(*media.posterId()))
            children.push_back(n.element(kOdfDrawNs, u"image",
                                         {{n.xlinkName(u"href"), *poster},
                                          {n.xlinkName(u"type"), QStringLiteral("simple")},
                                          {n.xlinkName(u"show"), QStringLiteral("embed")},
                                          {n.xlinkName(u"actuate"), QStringLiteral("onLoad")}}));
    StyleSpec spec = graphicStyle(object);
    const QString family = spec.family;
    const auto styleName = styleNameOf(spec);
    OdfNames::Attributes attrs = baseAttributes(object, styleName, family, inSlide);
    attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
    const OdfNames::Attributes frameAttrs =
        frameAttributes(model::EmuFrame(frame.x(), frame.y(), frame.width(), frame.height(), frame.rotation()));
    attrs.insert(attrs.end(), frameAttrs.begin(), frameAttrs.end());
    for (XNodePtr& node : descAndListeners(object))
        children.push_back(std::move(node));
    return n.element(kOdfDrawNs, u"frame", std::move(attrs), std::move(children));
}

std::vector<XNodePtr> OdpPartWriter::chartContent(const model::ChartObject& chart, int64_t width, int64_t height)
{
    OdfNames& n = *m_scope->names;
    // A chart that cannot be resolved is written from its own model instead of being dropped. The
    // resolving comes before the first call to the sink, so a failure at this point leaves no
    // partial object behind.
    std::optional<model::ResolvedChart> resolved;
    try {
        if (m_scope->resolver)
            if (const auto object = m_scope->resolver->resolveObject(chart.id()))
                if (const auto found = object->chart())
                    resolved = *found;
    } catch (const std::exception&) {
        // Falls back to the chart's own model below.
    }
    if (!resolved)
        resolved = model::ResolvedChart::standalone(chart.model());
    // The sink must be set; the object method checks that before a chart gets here. The folder
    // entry, the files in it and the replacement picture share one new name, and the links at the
    // end have to use exactly that name.
    OdpEmbeddedSink& sink = *m_scope->embedded;
    const QString name = sink.newObjectName();
    sink.add(name + u'/', QStringLiteral("application/vnd.oasis.opendocument.chart"), std::nullopt);
    for (auto& [part, bytes] : OdpCharts::objectFiles(*chart.model(), *resolved, width, height))
        sink.add(name + u'/' + part, QStringLiteral("text/xml"), std::move(bytes));
    // One point is 12700 EMU, so a chart 9144000 EMU wide gets a replacement picture 720 points
    // wide.
    sink.add(QStringLiteral("ObjectReplacements/") + name, QStringLiteral("image/svg+xml"),
             chartReplacementSvg(*resolved, double(width) / 12700.0, double(height) / 12700.0));
    std::vector<XNodePtr> out;
    // The object comes before its picture, so a reader that can draw charts uses the live one and
    // others fall back to the image.
    out.push_back(n.element(kOdfDrawNs, u"object", OdpCharts::link(n, QStringLiteral("./") + name)));
    out.push_back(n.element(kOdfDrawNs, u"image", OdpCharts::link(n, QStringLiteral("./ObjectReplacements/") + name)));
    return out;
}

XElementPtr OdpPartWriter::chartFrame(const model::ChartObject& chart, const model::EmuFrame& frame, bool inSlide,
                                      const OdfNames::Attributes& ownerAttributes)
{
    OdfNames& n = *m_scope->names;
    // The size is that of the frame on the slide, with the scale of surrounding groups included,
    // so the chart is laid out for the size at which it is shown.
    std::vector<XNodePtr> children = chartContent(chart, frame.width(), frame.height());
    StyleSpec spec = graphicStyle(chart);
    const QString family = spec.family;
    const auto styleName = styleNameOf(spec);
    OdfNames::Attributes attrs = baseAttributes(chart, styleName, family, inSlide);
    attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
    const OdfNames::Attributes frameAttrs =
        frameAttributes(model::EmuFrame(frame.x(), frame.y(), frame.width(), frame.height(), frame.rotation()));
    attrs.insert(attrs.end(), frameAttrs.begin(), frameAttrs.end());
    for (XNodePtr& node : descAndListeners(chart))
        children.push_back(std::move(node));
    return n.element(kOdfDrawNs, u"frame", std::move(attrs), std::move(children));
}

std::pair<int, std::optional<int>> OdpPartWriter::gluePointOf(const model::ConnectorEnd& e)
{
    // The standard glue points of ODF are the middles of the four edges of
    // the unflipped frame; the nearest one stands for the site, and the
    // site itself is kept when a reader would map that glue point elsewhere.
    int glue = e.site;
    std::optional<int> site = std::nullopt;
    const auto target = m_scope->document.find(model::EntityFilter::slideObject(), e.objectId);
    if (target) {
        const auto resolvedTarget = m_scope->resolver->resolveObject(e.objectId);
        const model::EmuFrame tf = frameOf(static_cast<const model::SlideObject&>(*target));
        const auto& sites = resolvedTarget->outline().sites;
        if (e.site >= 0 && size_t(e.site) < sites.size()) {
            const double w = double(tf.width());
            const double h = double(tf.height());
            // The order is top, right, bottom, left, which gives the numbers 0 to 3 written to the
            // file. They ignore flips, so the top point of a flipped shape is still at the top of
            // its frame.
            const model::Vec2 glues[4] = {pwPlace(tf, {w / 2, 0}, false), pwPlace(tf, {w, h / 2}, false),
                                          pwPlace(tf, {w / 2, h}, false), pwPlace(tf, {0, h / 2}, false)};
            // Squared distances are enough for finding the smallest. The comparison is strict, so
            // of two points equally far away the one with the lower index wins.
            const auto nearest = [](model::Vec2 p, const auto& points, size_t count) {
                size_t best = 0;
                double bestDistance = INFINITY;
                for (size_t i = 0; i < count; ++i) {
                    const model::Vec2 q = points(i);
                    const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                return best;
            };
            // A site moves with the mirrored outline, so flips apply to it although they do not
            // apply to the glue points.
            const model::Vec2 position = pwPlace(tf, sites[size_t(e.site)].position, true);
            glue = int(nearest(position, [&](size_t i) { return glues[i]; }, 4));
            // Goes back the way a reader would, from the glue point to its nearest site. If sites
            // 0 and 1 both lie closest to the top middle and site 0 is nearer to it, a connector
            // on site 1 would return as 0, so 1 is stored as well.
            const size_t back = nearest(glues[glue], [&](size_t i) { return pwPlace(tf, sites[i].position, true); },
                                        sites.size());
            if (back != size_t(e.site))
                site = e.site;
        } else {
            glue = e.site;
        }
    }
    return {glue, site};
}

XElementPtr OdpPartWriter::connector(const model::SlideObject& object, const model::EmuFrame& frame, bool,
                                     const OdfNames::Attributes& ownerAttributes)
{
    OdfNames& n = *m_scope->names;
    const auto& connector = static_cast<const model::ConnectorObject&>(object);
    StyleSpec spec = graphicStyle(object);
    const QString family = spec.family;
    const auto styleName = styleNameOf(spec);
    // The ends come as x1, y1, x2, y2 with flips and rotation already applied. That is why no
    // frame attributes are written for a connector: a transform would turn it a second time.
    const auto [x1, y1, x2, y2] = pwLineEnds(frame);
    // A straight connector tied to nothing is written as a simple line. One tied end is enough to
    // need the connector element, as a line has no place for the link.
    const bool isLine =
        connector.connectorKind() == model::ConnectorKind::straight && !connector.start() && !connector.end();
    OdfNames::Attributes attrs = baseAttributes(object, styleName, family);
    attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
    if (!isLine)
        attrs.emplace_back(n.drawName(u"type"), connector.connectorKind() == model::ConnectorKind::straight ? QStringLiteral("line")
                                                : connector.connectorKind() == model::ConnectorKind::elbow
                                                    ? QStringLiteral("standard")
                                                    : QStringLiteral("curve"));
    attrs.emplace_back(n.svgName(u"x1"), OdfUnits::cm(x1));
    attrs.emplace_back(n.svgName(u"y1"), OdfUnits::cm(y1));
    attrs.emplace_back(n.svgName(u"x2"), OdfUnits::cm(x2));
    attrs.emplace_back(n.svgName(u"y2"), OdfUnits::cm(y2));
    if (!isLine) {
        // The view box uses 1/1000 cm, as outlines do. Ends 3600000 EMU apart give 10000, and a
        // level connector has a difference of zero in height, which is raised to 1 so that the box
        // is not empty.
        const auto side = [](int64_t a, int64_t b) {
            return std::max<int64_t>(int64_t(std::round(std::abs(double(b - a)) / 360.0)), 1);
        };
        attrs.emplace_back(n.svgName(u"viewBox"),
                           QStringLiteral("0 0 ") + QString::number(side(x1, x2)) + u' ' + QString::number(side(y1, y2)));
        const auto end = [&](const QString& name, const model::ConnectorEnd& e) {
            const auto [glue, site] = gluePointOf(e);
            // The id comes from the same table that baseAttributes uses for the target, so the two
            // match even if the connector is written before the shape.
            attrs.emplace_back(n.drawName(name + QStringLiteral("-shape")), m_scope->elementId(e.objectId));
            attrs.emplace_back(n.drawName(name + QStringLiteral("-glue-point")), QString::number(glue));
            // Written only where the glue point alone would lead back to a different site, so
            // ordinary connections carry no extra attribute.
            if (site)
                attrs.emplace_back(n.extensionName(name + QStringLiteral("-site")), QString::number(*site));
        };
        if (connector.start())
            end(QStringLiteral("start"), *connector.start());
        if (connector.end())
            end(QStringLiteral("end"), *connector.end());
    }
    return n.element(kOdfDrawNs, isLine ? u"line" : u"connector", std::move(attrs), descAndListeners(object));
}

} // namespace pellavo::formats
