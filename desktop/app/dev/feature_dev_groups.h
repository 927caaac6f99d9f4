// The command groups of the features that start-up adds to a proof run's table:
// transitions, morph, fonts, accessibility, media, PDF import and animations. They
// share the way to the window and its frames; the fonts also take the process's
// installed-font service and the preferences the substitutes are kept in.
#pragma once

#include "desktop/app/dev/dev_commands.h"

#include <functional>
#include <memory>

namespace pellavo::render {
class SystemFonts;
}

namespace pellavo::desktop {

class A11yDevCommands;
class AnimationDevCommands;
class DevMode;
class FontDevCommands;
class MediaDevCommands;
class MorphDevCommands;
class PdfImportDevCommands;
class TransitionDevCommands;

class FeatureDevGroups {
public:
    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
        render::SystemFonts* systemFonts = nullptr;
        std::function<void(const QString& text)> storeSubstitutes;
    };

    explicit FeatureDevGroups(Services services);
    ~FeatureDevGroups();

    // Each group at its place in the table.
    void addTo(DevMode& mode);

private:
    std::unique_ptr<TransitionDevCommands> m_transitions;
    std::unique_ptr<MorphDevCommands> m_morph;
    std::unique_ptr<FontDevCommands> m_fonts;
    std::unique_ptr<A11yDevCommands> m_accessibility;
    std::unique_ptr<MediaDevCommands> m_media;
    std::unique_ptr<PdfImportDevCommands> m_pdf;
    std::unique_ptr<AnimationDevCommands> m_animations;
};

} // namespace pellavo::desktop
