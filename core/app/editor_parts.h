// The slide renderer that a tab, the exports, the audience window, the theme dialogs
// and the benches use: one renderer with its own text layouter over the shared font
// registry, showing field values in the user's locale when it is given one.
#pragma once

#include "render/build/slide_fields.h"

#include <QString>

#include <functional>
#include <memory>

namespace pellavo::render {
class SlideRenderer;
} // namespace pellavo::render

namespace pellavo::core {

class EditorParts {
public:
    // The current locale name ("pt_BR"); "" when there is none.
    using LocaleName = std::function<QString()>;

    EditorParts() = delete;

    // A new renderer (it owns its layouter). With a locale callback, its date fields
    // follow that locale, and the chart number symbols of every renderer in the
    // process follow it too: the last renderer made with a callback sets them, so
    // the callback must be safe to call from any thread. Without one, the plain
    // field values.
    [[nodiscard]] static std::shared_ptr<render::SlideRenderer> renderer(LocaleName localeName = {});
    // The field values such a renderer shows, for renderers made elsewhere (the
    // export's drawing threads); the chart symbols as renderer sets them.
    [[nodiscard]] static render::FieldValues fieldValues(LocaleName localeName = {});
};

} // namespace pellavo::core
