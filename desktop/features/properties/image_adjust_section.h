// The format tab's picture section: brightness, contrast, grayscale and mask of
// the selected pictures, and a reset of the three adjustments. It follows the
// editor itself (the object state does not carry the adjustments) and shows
// nothing while no picture is selected. A slider drag is one "adjustImage" step.
#pragma once

#include "core/shapes_images/image_adjust_formatter.h"
#include "desktop/features/properties/panel_body.h"
#include "engine/editor/notifier.h"

#include <QWidget>

class QVBoxLayout;

namespace pellavo::desktop {

class ImageAdjustSection : public QWidget {
    Q_OBJECT
public:
    ImageAdjustSection(const SectionContext& context, QWidget* parent = nullptr);
    ~ImageAdjustSection() override;

    [[nodiscard]] const core::ImageAdjustState& shownState() const { return m_state; }

private:
    void refresh();
    void build();
    [[nodiscard]] QWidget* slider(const QString& key, const QString& label, std::optional<double> value,
                                  std::function<bool(double)> set);

    engine::EditorController& m_controller;
    core::ImageAdjustFormatter m_f;
    core::ImageAdjustState m_state;
    std::function<void()> m_tabBegin;
    std::function<void()> m_tabEnd;
    bool m_dragging = false;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    engine::NotifierListenerId m_revisionListener = 0;
    engine::NotifierListenerId m_selectionListener = 0;
};

} // namespace pellavo::desktop
