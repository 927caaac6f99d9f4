// Groups that carry a diagram's source become diagrams again.
#include "formats/codec/diagram_annotation.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "model/geometry/affine.h"
#include "model/geometry/angles.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"

#include <QRegularExpression>

#include <cmath>

namespace pellavo::formats {

namespace {

// About 1.1e12 EMU. Sums of a position and a size within this bound stay far from the int64 limit
// and exact as doubles.
constexpr int64_t kOdpDgMaxCoordinate = int64_t(1) << 40;

} // namespace

// Expects x, y, width, height, rotation in 60000ths of a degree, and the two flips. "0 0 914400
// 457200 5400000 1 0" gives a frame turned by 90 degrees and flipped horizontally. Any deviation
// rejects the whole text, and buildDiagram then uses the children's frame.
std::optional<model::EmuFrame> OdpReader::diagramFrameText(const std::optional<QString>& text)
{
    if (!text || text->size() > 200)
        return std::nullopt;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Trimmed first, since a leading or trailing space would add an empty part and break the count
    // of seven.
    const QStringList parts = text->trimmed().split(spaces);
    if (parts.size() != 7)
        return std::nullopt;
    int64_t v[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        v[i] = parts[i].toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    const auto within = [](int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; };
    // Sizes must be at least 1, and the rotation stays just below a full turn of 21600000.
    if (!within(v[0], -kOdpDgMaxCoordinate, kOdpDgMaxCoordinate) || !within(v[1], -kOdpDgMaxCoordinate, kOdpDgMaxCoordinate)
        || !within(v[2], 1, kOdpDgMaxCoordinate) || !within(v[3], 1, kOdpDgMaxCoordinate) || !within(v[4], 0, 21599999)
        || !within(v[5], 0, 1) || !within(v[6], 0, 1))
        return std::nullopt;
    return model::EmuFrame(v[0], v[1], v[2], v[3], double(v[4]) / 60000.0, v[5] == 1, v[6] == 1);
}

model::Ref<model::SlideObject> OdpReader::buildDiagram(const OdpObjectInput& input, const OdpPageContext& context,
                                                       const model::EmuFrame& childrenFrame,
                                                       const QStringList& children,
                                                       const DiagramAnnotation& annotation)
{
    model::EmuFrame frame = diagramFrameText(ownAttr(input.element, u"diagram-frame")).value_or(childrenFrame);
    // The recorded frame must still hold the children, or they were moved by
    // a program that knew nothing of the diagram.
    const model::Box box = frame.toFrame().bounds();
    // The slack is one percent of the longer side plus one point: a box 1000000 EMU wide allows
    // 22700 EMU on each side.
    const double t = 0.01 * std::max(box.width, box.height) + 12700;
    const double left = double(childrenFrame.x());
    const double top = double(childrenFrame.y());
    const double right = left + double(childrenFrame.width());
    const double bottom = top + double(childrenFrame.height());
    // Written as a negated test so that a NaN bound also falls back to the children's frame.
    if (!(left >= box.x - t && top >= box.y - t && right <= box.x + box.width + t
          && bottom <= box.y + box.height + t))
        frame = childrenFrame;

    std::vector<model::Ref<model::SlideObject>> objects;
    for (const QString& id : children)
        if (const auto object = m->objects.value(id))
            objects.push_back(object);
    // The children were read where they appear on the page, with the diagram's rotation and flips
    // already in them. These are taken out below, or the diagram's own frame would apply them
    // twice.
    const bool transformed = frame.rotation() != 0 || frame.flipH() || frame.flipV();
    if (transformed) {
        // Moving one frame cannot undo a transform for a nested group or diagram, and an object
        // without a frame has nothing to move. This check also makes the dereference of the frame
        // in the loop below valid.
        const bool nested = std::any_of(objects.begin(), objects.end(), [](const auto& object) {
            return object->kind() == model::EntityKind::groupObject
                || object->kind() == model::EntityKind::diagramObject || !object->base().frame;
        });
        // A temporary group, used only for its transform. Its child area equals its own box, so
        // the mapping turns and flips without scaling.
        const model::GroupObject probe(input.id, model::ObjectBase{}.withFrame(frame), {}, model::EmuRect::of(frame));
        const std::optional<model::Affine> inverse = nested ? std::nullopt : probe.childTransform(frame).invert();
        if (!inverse) {
            // Without a usable inverse the children stay as read, and the diagram takes their
            // plain frame so that both still agree.
            frame = childrenFrame;
        } else {
            const model::Affine forward = probe.childTransform(frame);
            // A negative determinant means a single flip; two flips together amount to a half turn
            // and do not mirror.
            const bool mirrors = forward.a * forward.d - forward.c * forward.b < 0;
            const double angle = std::atan2(forward.b, forward.a) * 180.0 / M_PI;
            for (const auto& object : objects) {
                const model::EmuFrame& own = *object->base().frame;
                const model::Vec2 centre = inverse->apply(
                    {double(own.x()) + double(own.width()) / 2, double(own.y()) + double(own.height()) / 2});
                if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
                    continue;
                // Undoing a mirror reverses the sense of rotation and toggles the vertical flip.
                // For a frame with only a horizontal flip the angle is 180, so a child at 30
                // degrees becomes 150 with its vertical flip toggled.
                const double rotation = model::normalizeDegrees(mirrors ? angle - own.rotation() : own.rotation() - angle);
                // Only the centre moves and the size is kept, so the corner is derived again from
                // the new centre.
                const model::EmuFrame moved(int64_t(std::round(centre.x - double(own.width()) / 2)),
                                            int64_t(std::round(centre.y - double(own.height()) / 2)), own.width(),
                                            own.height(), rotation, own.flipH(), mirrors ? !own.flipV() : own.flipV());
                const model::Ref<model::SlideObject> replaced = object->withFrame(moved);
                m->objects.insert(replaced->id(), replaced);
                // The entity list holds its own references, so the moved child has to replace the
                // old one there as well as in the lookup.
                for (auto& entity : m->entities)
                    if (entity->id() == replaced->id())
                        entity = replaced;
            }
        }
    }
    return model::makeRef<model::DiagramObject>(input.id, base(input, context, frame), annotation.kind,
                                                annotation.items, annotation.options, children,
                                                model::EmuRect::of(frame));
}

} // namespace pellavo::formats
