// The gallery a new deck starts from: a library theme (or template, when the
// library has any) in a light or dark variant at one of three slide sizes. Each
// card's preview is built the first time it is needed and kept, by theme or
// template, variant, size and language, until the dialog closes, so switching back
// shows the earlier previews at once. The dialog only chooses.
#pragma once

#include "core/themes/theme_spec.h"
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

namespace pellavo::model {
class RandomIdSource;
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

struct NewPresentationChoice {
    QString themeId;
    std::optional<QString> templateId;
    core::ThemeVariant variant = core::ThemeVariant::light;
    model::SlideSize size;
    bool operator==(const NewPresentationChoice&) const = default;
};

enum class GalleryTab : uint8_t { themes, templates };

// The deck of a library template in the variant, at the size, in the sample texts
// found for the locale. Throws for a template the library lacks. Without an id
// source the ids are random.
[[nodiscard]] model::Presentation presentationFromTemplate(const core::AppThemes& themes, const QString& templateId,
                                                           const QString& localeTag, const model::SlideSize& size,
                                                           core::ThemeVariant variant,
                                                           model::RandomIdSource* source = nullptr);

// The three sizes the gallery offers, in order: 16:9, 4:3, 1:1.
[[nodiscard]] const std::vector<model::SlideSize>& gallerySizes();

class NewPresentationContent : public QWidget {
    Q_OBJECT
public:
    NewPresentationContent(std::shared_ptr<const core::AppThemes> themes, model::SlideSize initialSize,
                           QWidget* parent);
    ~NewPresentationContent() override;

    [[nodiscard]] const model::SlideSize& size() const { return m_size; }
    [[nodiscard]] core::ThemeVariant variant() const { return m_variant; }
    [[nodiscard]] GalleryTab tab() const { return m_tab; }
    [[nodiscard]] const QString& theme() const { return m_theme; }
    [[nodiscard]] const std::optional<QString>& templateChoice() const { return m_template; }
    void setSize(const model::SlideSize& size);
    void setVariant(core::ThemeVariant variant);
    void setTab(GalleryTab tab);
    void setTheme(const QString& id);
    void setTemplate(const QString& id);
    [[nodiscard]] bool canCreate() const { return m_tab == GalleryTab::themes || m_template.has_value(); }
    [[nodiscard]] NewPresentationChoice choice() const;

    // The cards of the shown tab.
    [[nodiscard]] const std::vector<ThemeCard*>& cards() const { return m_tab == GalleryTab::themes ? m_themeCards : m_templateCards; }
    // None when the library holds no template.
    [[nodiscard]] ux::UxSegmentedControl<GalleryTab>* tabControl() const { return m_tabs; }
    [[nodiscard]] int previewBuilds() const { return m_builds; }
    // The preview deck of the first theme card as shown now, to tell a reused one by identity.
    [[nodiscard]] std::optional<model::Presentation> shownPreview(size_t index) const;

    std::function<void()> onChanged;
    std::function<void()> onConfirm;

    // Cards past the first row get their previews one per turn of the event loop.
    static constexpr size_t kEagerCards = 3;
    // Whether some shown card still waits for its preview.
    [[nodiscard]] bool filling() const { return m_fillScheduled; }

private:
    void rebuild();
    void fillOne();
    [[nodiscard]] QString themeKey(const QString& themeId) const;
    [[nodiscard]] QString templateKey(const QString& templateId) const;
    const std::pair<model::Presentation, QString>& themePreview(const QString& themeId);
    const std::pair<model::Presentation, QString>& templatePreview(const QString& templateId);

    std::shared_ptr<const core::AppThemes> m_themes;
    model::SlideSize m_size;
    core::ThemeVariant m_variant = core::ThemeVariant::light;
    GalleryTab m_tab = GalleryTab::themes;
    QString m_theme;
    std::optional<QString> m_template;
    QString m_localeTag;
    std::shared_ptr<render::SlideRenderer> m_renderer;
    std::map<QString, std::pair<model::Presentation, QString>> m_previews;
    int m_builds = 0;
    bool m_fillScheduled = false;
    std::vector<ThemeCard*> m_themeCards;
    std::vector<ThemeCard*> m_templateCards;
    QWidget* m_themeGallery = nullptr;
    QWidget* m_templateGallery = nullptr;
    ux::UxSegmentedControl<GalleryTab>* m_tabs = nullptr;
    ux::UxSegmentedControl<core::ThemeVariant>* m_variants = nullptr;
    ux::UxSegmentedControl<int>* m_sizes = nullptr;
};

[[nodiscard]] model::Future<std::optional<NewPresentationChoice>> showNewPresentationDialog(
    QWidget* context, model::SlideSize initialSize, std::shared_ptr<const core::AppThemes> themes);

} // namespace pellavo::desktop
