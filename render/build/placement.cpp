#include "render/build/placement.h"

#include "model/document/presentation.h"
#include "model/edits/group_geometry.h"
#include "model/geometry/object_frame.h"
#include "model/resolve/resolved_object.h"
#include "model/base/hash.h"
#include "model/shapes/shape_geometry.h"

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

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

const model::Ref<model::ShapeGeometry>& plainRectGeometry()
{
    static const model::Ref<model::ShapeGeometry> rect = model::PresetGeometry::make(QStringLiteral("rect"));
    return rect;
}

// Outlines of catalogue presets by value and size. The shapes of a deck share a
// handful of presets and sizes, and evaluating a preset's guides is the dear part
// of drawing a plain shape. An outline is a function of preset, adjust values,
// size and corner radius alone; sizes are compared bit for bit.
struct PresetOutlineKey {
    model::Ref<model::ShapeGeometry> preset;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t radius = 0;
    bool fromEmu = false; // evaluated in EMU and converted, as an unscaled object's outline is

    bool operator==(const PresetOutlineKey& o) const
    {
        return width == o.width && height == o.height && radius == o.radius && fromEmu == o.fromEmu
            && *preset == *o.preset;
    }
};

struct PresetOutlineKeyHash {
    size_t operator()(const PresetOutlineKey& key) const
    {
        return model::hashAll(key.preset->hash(), key.width, key.height, key.radius, key.fromEmu);
    }
};

struct PresetOutlines {
    static constexpr size_t kCapacity = 1024;
    std::mutex mutex;
    std::unordered_map<PresetOutlineKey, std::shared_ptr<const model::ShapeOutline>, PresetOutlineKeyHash> entries;
};

PresetOutlines& presetOutlines()
{
    static PresetOutlines table;
    return table;
}

// The preset's outline at width × height in points (fromEmu: evaluated at that size
// in EMU, then converted to points); null for a geometry that is not a preset.
std::shared_ptr<const model::ShapeOutline> sharedPresetOutline(const model::Ref<model::ShapeGeometry>& geometry,
                                                               double width, double height, double radius,
                                                               bool fromEmu)
{
    if (!geometry || !geometry->is<model::PresetGeometry>())
        return nullptr;
    PresetOutlineKey key{geometry, std::bit_cast<uint64_t>(width), std::bit_cast<uint64_t>(height),
                         std::bit_cast<uint64_t>(radius), fromEmu};
    PresetOutlines& table = presetOutlines();
    {
        std::lock_guard lock(table.mutex);
        if (const auto it = table.entries.find(key); it != table.entries.end())
            return it->second;
    }
    model::ShapeOutline outline = geometry->outline(width, height, radius);
    auto shared = std::make_shared<const model::ShapeOutline>(fromEmu ? scaledOutline(outline) : std::move(outline));
    std::lock_guard lock(table.mutex);
    if (table.entries.size() >= PresetOutlines::kCapacity)
        table.entries.clear();
    return table.entries.try_emplace(std::move(key), std::move(shared)).first->second;
}

// An unscaled object's outline in points, shared with every object of equal preset,
// size and corner radius; null when its geometry is not a preset.
std::shared_ptr<const model::ShapeOutline> sharedEmuOutline(const model::ResolvedObject& resolved)
{
    return sharedPresetOutline(resolved.geometry ? resolved.geometry : plainRectGeometry(),
                               double(resolved.frame.width()), double(resolved.frame.height()),
                               double(resolved.appearance.cornerRadius), true);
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
    if (M.b == 0 && M.c == 0 && M.a > 0 && M.d > 0) {
        // Unturned: the corner itself, which the box's size does not move by a rounding
        // (a box grown by its text keeps its lines where they were).
        p.upright = model::Affine::translation(M.tx, M.ty);
    } else {
        const model::Vec2 centre = M.apply({w / 2, h / 2});
        p.upright = model::Affine::translation(centre.x, centre.y)
                        .multiply(model::Affine::rotation(angle))
                        .multiply(model::Affine::translation(-p.width / 2, -p.height / 2));
    }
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
    std::shared_ptr<const model::ShapeOutline> outline = sharedEmuOutline(*resolved);
    if (!outline)
        outline = std::make_shared<const model::ShapeOutline>(scaledOutline(resolved->outline()));
    return *table.entries.emplace(resolved, std::move(outline)).first->second;
}

model::ShapeOutline Placement::outlineOf(const Placement& placement, const model::Ref<model::ResolvedObject>& resolved)
{
    if (placement.unscaled) {
        if (const auto shared = sharedEmuOutline(*resolved))
            return *shared;
        return inPoints(resolved);
    }
    const double radius = double(resolved->appearance.cornerRadius) * kPointPerEmu;
    const model::Ref<model::ShapeGeometry>& geometry = resolved->geometry ? resolved->geometry : plainRectGeometry();
    if (const auto shared = sharedPresetOutline(geometry, placement.width, placement.height, radius, false))
        return *shared;
    return geometry->outline(placement.width, placement.height, radius);
}

std::shared_ptr<const model::ShapeOutline> Placement::presetOutline(const model::Ref<model::PresetGeometry>& preset,
                                                                    double width, double height)
{
    return sharedPresetOutline(preset, width, height, 0, false);
}

} // namespace pellavo::render
