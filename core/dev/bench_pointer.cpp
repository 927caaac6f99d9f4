/*
 * Plays a small text script as synthetic mouse input on the editor under test. play parses the
 * script, runSteps walks it as a chain of futures with one frame after each step, and runStep maps
 * each step's op to hover, press, move, release, a modifier change, a scroll or a wait. Those
 * methods share the last position, the pressed flag and the button bits, so a step depends on the
 * ones before it. Their events leave through deliver, by default deliverToWindow, which turns them
 * into Qt events for the top-level window. Bad steps throw BenchError.
 */
#include "core/dev/bench_pointer.h"

#include "core/dev/bench_values.h"

#include "core/dev/editor_bench.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/frame_handle.h"
#include "render/frames/frame_clock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <climits>
#include <cmath>

namespace pellavo::core {

namespace {

double realOf(const QString& text)
{
    if (!bench::isReal(text))
        throw BenchError(QStringLiteral("número inválido: ") + text);
    return text.toDouble();
}

// The range is checked on the wider value, before the narrowing to int could change it.
int stepInteger(const QString& text)
{
    const auto value = bench::integerOf(text);
    if (!value || *value < INT_MIN || *value > INT_MAX)
        throw BenchError(QStringLiteral("número inválido: ") + text);
    return int(*value);
}

// The message counts arguments from 1, so a missing index 0 is reported as argument 1.
const QString& argument(const BenchPointerStep& step, qsizetype index)
{
    if (index >= step.args.size())
        throw BenchError(QStringLiteral("falta o argumento ") + QString::number(index + 1) + QStringLiteral(" de ")
                         + step.text);
    return step.args[index];
}

// "x,y" as two real numbers.
QPointF pairOf(const QString& text)
{
    // The comma separates the two numbers, so neither can use a decimal comma: "1,5,2" has three
    // parts and throws.
    const QStringList xy = text.split(QLatin1Char(','));
    if (xy.size() != 2)
        throw BenchError(QStringLiteral("número inválido: ") + text);
    return {realOf(xy[0]), realOf(xy[1])};
}

// Walks the enum by value from 0 through lineMiddle, so a handle numbered after lineMiddle would
// not be found by name.
std::optional<engine::FrameHandle> handleNamed(const QString& name)
{
    for (int i = 0; i <= int(engine::FrameHandle::lineMiddle); ++i) {
        const auto handle = engine::FrameHandle(i);
        if (engine::frameHandleName(handle) == name)
            return handle;
    }
    return std::nullopt;
}

// Bit 1 is left, 2 is right and 4 is middle, so 3 gives left and right; other bits are ignored.
Qt::MouseButtons qtButtons(int bits)
{
    Qt::MouseButtons out;
    if (bits & 1)
        out |= Qt::LeftButton;
    if (bits & 2)
        out |= Qt::RightButton;
    if (bits & 4)
        out |= Qt::MiddleButton;
    return out;
}

// A Qt mouse event names a single button as its cause, so a combination is reduced to its first
// match: 6 (right and middle) gives right.
Qt::MouseButton lowestButton(int bits)
{
    if (bits & 1)
        return Qt::LeftButton;
    if (bits & 2)
        return Qt::RightButton;
    if (bits & 4)
        return Qt::MiddleButton;
    return Qt::NoButton;
}

} // namespace

const QPointingDevice& BenchPointer::device()
{
    // Made on the first call and kept for the rest of the process, so every event refers to one
    // and the same device.
    static const QPointingDevice* mouse = [] {
        auto* device = new QPointingDevice(QStringLiteral("bancada"), kDeviceId, QInputDevice::DeviceType::Mouse,
                                           QPointingDevice::PointerType::Generic,
                                           QInputDevice::Capability::Position | QInputDevice::Capability::Hover
                                               | QInputDevice::Capability::Scroll,
                                           1, 3);
        return device;
    }();
    return *mouse;
}

// Sends to the window under the pointer, or to the fallback's window when no widget of the
// application is there. With neither, or before the top-level widget has a native window, the
// event is dropped silently.
void deliverToWindow(const BenchPointerEvent& e, Qt::KeyboardModifiers modifiers, QWidget* fallback)
{
    const QPoint global = e.position.toPoint();
    QWidget* under = QApplication::widgetAt(global);
    QWidget* top = under ? under->window() : fallback ? fallback->window() : nullptr;
    if (!top || !top->windowHandle())
        return;
    QWindow* window = top->windowHandle();
    // Subtracting from the unrounded position keeps its fraction; only the widget lookup uses
    // whole pixels.
    const QPointF local = e.position - QPointF(top->mapToGlobal(QPoint(0, 0)));
    // Event times are in microseconds and Qt's timestamps in milliseconds: 2500 becomes 2.
    const auto stamp = [&e](QInputEvent& event) { event.setTimestamp(quint64(e.timeUs / 1000)); };
    using Kind = BenchPointerEvent::Kind;
    switch (e.kind) {
    case Kind::added: {
        QEnterEvent enter(local, local, e.position, &BenchPointer::device());
        stamp(enter);
        QApplication::sendEvent(window, &enter);
        return;
    }
    case Kind::scroll: {
        // The sign flips because Qt's wheel deltas run opposite to the script's: a scroll of 40
        // goes out as a pixel delta of -40. The angle delta stays empty.
        QWheelEvent wheel(local, e.position, QPoint(int(std::lround(-e.scroll.x())), int(std::lround(-e.scroll.y()))),
                          QPoint(), Qt::NoButton, modifiers, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                          &BenchPointer::device());
        stamp(wheel);
        QApplication::sendEvent(window, &wheel);
        return;
    }
    default: break;
    }
    // These defaults already describe a move; the branches below change what differs. A press
    // counts its own button among those held, while a release reports none held, as Qt expects
    // once the last button is up.
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held = qtButtons(e.buttons);
    if (e.kind == Kind::down) {
        type = QEvent::MouseButtonPress;
        button = lowestButton(e.buttons);
    } else if (e.kind == Kind::up) {
        type = QEvent::MouseButtonRelease;
        button = lowestButton(e.buttons);
        held = Qt::NoButton;
    } else if (e.kind == Kind::hover) {
        held = Qt::NoButton;
    }
    QMouseEvent mouse(type, local, local, e.position, button, held, modifiers, &BenchPointer::device());
    stamp(mouse);
    QApplication::sendEvent(window, &mouse);
}

BenchPointer::BenchPointer(EditorBench& bench) : m_bench(bench)
{
    // Modifiers are read when an event is delivered, so a key changed by setModifier shows from
    // the next event on.
    deliver = [this](const BenchPointerEvent& e) { deliverToWindow(e, m_bench.keys().modifiers(), m_bench.areaContext()); };
}

BenchPointer::~BenchPointer() = default;

BenchPointerEvent BenchPointer::event(BenchPointerEvent::Kind kind, QPointF p) const
{
    BenchPointerEvent e;
    e.kind = kind;
    e.position = p;
    e.timeUs = render::FrameClock::monotonicUs();
    return e;
}

void BenchPointer::send(const BenchPointerEvent& event)
{
    if (deliver)
        deliver(event);
}

// The first call also announces the pointer with an added event, ahead of any other. The delta has
// to be taken before m_position is overwritten.
void BenchPointer::hover(QPointF p)
{
    if (!m_added) {
        send(event(BenchPointerEvent::Kind::added, p));
        m_added = true;
    }
    BenchPointerEvent e = event(BenchPointerEvent::Kind::hover, p);
    e.delta = p - m_position;
    m_position = p;
    send(e);
}

// Hovering first brings the pointer to p, and announces it if needed, before the button goes down.
// Each press takes a new pointer number, which its moves and its release repeat.
void BenchPointer::press(QPointF p, int buttons)
{
    hover(p);
    ++m_pointerNumber;
    m_buttons = buttons;
    m_pressed = true;
    BenchPointerEvent e = event(BenchPointerEvent::Kind::down, p);
    e.pointer = m_pointerNumber;
    e.buttons = buttons;
    send(e);
}

// With no button down this is a plain hover; otherwise the event carries the pointer number and
// buttons of the current press.
void BenchPointer::move(QPointF p)
{
    if (!m_pressed) {
        hover(p);
        return;
    }
    BenchPointerEvent e = event(BenchPointerEvent::Kind::move, p);
    e.pointer = m_pointerNumber;
    e.delta = p - m_position;
    e.buttons = m_buttons;
    m_position = p;
    send(e);
}

// Does nothing unless a press is open. The flag is cleared before sending, so a release called
// during delivery finds nothing to do. The event still carries the pressed buttons, since the
// receiver derives the released button from them.
void BenchPointer::release()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    BenchPointerEvent e = event(BenchPointerEvent::Kind::up, m_position);
    e.pointer = m_pointerNumber;
    e.buttons = m_buttons;
    send(e);
}

