// The slide size dialog (a preset or a typed width and height in the ruler unit of
// the interface, and whether content scales with the slide) and the go-to-slide
// dialog. Both only answer a value; the caller applies it through the tab's
// controller. Nothing reaches the document while they are open.
#pragma once

#include "desktop/features/slide_panel/slide_dialog_values.h"
#include "model/base/future.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace pellavo::ux {
class UxNumberField;
template <class T>
class UxSegmentedControl;
} // namespace pellavo::ux

namespace pellavo::desktop {

struct SlideSizeAnswer {
    bool scaleContent = true;
    model::SlideSize size;
    bool operator==(const SlideSizeAnswer&) const = default;
};

// The outlines of the slide now and at the new size, with its content kept or
// scaled; it repaints only when one of its four inputs changes.
class SlideSizePreview : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        model::SlideSize current;
        model::SlideSize next;
        bool scaleContent = true;
        ox::OxThemePalette palette;
        bool operator==(const Inputs&) const = default;
    };
    static constexpr int previewHeight = 140;

    explicit SlideSizePreview(QWidget* parent = nullptr);
    // True when the inputs differ and the preview was asked to repaint.
    bool setInputs(const Inputs& inputs);
    [[nodiscard]] const std::optional<Inputs>& inputs() const { return m_inputs; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Inputs> m_inputs;
};

// The dialog's form over its working copy; it follows the copy on every change.
class SlideSizeContent : public QWidget {
    Q_OBJECT
public:
    SlideSizeContent(SlideSizeDraft& draft, const model::SlideSize& current, SlideSideUnit unit,
                     QWidget* parent = nullptr);
    ~SlideSizeContent() override;

    [[nodiscard]] ux::UxSegmentedControl<model::SlideSizePreset>* presets() const { return m_presets; }
    [[nodiscard]] ux::UxNumberField* widthField() const { return m_width; }
    [[nodiscard]] ux::UxNumberField* heightField() const { return m_height; }
    [[nodiscard]] ux::UxSegmentedControl<bool>* scaling() const { return m_scaling; }
    [[nodiscard]] SlideSizePreview* preview() const { return m_preview; }

private:
    void rebuild();

    SlideSizeDraft& m_draft;
    model::SlideSize m_current;
    SlideSideUnit m_unit;
    ux::UxSegmentedControl<model::SlideSizePreset>* m_presets = nullptr;
    QLabel* m_presetHint = nullptr;
    ux::UxNumberField* m_width = nullptr;
    ux::UxNumberField* m_height = nullptr;
    ux::UxSegmentedControl<bool>* m_scaling = nullptr;
    QLabel* m_scalingHint = nullptr;
    SlideSizePreview* m_preview = nullptr;
    uint64_t m_listener = 0;
};

// None when cancelled or dismissed.
model::Future<std::optional<SlideSizeAnswer>> showSlideSizeDialog(QWidget* context, const model::SlideSize& current);
// The 1-based number chosen; none when cancelled. slideCount is at least 1.
model::Future<std::optional<int>> showGoToSlideDialog(QWidget* context, int slideCount, int currentNumber);

} // namespace pellavo::desktop
