// What the main window shows while a show runs, in the dark theme: the slides full
// screen with the show's overlays and its bar of buttons, or the presenter view
// when the run's surface asks for the presenter arrangement. It takes the keyboard,
// hides the idle pointer and follows the laser. Every key and click goes to the
// session; the view only reads the show's state. Interface thread only.
#pragma once

#include "desktop/features/presenter/presentation_settings.h"

#include "ox_kit/theme/ox_theme.h"

#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::ox {
class BandedOpacityEffect;
} // namespace pellavo::ox

namespace pellavo::engine {
class MediaStage;
class SlideStage;
} // namespace pellavo::engine

class QVariantAnimation;

namespace pellavo::desktop {

class PresenterRun;
class PresenterView;
class PresentationControlsBar;
class PresentationEndScreen;
class PresentationOverlayLayer;

// The whole view's theme: dark, on the kit's active dark palette.
[[nodiscard]] ox::OxThemeData presentationDarkTheme();
// What stands where a slide cannot be drawn: a warning above the reason's words.
[[nodiscard]] QWidget* presentationSlideError(QWidget* parent, const QString& error);

// What a screen reader hears for a slide: its title, then the text of each shown,
// not decorative object (its body's text, else its alternative text) that is not
// the title again, one a line; empty for an id that is no slide.
[[nodiscard]] QString slideSpokenText(const model::Presentation& presentation, const QString& slideId);

// The slide size in EMU; empty without a document root.
[[nodiscard]] QSizeF slideSizeEmu(const model::Presentation& document);

// The position as fractions of rect; none when rect is empty or misses it.
[[nodiscard]] std::optional<QPointF> stageFraction(QPointF position, const QRectF& rect);

class PresentationView final : public QWidget {
public:
    static constexpr int kIdleMs = 3000;
    static constexpr int kFadeMs = 120;

    // run and settings outlive the view.
    PresentationView(PresenterRun& run, PresentationSettings& settings, QWidget* parent = nullptr);
    ~PresentationView() override;

    [[nodiscard]] engine::SlideStage* stage() const { return m_stage; }
    // Null when the run plays no media.
    [[nodiscard]] engine::MediaStage* media() const { return m_media; }
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool pointerIdle() const { return m_pointerIdle; }
    [[nodiscard]] int gridColumns() const { return m_gridColumns; }
    // The slide on the screen in the audience arrangement, in the view's coordinates.
    [[nodiscard]] QRectF stageRect() const;
    // Null in the presenter arrangement.
    [[nodiscard]] PresentationControlsBar* controls() const { return m_controls; }
    [[nodiscard]] PresentationOverlayLayer* overlays() const { return m_overlays; }
    [[nodiscard]] PresentationEndScreen* endScreen() const { return m_endScreen; }
    // Null in the audience arrangement.
    [[nodiscard]] PresenterView* presenterView() const { return m_presenter; }
    // The key handler: whether the view took the key.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat, bool release);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stateChanged();
    void settingsChanged();
    void arrange();
    void place();
    void updateCursor();
    void pointerActivity();
    void fadeControls(bool visible);

    PresenterRun& m_run;
    PresentationSettings& m_settings;
    ox::OxTargetPlatform m_platform;
    QWidget* m_audience = nullptr;
    engine::SlideStage* m_stage = nullptr;
    engine::MediaStage* m_media = nullptr; // over the stage when the run plays media
    PresentationEndScreen* m_endScreen = nullptr;
    PresentationControlsBar* m_controls = nullptr;
    ox::BandedOpacityEffect* m_controlsOpacity = nullptr;
    QVariantAnimation* m_fade = nullptr;
    PresenterView* m_presenter = nullptr;
    PresentationOverlayLayer* m_overlays = nullptr;
    QTimer m_idle;
    bool m_controlsVisible = false;
    bool m_pointerIdle = false;
    int m_gridColumns = 4;
    uint64_t m_stateListener = 0;
    uint64_t m_settingsListener = 0;
    uint64_t m_arrangementListener = 0;
};

} // namespace pellavo::desktop
