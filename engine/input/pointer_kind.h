// The kind of device behind a pointer. The toolkit's touch device is touch, its
// stylus (and inverted stylus) is stylus, everything else (mouse, trackpad,
// unidentified devices) is mouse.
#pragma once

#include <cstdint>

namespace pellavo::engine {

enum class PointerKind : uint8_t { mouse, touch, stylus };

} // namespace pellavo::engine
