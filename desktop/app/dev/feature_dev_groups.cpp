/*
 * Builds one command object for each feature and lets the developer mode register them. Six groups
 * need only the window getter and the frame waits, so one template makes them; the fonts group
 * takes two more services and is filled in by hand. The groups are owned here, while addTo() hands
 * out callbacks with plain pointers to them, so this object must outlive their use.
 */
#include "desktop/app/dev/feature_dev_groups.h"

#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/media_dev_commands.h"
#include "desktop/app/dev/transition_dev_commands.h"
#include "desktop/app/dev/a11y_dev_commands.h"
#include "desktop/app/dev/animation_dev_commands.h"
#include "desktop/app/dev/font_dev_commands.h"
#include "desktop/app/dev/pdf_import_dev_commands.h"
#include "desktop/app/dev/morph_dev_commands.h"

namespace pellavo::desktop {

namespace {

// Fits a group whose Services has windowState and waits; other fields keep their defaults.
template <class G>
std::unique_ptr<G> makeGroup(const FeatureDevGroups::Services& s)
{
    typename G::Services services;
    services.windowState = s.windowState;
    services.waits = s.waits;
    return std::make_unique<G>(std::move(services));
}

template <class G>
void addGroup(DevMode& mode, DevGroup place, G* group)
{
    mode.addGroup(place, [group](DevRegistry& registry) { return group->registerInto(registry); });
}

} // namespace

FeatureDevGroups::FeatureDevGroups(Services s)
    : m_transitions(makeGroup<TransitionDevCommands>(s)), m_morph(makeGroup<MorphDevCommands>(s)),
      m_accessibility(makeGroup<A11yDevCommands>(s)), m_media(makeGroup<MediaDevCommands>(s)),
      m_pdf(makeGroup<PdfImportDevCommands>(s)), m_animations(makeGroup<AnimationDevCommands>(s))
{
    FontDevCommands::Services fonts;
    fonts.windowState = s.windowState;
    fonts.waits = s.waits;
    // The pointer is copied now, so the getter keeps returning it, null included.
    fonts.systemFonts = [system = s.systemFonts] { return system; };
    fonts.storeSubstitutes = s.storeSubstitutes;
    m_fonts = std::make_unique<FontDevCommands>(std::move(fonts));
}

// Defined here because destroying the unique_ptr members needs the complete group types, which the
// header only declares.
FeatureDevGroups::~FeatureDevGroups() = default;

void FeatureDevGroups::addTo(DevMode& mode)
{
    addGroup(mode, DevGroup::fonts, m_fonts.get());
    addGroup(mode, DevGroup::transitions, m_transitions.get());
    addGroup(mode, DevGroup::morph, m_morph.get());
    addGroup(mode, DevGroup::accessibility, m_accessibility.get());
    addGroup(mode, DevGroup::media, m_media.get());
    addGroup(mode, DevGroup::pdfImport, m_pdf.get());
    addGroup(mode, DevGroup::animations, m_animations.get());
}

} // namespace pellavo::desktop
