// The kind of device behind a pointer.
#pragma once

#include <cstdint>

namespace pellavo::engine {

// Order fixed.
enum class PointerKind : uint8_t { mouse, touch, stylus };

} // namespace pellavo::engine