// Setting a key to the state it already has is not counted as a key event.
void BenchPointer::setModifier(const QString& name, bool down)
{
    if (m_bench.keys().held(name) == down)
        return;
    m_bench.keys().set(name, down);
    ++m_keyEvents;
}

// "m:10,20; d" gives op "m" with the argument "10,20", then op "d" with none. Empty chunks are
// skipped, so a trailing semicolon is harmless. Ops and arguments are not checked here: a bad step
// shows only when its turn comes, after the earlier ones have played.
std::vector<BenchPointerStep> BenchPointer::parse(const QString& script)
{
    std::vector<BenchPointerStep> steps;
    for (const QString& chunk : script.split(QLatin1Char(';'))) {
        const QString text = chunk.trimmed();
        if (text.isEmpty())
            continue;
        QStringList parts = text.split(QLatin1Char(':'));
        BenchPointerStep step;
        step.text = text;
        step.op = parts.takeFirst();
        step.args = parts;
        steps.push_back(std::move(step));
    }
    return steps;
}

model::Future<void> BenchPointer::frame()
{
    return m_bench.waitFrames(1);
}

model::Future<void> BenchPointer::play(const QString& script)
{
    return runSteps(std::make_shared<std::vector<BenchPointerStep>>(parse(script)), 0);
}

