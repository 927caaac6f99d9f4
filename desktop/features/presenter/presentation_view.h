// What the main window shows while a show runs: the slides full screen on a dark
// ground, taking the keyboard, hiding the idle pointer and following the laser.
// Every key and click goes to the session; the view only reads the show's state.
// Interface thread only.
#pragma once

#include "desktop/features/presenter/presentation_settings.h"

#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace pellavo::engine {
class SlideStage;
}

namespace pellavo::desktop {

class PresenterRun;

// The position as fractions of rect; none when rect is empty or misses it.
[[nodiscard]] std::optional<QPointF> stageFraction(QPointF position, const QRectF& rect);

class PresentationView final : public QWidget {
public:
    static constexpr int kIdleMs = 3000;

    // run and settings outlive the view.
    PresentationView(PresenterRun& run, PresentationSettings& settings, QWidget* parent = nullptr);
    ~PresentationView() override;

    [[nodiscard]] engine::SlideStage* stage() const { return m_stage; }
    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool pointerIdle() const { return m_pointerIdle; }
    // The key handler: whether the view took the key.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat, bool release);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stateChanged();
    void updateCursor();
    void pointerActivity();

    PresenterRun& m_run;
    PresentationSettings& m_settings;
    engine::SlideStage* m_stage = nullptr;
    QTimer m_idle;
    bool m_controlsVisible = false;
    bool m_pointerIdle = false;
    int m_gridColumns = 4;
    uint64_t m_stateListener = 0;
    uint64_t m_settingsListener = 0;
};

} // namespace pellavo::desktop
