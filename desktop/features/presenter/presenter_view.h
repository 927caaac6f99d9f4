// What the presenter sees in the main window while the audience sees the slides:
// the current slide, what the next click shows, the notes with their size buttons,
// the counter, the elapsed time with pause and reset, the time of day and the
// show's buttons. It reads the show's state; every button acts through the session.
// Interface thread only.
#pragma once

#include "desktop/features/presenter/presentation_settings.h"
#include "engine/stage/presentation_state.h"
#include "engine/stage/slide_stage.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace pellavo::ox {
class KitText;
class OxIcon;
} // namespace pellavo::ox

namespace pellavo::ux {
class UxIconButton;
}

namespace pellavo::engine {
class MediaStage;
}

namespace pellavo::desktop {

class PresenterRun;
class PresentationControlsBar;
class PresentationEndScreen;

// "07:05" under an hour, "1:02:09" from one hour on.
[[nodiscard]] QString formatElapsed(std::chrono::microseconds elapsed);
// The notes body's plain text, paragraphs joined by line feeds; empty for an id that
// is no slide or a slide without notes.
[[nodiscard]] QString slideNotesText(const model::Presentation& presentation, const QString& slideId);
// One step smaller or larger, clamped to small .. huge.
[[nodiscard]] NotesTextSize notesSizeStep(NotesTextSize size, int by);

// The elapsed time, rebuilt every 500 ms while shown.
class PresenterTimerText final : public QWidget {
public:
    static constexpr int kTickMs = 500;
    explicit PresenterTimerText(PresenterRun& run, QWidget* parent = nullptr);
    void refresh();
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] bool paused() const;
    [[nodiscard]] bool ticking() const { return m_tick.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PresenterRun& m_run;
    ox::OxIcon* m_icon;
    ox::KitText* m_time;
    ox::KitText* m_paused;
    QTimer m_tick;
};

// The local time of day, rebuilt every 10 s while shown.
class PresenterClockText final : public QWidget {
public:
    static constexpr int kTickMs = 10000;
    explicit PresenterClockText(QWidget* parent = nullptr);
    void refresh();
    [[nodiscard]] QString timeText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ox::KitText* m_time;
    QTimer m_tick;
};

class PresenterView final : public QWidget {
public:
    using NotesSizeChanged = std::function<void(NotesTextSize)>;
    using PointerMoved = std::function<void(std::optional<QPointF>)>;

    // run outlives the view.
    PresenterView(PresenterRun& run, PresentationSettingsValues values, NotesSizeChanged onNotesSize,
                  engine::SlideStage::ErrorBuilder onSlideError, PointerMoved onPointer, QWidget* parent = nullptr);
    ~PresenterView() override;

    void setState(const engine::PresentationState& state);
    void setValues(const PresentationSettingsValues& values);

    [[nodiscard]] engine::SlideStage* current() const { return m_current; }
    // Over the current stage on one screen when the run plays media; else null.
    [[nodiscard]] engine::MediaStage* media() const { return m_media; }
    [[nodiscard]] engine::SlideStage* next() const { return m_next; }
    [[nodiscard]] PresentationControlsBar* controls() const { return m_controls; }
    [[nodiscard]] PresenterTimerText* timer() const { return m_timer; }
    // The current slide's area: the stage with the end screen over it.
    [[nodiscard]] QWidget* currentArea() const { return m_currentArea; }
    [[nodiscard]] PresentationEndScreen* endScreen() const { return m_end; }
    // The current slide's rectangle in the area's coordinates.
    [[nodiscard]] QRectF currentStageRect() const;
    // "End of slideshow" over the empty preview.
    [[nodiscard]] ox::KitText* nextEnd() const { return m_nextEnd; }
    [[nodiscard]] ox::KitText* notes() const { return m_notes; }
    [[nodiscard]] QWidget* notesBox() const { return m_notesBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSurface();
    void updateNotes();
    void updateNext();

    PresenterRun& m_run;
    PresentationSettingsValues m_values;
    double m_ratio = 16.0 / 9.0;
    NotesSizeChanged m_onNotesSize;
    PointerMoved m_onPointer;
    engine::PresentationState m_state;
    ox::KitText* m_counter;
    PresenterTimerText* m_timer;
    ux::UxIconButton* m_pause;
    ux::UxIconButton* m_reset;
    QWidget* m_currentArea;
    engine::SlideStage* m_current;
    engine::MediaStage* m_media = nullptr;
    uint64_t m_statusListener = 0;
    PresentationEndScreen* m_end;
    QWidget* m_nextArea;
    engine::SlideStage* m_next;
    ox::KitText* m_nextEnd;
    QWidget* m_notesHeader;
    ux::UxIconButton* m_smaller;
    ux::UxIconButton* m_larger;
    QWidget* m_notesBox;
    ox::KitText* m_notes;
    PresentationControlsBar* m_controls;
};

} // namespace pellavo::desktop
