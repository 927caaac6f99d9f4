#include "render/build/placement.h"

#include "model/document/presentation.h"
#include "model/edits/group_geometry.h"
#include "model/geometry/object_frame.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/shape_geometry.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace pellavo::render {

namespace {

constexpr double kPointPerEmu = 1.0 / 12700.0;

model::ShapeOutline scaledOutline(const model::ShapeOutline& outline)
{
    const model::Affine s = model::Affine::scale(kPointPerEmu, kPointPerEmu);
    model::ShapeOutline out;
    for (const model::OutlinePath& p : outline.paths)
        out.paths.push_back({p.path.transform(s), p.fillMode, p.stroke});
    out.textBox = {outline.textBox.x * kPointPerEmu, outline.textBox.y * kPointPerEmu,
                   outline.textBox.width * kPointPerEmu, outline.textBox.height * kPointPerEmu};
    for (const model::ConnectionSite& site : outline.sites)
        out.sites.push_back({{site.position.x * kPointPerEmu, site.position.y * kPointPerEmu}, site.angle});
    return out;
}

// Points outlines by resolved object, held weakly: an entry goes with its object,
// so a freed object's address can never find another's outline.
struct PointOutlines {
    std::mutex mutex;
    std::map<std::weak_ptr<const model::ResolvedObject>, std::shared_ptr<const model::ShapeOutline>,
             std::owner_less<std::weak_ptr<const model::ResolvedObject>>>
        entries;
    size_t sweepAt = 256;
};

PointOutlines& pointOutlines()
{
    static PointOutlines table;
    return table;
}

} // namespace

Placement Placement::of(const model::Presentation& presentation, const model::ResolvedObject& resolved)
{
    const model::EmuFrame& frame = resolved.frame;
    const double w = double(frame.width());
    const double h = double(frame.height());
    const model::Affine S = model::Affine::scale(kPointPerEmu, kPointPerEmu);
    const model::Affine G = model::groupTransformOf(presentation, resolved.object->id());
    const model::Affine F = model::Affine::fromFrame(frame.toFrame());
    const model::Affine M = S.multiply(G.multiply(F));

    model::Vec2 vx = M.applyVector({w, 0});
    const model::Vec2 vy = M.applyVector({0, h});
    Placement p;
    p.width = w != 0 ? std::hypot(vx.x, vx.y) : 0.0;
    p.height = h != 0 ? std::hypot(vy.x, vy.y) : 0.0;
    const double sx = p.width > 0 ? w / p.width : 12700.0;
    const double sy = p.height > 0 ? h / p.height : 12700.0;
    p.transform = M.multiply(model::Affine::scale(sx, sy));
    p.mirrored = (M.a * M.d - M.b * M.c) < 0;
    if (w == 0)
        vx = M.applyVector({1, 0});
    const double angle = p.mirrored ? std::atan2(-vx.y, -vx.x) : std::atan2(vx.y, vx.x);
    const model::Vec2 centre = M.apply({w / 2, h / 2});
    p.upright = model::Affine::translation(centre.x, centre.y)
                    .multiply(model::Affine::rotation(angle))
                    .multiply(model::Affine::translation(-p.width / 2, -p.height / 2));
    const double dw = std::abs(p.width - w * kPointPerEmu);
    const double dh = std::abs(p.height - h * kPointPerEmu);
    p.unscaled = dw < 1e-6 && dh < 1e-6; // NaN compares false: scaled
    return p;
}

std::pair<model::Box, model::Affine> Placement::boxFrame(const Placement& placement, const model::Box& box)
{
    model::Box used = box;
    if (placement.mirrored)
        used = {placement.width - (box.x + box.width), box.y, box.width, box.height};
    return {used, placement.upright.multiply(model::Affine::translation(used.x, used.y))};
}

const model::ShapeOutline& Placement::inPoints(const model::Ref<model::ResolvedObject>& resolved)
{
    PointOutlines& table = pointOutlines();
    std::lock_guard lock(table.mutex);
    if (const auto it = table.entries.find(resolved); it != table.entries.end())
        return *it->second;
    if (table.entries.size() >= table.sweepAt) {
        std::erase_if(table.entries, [](const auto& entry) { return entry.first.expired(); });
        table.sweepAt = std::max<size_t>(256, 2 * table.entries.size());
    }
    auto outline = std::make_shared<const model::ShapeOutline>(scaledOutline(resolved->outline()));
    return *table.entries.emplace(resolved, std::move(outline)).first->second;
}

model::ShapeOutline Placement::outlineOf(const Placement& placement, const model::Ref<model::ResolvedObject>& resolved)
{
    if (placement.unscaled)
        return inPoints(resolved);
    const double radius = double(resolved->appearance.cornerRadius) * kPointPerEmu;
    if (resolved->geometry)
        return resolved->geometry->outline(placement.width, placement.height, radius);
    return model::PresetGeometry(QStringLiteral("rect")).outline(placement.width, placement.height, radius);
}

} // namespace pellavo::render
