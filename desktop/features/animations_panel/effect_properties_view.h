// The properties of the selected effects under the effect list: what the effect
// is (change its kind, remove it), its timing (start, duration, delay, repeat,
// auto-reverse) and, for one effect of a catalogue kind, the kind's parameters.
// Values the selection shares show; mixed ones show empty. Controls carry the keys
// "animacao-inicio", "animacao-duracao", "animacao-atraso", "animacao-repetir",
// "animacao-reverter", "animacao-mudar", "animacao-remover" and "parametro-NAME".
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::desktop {

class AnimationsController;

// A time in seconds over milliseconds on the 50 ms grid; empty when mixed. Up and
// Down step 0.1 s (Shift 1 s, Alt 0.05 s) from the shown value, from 0 when mixed.
class SecondsField final : public QLineEdit {
public:
    SecondsField(std::optional<int> ms, int minimumMs, std::function<void(int ms)> onValue, QWidget* parent = nullptr);

    [[nodiscard]] std::optional<int> valueMs() const { return m_ms; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commit(int ms);

    std::optional<int> m_ms;
    int m_minimumMs;
    std::function<void(int)> m_onValue;
};

class EffectPropertiesView final : public QWidget {
public:
    explicit EffectPropertiesView(std::shared_ptr<AnimationsController> controller, QWidget* parent = nullptr);

    // Builds the controls again for the current selection.
    void rebuild();

private:
    std::shared_ptr<AnimationsController> m_controller;
    QWidget* m_content = nullptr;
};

} // namespace pellavo::desktop
