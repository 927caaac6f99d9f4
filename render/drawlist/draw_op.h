// Draw lists: the one output of slide building, and what every backend consumes.
//
// A draw list is a page box, a background colour and ops in painter's order. Ops are
// immutable values shared as Ref<DrawOp>; the renderer hands out the same op objects
// for unchanged objects, so consumers may compare them by identity. Ops carry only
// geometry in points, ARGB colours, picture asset ids and positioned text runs (no
// model styling), so a backend draws a list without resolving anything. Derived data
// (bounds, asset ids) is computed on first read and kept inside the value.
#pragma once

#include "model/base/once_memo.h"
#include "model/base/ref.h"
#include "model/geometry/box.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace pellavo::render {

class DrawOp {
public:
    enum class Kind : uint8_t { path, text, image, group };

    virtual ~DrawOp() = default;
    DrawOp(const DrawOp&) = delete;
    DrawOp& operator=(const DrawOp&) = delete;

    [[nodiscard]] virtual Kind kind() const = 0;

    template <class T>
    [[nodiscard]] bool is() const { return kind() == T::kKind; }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (kind() != T::kKind)
            throw std::logic_error("draw op kind mismatch");
        return static_cast<const T&>(*this);
    }

    // The slide object that produced the op; none for page backgrounds, notes text and
    // rule lines. The stage splits a slide's ops by it.
    const std::optional<QString> sourceId;

    // The op's extent in its parent's space, computed on first read; the same object on
    // every call.
    [[nodiscard]] const model::Box& bounds() const
    {
        return m_bounds.get([this] { return computeBounds(); });
    }

protected:
    explicit DrawOp(std::optional<QString> sourceId) : sourceId(std::move(sourceId)) {}
    [[nodiscard]] virtual model::Box computeBounds() const = 0;

private:
    model::OnceMemo<model::Box> m_bounds;
};

using DrawOpRef = model::Ref<DrawOp>;

} // namespace pellavo::render
