#pragma once

#include <QString>

#include <functional>

namespace pellavo::desktop {

// One entry the Present menu gains for the audience display.
struct AudienceMenuEntry {
    bool divider = false;
    QString label;
    bool checked = false;
    std::function<void()> choose{}; // saves the settings with this choice
};

} // namespace pellavo::desktop
