// The editor bench's mouse: the pointer events a real mouse makes (the pointer
// entering, hovers, presses, moves, releases and wheel scrolls) on a device of its
// own, handed to Qt at the window under the point so that they take the same road
// as real input: Qt's hit testing, the press's implicit grab and the editor's
// gesture routing. Modifier keys are pressed in the bench's held-key state, and
// every event carries the modifiers held.
//
// It also plays pointer scripts: steps separated by ";", each an operation and its
// arguments separated by ":" (see play). Interface thread only.
#pragma once

#include "model/base/future.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPointingDevice;

namespace pellavo::core {

class EditorBench;

// One event as the pointer made it, in global logical pixels.
struct BenchPointerEvent {
    enum class Kind { added, hover, down, move, up, scroll };
    Kind kind = Kind::hover;
    std::optional<int64_t> pointer; // down, move and up carry the press's number
    QPointF position;
    QPointF delta;
    int buttons = 0; // 1 primary, 2 secondary, 4 middle
    QPointF scroll;
    int64_t timeUs = 0;
};

// One parsed script step.
struct BenchPointerStep {
    QString text; // the whole step, trimmed
    QString op;
    QStringList args; // the arguments after the operation
};

class BenchPointer {
public:
    static constexpr int kDeviceId = 77;
    static constexpr int kGlideSteps = 10;

    explicit BenchPointer(EditorBench& bench);
    ~BenchPointer();
    BenchPointer(const BenchPointer&) = delete;
    BenchPointer& operator=(const BenchPointer&) = delete;

    void hover(QPointF p);
    void press(QPointF p, int buttons = 1);
    void move(QPointF p);
    void release();
    void send(const BenchPointerEvent& event);
    // Throws BenchError "tecla desconhecida: " + name. Nothing is sent when the key
    // already is as asked.
    void setModifier(const QString& name, bool down);
    // Runs the steps one after another, a frame after each; fails at the first
    // failing step, the earlier ones standing.
    [[nodiscard]] model::Future<void> play(const QString& script);
    // The steps of a script: split at ";", trimmed, empty ones dropped.
    [[nodiscard]] static std::vector<BenchPointerStep> parse(const QString& script);

    [[nodiscard]] int64_t pointerNumber() const { return m_pointerNumber; }
    [[nodiscard]] bool pressed() const { return m_pressed; }
    [[nodiscard]] int buttons() const { return m_buttons; }
    [[nodiscard]] QPointF position() const { return m_position; }
    // Key events sent by setModifier.
    [[nodiscard]] int keyEventsSent() const { return m_keyEvents; }
    [[nodiscard]] static const QPointingDevice& device();

    // Where events go: Qt's delivery to the window under the point by default;
    // tests may watch or replace it.
    std::function<void(const BenchPointerEvent& event)> deliver;

private:
    [[nodiscard]] model::Future<void> runSteps(std::shared_ptr<std::vector<BenchPointerStep>> steps, size_t index);
    [[nodiscard]] model::Future<void> runStep(const BenchPointerStep& step);
    [[nodiscard]] model::Future<void> glide(QPointF target, int n, int i, QPointF start);
    [[nodiscard]] model::Future<void> frame();
    [[nodiscard]] BenchPointerEvent event(BenchPointerEvent::Kind kind, QPointF p) const;

    EditorBench& m_bench;
    int64_t m_pointerNumber = 1000;
    bool m_added = false;
    bool m_pressed = false;
    int m_buttons = 1;
    QPointF m_position;
    int m_keyEvents = 0;
};

// Hands the event to Qt: the window under the point (else the bench area's window)
// receives it as a mouse, enter or wheel event with the held modifiers.
void deliverToWindow(const BenchPointerEvent& event, Qt::KeyboardModifiers modifiers, QWidget* fallback);

} // namespace pellavo::core
