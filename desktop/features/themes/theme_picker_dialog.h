// The theme picker: every library theme as a card drawn at the document's slide
// size in the chosen variant, the theme in use marked "Current". It answers a
// library theme reference, or nothing when cancelled or confirmed unchanged.
// Previews are made once per theme and variant and kept while the dialog is open.
#pragma once

#include "core/themes/theme_builder.h"
#include "model/base/future.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::core {
class AppThemes;
}

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::ux {
template <class T>
class UxSegmentedControl;
}

namespace pellavo::desktop {

class ThemeCard;

class ThemePickerContent : public QWidget {
    Q_OBJECT
public:
    ThemePickerContent(std::shared_ptr<const core::AppThemes> themes, std::optional<core::LibraryThemeRef> current,
                       model::SlideSize slideSize, QWidget* parent);
    ~ThemePickerContent() override;

    [[nodiscard]] core::ThemeVariant variant() const { return m_variant; }
    [[nodiscard]] const QString& theme() const { return m_theme; }
    [[nodiscard]] bool unchanged() const;
    void setVariant(core::ThemeVariant variant);
    void setTheme(const QString& themeId);
    // The answer of Apply and of activating the selected card: none while unchanged.
    [[nodiscard]] std::optional<core::LibraryThemeRef> answer() const;

    [[nodiscard]] const std::vector<ThemeCard*>& cards() const { return m_cards; }
    [[nodiscard]] ux::UxSegmentedControl<core::ThemeVariant>* variantControl() const { return m_variants; }
    // How many preview decks were built so far.
    [[nodiscard]] int previewBuilds() const { return m_builds; }

    // Told after every change of the choice.
    std::function<void()> onChanged;
    // Called by activating the selected card.
    std::function<void()> onConfirm;

private:
    void rebuild();
    const std::pair<model::Presentation, QString>& previewFor(const QString& themeId);

    std::shared_ptr<const core::AppThemes> m_themes;
    std::optional<core::LibraryThemeRef> m_current;
    model::SlideSize m_size;
    core::ThemeVariant m_variant;
    QString m_theme;
    QString m_localeTag;
    std::shared_ptr<render::SlideRenderer> m_renderer;
    std::map<QString, std::pair<model::Presentation, QString>> m_previews;
    int m_builds = 0;
    std::vector<ThemeCard*> m_cards;
    ux::UxSegmentedControl<core::ThemeVariant>* m_variants = nullptr;
};

[[nodiscard]] model::Future<std::optional<core::LibraryThemeRef>> showThemePicker(
    QWidget* context, std::optional<core::LibraryThemeRef> current, model::SlideSize slideSize,
    std::shared_ptr<const core::AppThemes> themes);

} // namespace pellavo::desktop
