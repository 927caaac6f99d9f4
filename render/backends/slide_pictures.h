// Draw lists and runs of ops recorded once into canvas pictures and replayed.
//
// One SlidePictures per consumer (a running show, a preview). A recording is kept per
// key object (the DrawList, or the op vector) for as long as the key lives, at the
// power of two at or above the wanted pixel scale, so small zoom changes reuse it and
// it is never shown at more than twice its resolution. Pictures of lists that use no
// picture assets survive imagesChanged(); everything else is recorded again after it.
#pragma once

#include "model/base/identity_token.h"
#include "model/geometry/box.h"
#include "render/backends/draw_list_painter.h"
#include "render/drawlist/draw_op.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

class CanvasPicture;
class DrawList;

// The recording scale of a wanted pixel scale: 2 to the power ceil(log2(scale)),
// with scale raised to at least 0.001 first (NaN counts as that minimum too).
[[nodiscard]] double quantizeScale(double scale);

// The union of the ops' bounds, from the first op's; the empty box for no ops.
[[nodiscard]] model::Box opsBounds(const std::vector<DrawOpRef>& ops);

using OpsRef = std::shared_ptr<const std::vector<DrawOpRef>>;

class SlidePictures {
public:
    explicit SlidePictures(PictureResolver resolver = {});
    ~SlidePictures();

    // The whole list with its background, in list units.
    [[nodiscard]] std::shared_ptr<const CanvasPicture> recordList(const std::shared_ptr<const DrawList>& list,
                                                                  double pixelScale);
    // Only the ops, never a background.
    [[nodiscard]] std::shared_ptr<const CanvasPicture> recordOps(const OpsRef& ops, double pixelScale);

    [[nodiscard]] DrawListPainter painter() const { return DrawListPainter(m_resolver); }
    [[nodiscard]] const PictureResolver& resolver() const { return m_resolver; }

    // Call when decoded pictures arrived or changed; returns the generation before.
    int imagesChanged() { return m_generation++; }
    [[nodiscard]] int generation() const { return m_generation; }
    // Recordings made so far (reuses not counted).
    [[nodiscard]] int recordings() const { return m_recordings; }
    // What caches keyed by these pictures' identity hold instead of their address.
    [[nodiscard]] const std::shared_ptr<const int>& identity() const { return m_identity.held(); }

private:
    struct Recorded {
        std::weak_ptr<const void> key;
        std::shared_ptr<const CanvasPicture> picture;
        double scale = 0;
        int generation = 0;
        bool whole = false;
    };
    using Table = std::unordered_map<const void*, Recorded>;

    static Recorded* liveEntry(Table& table, const void* key);
    static void sweep(Table& table);

    PictureResolver m_resolver;
    Table m_slidePictures;
    Table m_opsPictures;
    int m_generation = 0;
    int m_recordings = 0;
    model::IdentityToken m_identity;
};

} // namespace pellavo::render
