// The properties of the selected effects under the effect list: what the effect
// is (change its kind, remove it), its timing (start, duration, delay, repeat,
// auto-reverse) and, for one effect of a catalogue kind, the kind's parameters.
// Values the selection shares show; mixed ones show empty. Controls carry the keys
// "animacao-inicio", "animacao-duracao", "animacao-atraso", "animacao-repetir",
// "animacao-reverter", "animacao-mudar", "animacao-remover" and "parametro-NAME".
// Times are kit number fields in seconds over milliseconds on the 50 ms grid; a
// mixed field steps, scrubs or takes an expression from 0, and a scrub is one undo
// step.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace pellavo::desktop {

class AnimationsController;

class EffectPropertiesView final : public QWidget {
public:
    explicit EffectPropertiesView(std::shared_ptr<AnimationsController> controller, QWidget* parent = nullptr);

    // Builds the controls again for the current selection.
    void rebuild();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildContent();

    std::shared_ptr<AnimationsController> m_controller;
    QVBoxLayout* m_holder = nullptr;
    QWidget* m_content = nullptr;
    bool m_pending = false; // asked to rebuild during a continuous edit
    bool m_ownEdit = false; // one of its own controls holds that edit
};

} // namespace pellavo::desktop
