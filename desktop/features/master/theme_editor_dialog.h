// The theme editor of one master: its name, its twelve colours, the heading and body
// typefaces and the master's background, with a live preview and a contrast report
// made on a scratch copy of the deck. It answers the edit; the caller applies it.
#pragma once

#include "core/master_edit/theme_edit.h"
#include "model/base/future.h"
#include "model/document/presentation.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::ox {
class KitText;
class OxIcon;
} // namespace pellavo::ox

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::ux {
class UxDropdown;
class UxTextController;
class UxToastService;
class UxToolbarColorButton;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;
class FontPickerButton;

// The lines of the contrast report: the count line and the first five issues, or
// the one line that all is well. A missing layout reads as an empty name.
[[nodiscard]] QStringList contrastReport(const AppLocalizations& texts, const model::Presentation& preview,
                                         const std::vector<core::ContrastIssue>& issues);

class ThemeEditorContent : public QWidget {
    Q_OBJECT
public:
    // The background drop-down's values besides the theme's fills (0, 1, ...).
    static constexpr int kWhite = -1;
    static constexpr int kCustom = -2;

    ThemeEditorContent(model::Presentation presentation, QString masterId, ux::UxToastService* toasts,
                       QWidget* parent);
    // The preview column: narrower as text grows, so that the form keeps its room.
    [[nodiscard]] static int rightColumnWidth(double textScale);
    ~ThemeEditorContent() override;

    // The edit with the name field's text: what Apply answers.
    [[nodiscard]] core::ThemeEdit edit() const;
    void setColor(model::ThemeSlot slot, int32_t rgb);
    // An accepted family becomes the typeface; an empty one is refused silently, one
    // that cannot be drawn with a toast. The answer says whether it was taken.
    model::Future<bool> pickFont(bool heading, const QString& family);
    void chooseBackground(int value);
    void setCustomColor(int32_t rgb);
    // The drop-down's selection for the edit's background.
    [[nodiscard]] int backgroundChoice() const;

    [[nodiscard]] ux::UxTextController& nameText() const { return *m_name; }
    [[nodiscard]] ux::UxDropdown* backgroundDropdown() const { return m_background; }
    [[nodiscard]] ux::UxToolbarColorButton* customColorButton() const { return m_custom; }
    [[nodiscard]] const QStringList& reportLines() const { return m_reportLines; }
    [[nodiscard]] const model::Presentation& previewDeck() const { return m_previewDeck; }
    [[nodiscard]] QWidget* rightColumn() const { return m_rightBox; }
    // The slide preview at the column's top.
    [[nodiscard]] QWidget* preview() const { return m_preview; }
    [[nodiscard]] ox::OxIcon* warningIcon() const { return m_warning; }
    [[nodiscard]] ox::KitText* report() const { return m_report; }

private:
    void rebuild();

    model::Presentation m_presentation;
    QString m_masterId;
    ux::UxToastService* m_toasts;
    core::ThemeEdit m_edit;
    ux::UxTextController* m_name;
    std::shared_ptr<render::SlideRenderer> m_renderer;
    std::vector<std::pair<model::ThemeSlot, ux::UxToolbarColorButton*>> m_colors;
    FontPickerButton* m_heading = nullptr;
    FontPickerButton* m_body = nullptr;
    ux::UxDropdown* m_background = nullptr;
    ux::UxToolbarColorButton* m_custom = nullptr;
    QWidget* m_previewHolder = nullptr;
    QWidget* m_preview = nullptr;
    model::Presentation m_previewDeck;
    QString m_previewLayout;
    QWidget* m_rightBox = nullptr;
    int m_columnWidth = 300;
    ox::OxIcon* m_warning = nullptr;
    ox::KitText* m_report = nullptr;
    QStringList m_reportLines;
};

[[nodiscard]] model::Future<std::optional<core::ThemeEdit>> showThemeEditorDialog(QWidget* context,
                                                                                  const QString& masterId,
                                                                                  const model::Presentation& presentation,
                                                                                  ux::UxToastService* toasts);

} // namespace pellavo::desktop
