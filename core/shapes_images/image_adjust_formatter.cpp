/*
 * Reads and edits the brightness, contrast, grayscale and mask of the selected pictures. Each
 * query and edit starts from targets(), which collects the pictures afresh from the controller's
 * current scene and selection, so no picture list is kept between calls. state() condenses them
 * into the values the pictures share. The setters differ only in the function they hand to
 * apply(), which builds replacement pictures and commits the changed ones together under one
 * label.
 */
#include "core/shapes_images/image_adjust_formatter.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace pellavo::core {

using namespace pellavo::model;

namespace {

// std::clamp hands NaN back unchanged, because its comparisons are then false, so NaN is turned
// into 0, the value a reset also sets. Otherwise 2.5 becomes 1.0 and -3 becomes -1.0.
double clampUnit(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
}

// Builds a new picture that differs from the given one only in its mask; a null mask gives a
// picture without one. Each field is passed on by hand, so any field left out of this call would
// be lost when a mask is set.
Ref<ImageObject> withMask(const ImageObject& picture, Ref<ShapeGeometry> mask)
{
    return makeRef<ImageObject>(picture.id(), picture.base(), picture.mediaId(), picture.crop(), std::move(mask),
                                picture.brightness(), picture.contrast(), picture.grayscale(), picture.svgMediaId());
}

template <class T, class Get>
std::optional<T> same(const std::vector<Ref<ImageObject>>& pictures, Get get)
{
    // Values are collected in target order, one per picture, and wrapped in optionals because
    // common() is handed a list of that type.
    std::vector<std::optional<T>> values;
    for (const auto& picture : pictures)
        values.push_back(get(*picture));
    return ObjectFormatter::common(values);
}

} // namespace

std::vector<Ref<ImageObject>> ImageAdjustFormatter::targets() const
{
    std::vector<Ref<ImageObject>> result;
    engine::EditorController& controller = m_commits.controller();
    const std::shared_ptr<const engine::EditorScene> scene = controller.scene();
    // Without a scene or a container there is nothing to walk, so callers get an empty list rather
    // than an error.
    if (!scene || !scene->container())
        return result;
    for (const QString& id : controller.selection().value().ids)
        scene->forEachLeaf(id, [&](const engine::SceneObject& leaf) {
            // The type test is what makes the static cast below valid. The lock test looks at the
            // leaf itself, not at a group around it.
            if (!leaf.locked() && leaf.object()->type() == ObjectType::image)
                result.push_back(std::static_pointer_cast<const ImageObject>(leaf.object()));
            return true;
        });
    return result;
}

std::optional<QString> ImageAdjustFormatter::maskName(const ImageObject& picture)
{
    // Null and the empty string mean different things here: null is no mask, while "" is a mask
    // that is not a preset and so has no name to show.
    const Ref<ShapeGeometry>& geometry = picture.geometry();
    if (!geometry)
        return std::nullopt;
    return geometry->is<PresetGeometry>() ? geometry->as<PresetGeometry>().name : QString();
}

ImageAdjustState ImageAdjustFormatter::state() const
{
    const std::vector<Ref<ImageObject>> pictures = targets();
    if (pictures.empty())
        return {};
    ImageAdjustState s;
    s.count = int(pictures.size());
    s.brightness = same<double>(pictures, [](const ImageObject& p) { return p.brightness(); });
    s.contrast = same<double>(pictures, [](const ImageObject& p) { return p.contrast(); });
    s.grayscale = same<bool>(pictures, [](const ImageObject& p) { return p.grayscale(); });
    // The first picture's mask name is the yardstick: if any other differs, the masks are mixed.
    // "ellipse" beside an unmasked picture is mixed, since a name never equals null.
    const std::optional<QString> first = maskName(*pictures.front());
    s.mixedMask = std::any_of(pictures.begin(), pictures.end(),
                              [&](const Ref<ImageObject>& p) { return maskName(*p) != first; });
    // Two non-preset masks both read as "", so they count as not mixed, even when their shapes
    // differ, and mask stays unset.
    if (!s.mixedMask && first && !first->isEmpty())
        s.mask = first;
    return s;
}

// The edit runs once per target, inside this call. A null result or a picture equal to the old one
// is skipped, so with three pictures of which one already has the value, two edits are committed.
// The commit is called even when no edits remain, and its answer is returned.
bool ImageAdjustFormatter::apply(EditName label, const std::function<Ref<ImageObject>(const ImageObject&)>& edit)
{
    EditMap edits;
    for (const Ref<ImageObject>& picture : targets()) {
        Ref<ImageObject> changed = edit(*picture);
        if (changed && !entityEquals(changed, picture))
            edits.emplace_back(picture->id(), std::move(changed));
    }
    return m_commits.commit(edits, label);
}

bool ImageAdjustFormatter::setBrightness(double value)
{
    const double v = clampUnit(value);
    return apply(EditName::adjustImage, [&](const ImageObject& p) { return p.copyWith({.brightness = v}); });
}

bool ImageAdjustFormatter::setContrast(double value)
{
    const double v = clampUnit(value);
    return apply(EditName::adjustImage, [&](const ImageObject& p) { return p.copyWith({.contrast = v}); });
}

bool ImageAdjustFormatter::setGrayscale(bool on)
{
    return apply(EditName::adjustImage, [&](const ImageObject& p) { return p.copyWith({.grayscale = on}); });
}

// The three values go back in a single edit, so the reset is one change and not three.
bool ImageAdjustFormatter::resetAdjustments()
{
    return apply(EditName::adjustImage, [](const ImageObject& p) {
        return p.copyWith({.brightness = 0.0, .contrast = 0.0, .grayscale = false});
    });
}

bool ImageAdjustFormatter::setMask(const std::optional<QString>& preset)
{
    // One geometry is made up front and shared by all target pictures. "rect" is stored as no
    // mask, so choosing it for an unmasked picture changes nothing and apply() drops the edit.
    const Ref<ShapeGeometry> mask =
        !preset || *preset == u"rect" ? nullptr : Ref<ShapeGeometry>(PresetGeometry::make(*preset));
    return apply(EditName::maskImage, [&](const ImageObject& p) { return withMask(p, mask); });
}

// The returned function holds a plain pointer to this formatter, which must outlive it; the three
// actions below do the same. The targets are looked up when it is called, not when it is made.
std::function<bool(double)> ImageAdjustFormatter::setBrightnessAction()
{
    return [this](double value) { return setBrightness(value); };
}

std::function<bool(double)> ImageAdjustFormatter::setContrastAction()
{
    return [this](double value) { return setContrast(value); };
}

std::function<bool(bool)> ImageAdjustFormatter::setGrayscaleAction()
{
    return [this](bool on) { return setGrayscale(on); };
}

std::function<bool()> ImageAdjustFormatter::resetAdjustmentsAction()
{
    return [this] { return resetAdjustments(); };
}

} // namespace pellavo::core
