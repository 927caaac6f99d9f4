// The slideshow section of the settings window: whether the controls appear when
// the mouse moves, whether the idle pointer hides, the notes text size and, when a
// display set-up is known, the audience's display. It edits the form's copy; the
// window's "Update" saves it.
#pragma once

#include "desktop/features/presenter/presentation_settings.h"
#include "engine/editor/notifier.h"
#include "engine/stage/presentation_displays.h"

class QWidget;

namespace pellavo::ux {
template <class T>
class UxSettingsFormController;
}

namespace pellavo::desktop {

// Rebuilt by the window whenever the form tells; empty before the form has values.
// displays null: no audience row.
[[nodiscard]] QWidget* presentationSection(QWidget* context, ux::UxSettingsFormController<PresentationSettingsValues>& form,
                                           engine::Notifier<engine::DisplaySetup>* displays);

} // namespace pellavo::desktop
