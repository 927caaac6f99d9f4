// The values behind the slide size and go-to-slide dialogs: the working copy of a
// size with its preset, the conversion between EMU and the ruler unit with the
// limits the fields clamp to, and the slide number a typed value lands on. The
// dialogs only answer these; the caller applies them through the tab's controller.
#pragma once

#include "engine/viewport/ruler_ticks.h"
#include "model/document/document_root.h"
#include "ux_kit/interactive/ux_change_notifier.h"

#include <optional>

namespace pellavo::desktop {

// A side of a slide in a ruler unit.
struct SlideSideUnit {
    engine::RulerUnit unit = engine::RulerUnit::centimeters;

    [[nodiscard]] double emuPerUnit() const { return double(engine::rulerUnitEmu(unit)); }
    [[nodiscard]] double step() const { return unit == engine::RulerUnit::inches ? 0.25 : 0.5; }
    [[nodiscard]] double minimum() const { return 914400 / emuPerUnit(); }
    [[nodiscard]] double maximum() const { return 51206400 / emuPerUnit(); }
    [[nodiscard]] double toUnit(int64_t emu) const { return double(emu) / emuPerUnit(); }
    // Rounded half away from zero.
    [[nodiscard]] int64_t toEmu(double value) const;
    // What the field keeps of a typed value: clamped to the allowed sides.
    [[nodiscard]] int64_t fieldEmu(double typed) const;
};

class SlideSizeDraft : public ux::UxChangeNotifier {
public:
    explicit SlideSizeDraft(const model::SlideSize& current);

    [[nodiscard]] model::SlideSizePreset preset() const { return m_preset; }
    [[nodiscard]] model::SlideSize size() const { return m_size; }
    [[nodiscard]] bool scaleContent() const { return m_scaleContent; }

    // Typing a side makes the size custom, even one equal to a preset.
    void update(std::optional<int64_t> width, std::optional<int64_t> height);
    void setPreset(model::SlideSizePreset preset);
    void setScaleContent(bool scale);

private:
    model::SlideSizePreset m_preset;
    model::SlideSize m_size;
    bool m_scaleContent = true;
};

// The number the go-to field keeps of a typed value: rounded, within 1..slideCount.
[[nodiscard]] int goToSlideNumber(double typed, int slideCount);

} // namespace pellavo::desktop