// The shared pointer keeps the steps alive across the continuations, which run after this call has
// returned. The frame after each step lets the editor react before the next.
model::Future<void> BenchPointer::runSteps(std::shared_ptr<std::vector<BenchPointerStep>> steps, size_t index)
{
    if (index >= steps->size())
        return model::Future<void>::ready();
    const auto step = model::Future<void>::attempt([&] { return runStep((*steps)[index]); });
    return step.then(&m_bench, [this] { return frame(); }).then(&m_bench, [this, steps, index] {
        return runSteps(steps, index + 1);
    });
}

// Step i of n lands at i/n of the way, so n = 4 visits 0.25, 0.5, 0.75 and exactly the target.
// Positions are computed from the start, not added up, so rounding does not build up. The caller
// ensures n is above 0 and begins with i = 1.
model::Future<void> BenchPointer::glide(QPointF target, int n, int i, QPointF start)
{
    if (i > n)
        return model::Future<void>::ready();
    const double t = double(i) / n;
    move(start * (1 - t) + target * t);
    return frame().then(&m_bench, [this, target, n, i, start] { return glide(target, n, i + 1, start); });
}

model::Future<void> BenchPointer::runStep(const BenchPointerStep& step)
{
    const QString& op = step.op;
    const auto ready = [] { return model::Future<void>::ready(); };
    if (op == u"m") {
        const QPointF xy = pairOf(argument(step, 0));
        hover(m_bench.slideToGlobal(xy.x(), xy.y()));
        return ready();
    }
    if (op == u"d") {
        press(m_position, 1);
        return ready();
    }
    // Unlike d and d3, which leave their button down until a u step, this presses and releases the
    // right button in one step.
    if (op == u"d2") {
        press(m_position, 2);
        release();
        return ready();
    }
    if (op == u"d3") {
        press(m_position, 4);
        return ready();
    }
    if (op == u"g" || op == u"v") {
        const QPointF xy = pairOf(argument(step, 0));
        const int n = step.args.size() > 1 ? stepInteger(step.args[1]) : kGlideSteps;
        // g takes a slide position, v an offset from the current one that is added unconverted.
        // "v:30,0:3" moves 10 to the right on each of three frames.
        const QPointF target = op == u"g" ? m_bench.slideToGlobal(xy.x(), xy.y()) : m_position + xy;
        if (n <= 0)
            return ready();
        return glide(target, n, 1, m_position);
    }
    if (op == u"u") {
        release();
        return ready();
    }
    // A double click puts its second press 80 ms after the first, at the same point; both forms
    // then wait 650 ms before the script goes on.
    if (op == u"c" || op == u"cc") {
        const QPointF xy = pairOf(argument(step, 0));
        const QPointF at = m_bench.slideToGlobal(xy.x(), xy.y());
        press(at, 1);
        release();
        if (op == u"c")
            return m_bench.waitMs(650);
        return m_bench.waitMs(80).then(&m_bench, [this, at] {
            press(at, 1);
            release();
            return m_bench.waitMs(650);
        });
    }
    if (op == u"a") {
        const QString& name = argument(step, 0);
        engine::EditorController& controller = m_bench.liveController();
        const auto handle = handleNamed(name);
        const auto frame = controller.selectionFrame();
        if (!handle || !frame)
            throw BenchError(QStringLiteral("sem a alça ") + name);
        // The handle's position is relative to the editing area, so the area's origin is added to
        // make it global. This needs a current selection as well as a known handle name.
        const model::Vec2 at = frame->handlePosition(*handle, controller.viewport());
        hover(m_bench.areaOrigin() + QPointF(at.x, at.y));
        return ready();
    }
    if (op == u"k") {
        const QString& arg = argument(step, 0);
        // A leading "+" presses the key named by the rest; any other first character releases it.
        // The move to the same place sends an event with a zero delta, so the editor sees the new
        // modifiers without the pointer travelling.
        setModifier(arg.mid(1), arg.startsWith(QLatin1Char('+')));
        move(m_position);
        return ready();
    }
    if (op == u"r") {
        const double dy = realOf(argument(step, 0));
        // Makes sure the pointer has been announced and is at this position before it scrolls.
        hover(m_position);
        BenchPointerEvent e = event(BenchPointerEvent::Kind::scroll, m_position);
        e.scroll = QPointF(0, dy);
        send(e);
        return ready();
    }
    if (op == u"e")
        return m_bench.waitMs(stepInteger(argument(step, 0)));
    throw BenchError(QStringLiteral("passo desconhecido: ") + step.text);
}

} // namespace pellavo::core
