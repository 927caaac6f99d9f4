// The transition panel of a tab: kind tiles, the kind's direction, speed and exact
// duration, how the slide advances, a small stage that previews the current
// slide's transition, and the copy to every slide. Every control calls one
// TransitionActions operation; the panel keeps no copy of the document and is laid
// out again whenever the slide panel notifies.
#pragma once

#include "engine/stage/stage_frame.h"
#include "model/base/future.h"
#include "engine/stage/stage_transitions.h"
#include "model/transition/transition_kind.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::ox {
class KitText;
}

namespace pellavo::engine {
class FrameStageClock;
class SlideStage;
class StageClock;
} // namespace pellavo::engine

namespace pellavo::render {
class SlidePictures;
class SlideRenderer;
} // namespace pellavo::render

namespace pellavo::ux {
class UxButton;
class UxCheckbox;
class UxDropdown;
class UxFormRow;
class UxNumberField;
} // namespace pellavo::ux

namespace pellavo::desktop {

class SlidePanelController;
class TransitionActions;
class TransitionKindTile;

class TransitionPanel final : public QWidget {
    Q_OBJECT // findChild tells the panel from other widgets by its meta-object
public:
    using Toast = std::function<void(const QString& message)>;

    // clock: the preview's clock, a frame clock of the panel's own when null.
    // renderer and pictures must outlive the panel.
    TransitionPanel(SlidePanelController& slides, render::SlideRenderer& renderer, render::SlidePictures& pictures,
                    Toast toast, engine::StageClock* clock = nullptr, QWidget* parent = nullptr);
    ~TransitionPanel() override;

    [[nodiscard]] TransitionActions& actions() const { return *m_actions; }
    [[nodiscard]] engine::SlideStage* stage() const { return m_stage; }
    [[nodiscard]] const std::optional<engine::StageFrame>& previewFrame() const { return m_previewFrame; }

    // The slide a preview comes from: the one before, the second for the first, none
    // for a slide outside the deck or a deck of one slide.
    [[nodiscard]] static std::optional<QString> previousSlideOf(const QStringList& deck, const QString& current);
    // Plays the current slide's transition from the slide before it.
    void play();
    void rebuild();

private:
    // The texts in the palette the panel shows now.
    void restyle();
    // The texts read once, in the language the panel finds above it now.
    void relabel();
    using SpeedControl = ux::UxSegmentedControl<model::TransitionSpeed>;

    SlidePanelController& m_slides;
    render::SlideRenderer& m_renderer;
    render::SlidePictures& m_pictures;
    Toast m_toast;
    std::unique_ptr<TransitionActions> m_actions;
    std::unique_ptr<engine::FrameStageClock> m_ownClock;
    engine::StageClock* m_clock;
    engine::StageTransitions m_transitions = engine::StageTransitions::builtIn();
    std::optional<engine::StageFrame> m_previewFrame;

    QWidget* m_gallery = nullptr;
    std::vector<TransitionKindTile*> m_tiles;
    ox::KitText* m_fileNote = nullptr;
    ox::KitText* m_morphHint = nullptr;
    ox::KitText* m_advance = nullptr;
    ux::UxFormRow* m_effectRow = nullptr;
    ux::UxDropdown* m_effect = nullptr;
    ux::UxFormRow* m_durationRow = nullptr;
    SpeedControl* m_speeds = nullptr;
    ux::UxNumberField* m_duration = nullptr;
    ux::UxCheckbox* m_onClick = nullptr;
    ux::UxCheckbox* m_after = nullptr;
    ux::UxNumberField* m_afterSeconds = nullptr;
    QWidget* m_previewBox = nullptr;
    engine::SlideStage* m_stage = nullptr;
    ox::KitText* m_footer = nullptr;
    ux::UxButton* m_play = nullptr;
    ux::UxButton* m_applyAll = nullptr;
    uint64_t m_slidesListener = 0;
    uint64_t m_currentListener = 0;
};

// The toolbar's transitions button: disabled without a current slide; pressing it
// opens a new panel in a 404 px popover under the button.
class TransitionToolbarButton final : public ux::UxToolbarButton {
public:
    TransitionToolbarButton(SlidePanelController& slides, render::SlideRenderer& renderer,
                            render::SlidePictures& pictures, TransitionPanel::Toast toast, QWidget* parent = nullptr);
    ~TransitionToolbarButton() override;

private:
    SlidePanelController& m_slides;
    uint64_t m_currentListener = 0;
};

// Closes the panels open over these slides (in a popover, a dialog or elsewhere),
// at once: they read slides, pictures and a renderer that go with the tab.
void closeTransitionPanels(const SlidePanelController& slides);

// The window's transitions command: the panel in a modal dialog with a close
// action; completes when the dialog closes.
model::Future<void> showTransitionDialog(QWidget* context, SlidePanelController& slides,
                                         render::SlideRenderer& renderer, render::SlidePictures& pictures,
                                         TransitionPanel::Toast toast);

} // namespace pellavo::desktop
