// One moment of a running show as one immutable value. The controller replaces it
// whole for every command; the stages, the audience message and the developer
// dump all derive what they show from it. Times are durations on the show's stage
// clock. The slide list and hidden set are made once per show and shared by every
// later state, so equality compares them by identity.
#pragma once

#include "engine/stage/stage_frame.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace pellavo::engine {

struct StageClockSync;

// Order fixed.
enum class PresentationCommand {
    next, previous, confirm, first, last, black, white, grid, notes, laser, pauseTimer, resetTimer, help, end
};
enum class PresentationOverlay { none, grid, help };

// "PresentationCommand.next", "PresentationOverlay.grid"
[[nodiscard]] QString toString(PresentationCommand command);
[[nodiscard]] QString toString(PresentationOverlay overlay);
// "none", "grid", "help"; "none", "black", "white"
[[nodiscard]] QString overlayName(PresentationOverlay overlay);
[[nodiscard]] QString curtainName(StageCurtain curtain);

// The presenter's elapsed time: what was counted before, plus the running stretch.
struct PresenterTimer {
    std::chrono::microseconds accumulated{0};
    std::optional<std::chrono::microseconds> startedAt{}; // none: stopped

    [[nodiscard]] static const PresenterTimer& zero();
    [[nodiscard]] bool running() const { return startedAt.has_value(); }
    [[nodiscard]] std::chrono::microseconds elapsed(std::chrono::microseconds now) const;

    bool operator==(const PresenterTimer&) const = default;
};

struct PresentationState {
    std::shared_ptr<const QStringList> slideIds;    // deck order, hidden slides included
    std::shared_ptr<const QSet<QString>> hiddenIds;
    int index = 0; // keeps the last slide shown while the end screen shows
    int step = 0;
    std::chrono::microseconds stepStartedAt{0};
    std::optional<StageTransitionRun> transition{}; // kept after it has played
    bool atEnd = false;
    StageCurtain curtain = StageCurtain::none;
    QString typed;                                  // at most five digits
    PresentationOverlay overlay = PresentationOverlay::none;
    int gridIndex = 0;
    bool laser = false;
    std::optional<QPointF> pointer{};               // fractions of the slide
    bool notesVisible = true;
    PresenterTimer timer{};
    bool timerHeld = false;
    bool ended = false;                              // final: every later command is ignored
    std::optional<int> rejectedNumber{};

    [[nodiscard]] int slideCount() const { return slideIds ? int(slideIds->size()) : 0; }
    [[nodiscard]] bool isVisible(int position) const;
    // Positions, -1 for none.
    [[nodiscard]] int firstVisible() const;
    [[nodiscard]] int lastVisible() const;
    [[nodiscard]] int nextVisibleAfter(int position) const;
    [[nodiscard]] int previousVisibleBefore(int position) const;
    // The slide on screen: none at the end screen or without slides.
    [[nodiscard]] std::optional<QString> currentSlideId() const;

    // What the stage shows; reads only the state.
    [[nodiscard]] StageFrame stageFrame() const;
    // The developer dump, keys in a fixed order.
    [[nodiscard]] nlohmann::ordered_json toMap(std::chrono::microseconds now) const;
    // The complete message the audience window rebuilds its frame and clock from.
    [[nodiscard]] nlohmann::ordered_json wireState(const StageClockSync& sync, int64_t seq) const;

    // The lists by identity, the rest by value.
    [[nodiscard]] bool operator==(const PresentationState& other) const;
    [[nodiscard]] size_t hash() const;
    // "PresentationState(3 de 10, passo 1, black)", "PresentationState(fim de 10, passo 0, terminou)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::engine
