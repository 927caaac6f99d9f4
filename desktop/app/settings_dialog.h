// The settings window: appearance, files and more (release notes, credits,
// contact, an issue report). Each section that edits values is a form over a
// copy of the stored values; "Update" stores the shown section's copy, and
// leaving a section or the window with unsaved edits asks first. At most one
// settings window is open.
#pragma once

#include "desktop/app/desktop_documents.h"
#include "desktop/app/desktop_seeds.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo::ux {
class UxSettingsLayout;
class UxToastService;
template <class T>
class UxSettingsFormController;
class UxSettingsFormControllerBase;
} // namespace pellavo::ux

namespace pellavo::desktop {

class DocumentSettings;
class PresentationSettings;
struct PresentationSettingsValues;

// In this order. The slideshow section (`presentation`) is listed when the window
// is given the presentation settings.
enum class SettingsSectionId { appearance, files, presentation, more };
[[nodiscard]] QString toString(SettingsSectionId id); // "SettingsSectionId.files"

struct MoreSectionActions {
    std::function<void()> releaseNotes;
    std::function<void()> credits;
    std::function<void()> contact;
    std::function<void()> report;
};

// The "More" section's rows, each running its action.
class MoreSection : public QWidget {
    Q_OBJECT
public:
    explicit MoreSection(MoreSectionActions actions, QWidget* parent = nullptr);
};

class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppearanceSettings* appearance = nullptr;
        DocumentSettings* documents = nullptr;
        ux::UxToastService* toasts = nullptr;
        std::function<QWidget*()> more;
        PresentationSettings* presentation = nullptr; // none: no slideshow section
    };

    SettingsDialog(Services services, SettingsSectionId initial, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Opens the window over `context` unless one is open; answers whether it did.
    static bool show(QWidget* context, Services services, SettingsSectionId initial = SettingsSectionId::appearance);
    [[nodiscard]] static int openCount();
    // The most recent open window, or null.
    [[nodiscard]] static SettingsDialog* current();

    [[nodiscard]] SettingsSectionId selected() const { return m_selected; }
    [[nodiscard]] ux::UxSettingsFormController<DesktopSeeds>& appearanceForm() { return *m_appearance; }
    [[nodiscard]] ux::UxSettingsFormController<DocumentSettingsValues>& filesForm() { return *m_files; }
    // Null without the presentation settings.
    [[nodiscard]] ux::UxSettingsFormController<PresentationSettingsValues>* presentationForm()
    {
        return m_presentation.get();
    }
    [[nodiscard]] ux::UxSettingsLayout* layoutView() const { return m_layout; }

    // What a click on a section row, the close button and "Update" do.
    void select(SettingsSectionId id);
    void requestClose();
    void update();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<ux::UxSettingsFormControllerBase*> forms() const;
    // The form the selected section shows, if it has one.
    ux::UxSettingsFormControllerBase* selectedForm() const;
    [[nodiscard]] bool anyDirty() const;
    void scheduleRebuild();
    void rebuild();
    QWidget* content();
    QWidget* footer();

    Services m_services;
    SettingsSectionId m_selected;
    std::unique_ptr<ux::UxSettingsFormController<DesktopSeeds>> m_appearance;
    std::unique_ptr<ux::UxSettingsFormController<DocumentSettingsValues>> m_files;
    std::unique_ptr<ux::UxSettingsFormController<PresentationSettingsValues>> m_presentation;
    ux::UxSettingsLayout* m_layout = nullptr;
    bool m_rebuildQueued = false;
    bool m_closing = false;
};

} // namespace pellavo::desktop
