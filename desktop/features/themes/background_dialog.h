// The slide background dialog: a fill of the slide's theme, a theme colour, a
// two-colour gradient, or none (the layout's shows), previewed live on a scratch
// copy of the deck, with the choice of every slide. It answers a BackgroundChoice.
#pragma once

#include "desktop/features/themes/background_change.h"
#include "model/base/future.h"
#include "model/document/presentation.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::core {
class SlidePreview;
}

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::ux {
class UxButton;
class UxCheckbox;
class UxInteractive;
} // namespace pellavo::ux

namespace pellavo::desktop {

class BackgroundContent : public QWidget {
    Q_OBJECT
public:
    BackgroundContent(model::Presentation presentation, QString slideId, QWidget* parent);
    ~BackgroundContent() override;

    [[nodiscard]] const model::Ref<model::Fill>& fill() const { return m_fill; }
    [[nodiscard]] bool applyToAll() const { return m_applyToAll; }
    void setFill(model::Ref<model::Fill> fill);
    void setApplyToAll(bool all);
    [[nodiscard]] BackgroundChoice choice() const { return {m_fill, m_applyToAll}; }

    [[nodiscard]] const BackgroundSections& sections() const { return m_sections; }
    // The swatch widgets by id ("tema0", "accent2", "accent1-accent2").
    [[nodiscard]] ux::UxInteractive* swatch(const QString& id) const;
    [[nodiscard]] ux::UxButton* resetButton() const { return m_reset; }
    [[nodiscard]] ux::UxCheckbox* allSlides() const { return m_all; }
    // The deck the preview shows now.
    [[nodiscard]] const model::Presentation& previewDeck() const { return m_previewDeck; }

private:
    void rebuild();

    model::Presentation m_presentation;
    QString m_slideId;
    model::Ref<model::Fill> m_fill;
    bool m_applyToAll = false;
    std::shared_ptr<render::SlideRenderer> m_renderer;
    BackgroundSections m_sections;
    std::vector<std::pair<QString, ux::UxInteractive*>> m_swatches;
    model::Presentation m_previewDeck;
    core::SlidePreview* m_preview = nullptr;
    QWidget* m_previewHolder = nullptr;
    ux::UxButton* m_reset = nullptr;
    ux::UxCheckbox* m_all = nullptr;
};

[[nodiscard]] model::Future<std::optional<BackgroundChoice>> showBackgroundDialog(QWidget* context,
                                                                                  const model::Presentation& presentation,
                                                                                  const QString& slideId);

} // namespace pellavo::desktop
