// Every command of the master feature on the active tab: master view on or off,
// footers, the current master's theme, the layouts of a master and their
// placeholders, the user's saved themes and saving the deck as a template. Each
// edit is one named change of the active document, so one undo step. A command
// that finds no active tab, no master view, no window or nothing to change returns
// false or none and shows nothing; file failures end in one error toast.
#pragma once

#include "core/master_edit/footer_ops.h"
#include "core/master_edit/theme_edit.h"
#include "core/master_edit/user_themes.h"
#include "engine/editor/notifier.h"
#include "model/base/future.h"
#include "model/objects/placeholder.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace pellavo::core {
class DocumentSession;
class MasterViewController;
} // namespace pellavo::core

namespace pellavo::model {
class Presentation;
class RandomIdSource;
} // namespace pellavo::model

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class AppLocalizations;
class FileDialogs;
class DocumentTab;

// The file name without a presentation extension; "Custom layout" for a
// document without a path.
[[nodiscard]] QString templateNameFor(const AppLocalizations& texts, const std::optional<QString>& path);

// The title and message of the question before a layout in use is deleted; none
// for a layout no slide uses.
[[nodiscard]] std::optional<std::pair<QString, QString>> deleteLayoutQuestion(const AppLocalizations& texts,
                                                                              const model::Presentation& deck,
                                                                              const QString& layoutId);

// The answer when a theme name is taken.
enum class SameName : uint8_t { replace, keepBoth };

class MasterActions : public QObject {
    Q_OBJECT
public:
    using Context = std::function<QWidget*()>;
    // The tab the actions work on: the workspace's active one, or none.
    using ActiveTab = std::function<DocumentTab*()>;
    // Asks what to do with a taken name; none when dismissed.
    using AskSameName = std::function<model::Future<std::optional<SameName>>(const QString& name, const QString& alternative)>;

    MasterActions(ActiveTab activeTab, FileDialogs* files, ux::UxToastService* toasts, Context context,
                  QString themesFolder = {}, QObject* parent = nullptr);
    ~MasterActions() override;

    // False without an active tab, or when master view cannot open.
    bool toggleMasterView();
    bool applyFooter(const core::FooterSettings& settings, bool toAll);
    model::Future<bool> headerFooter();
    bool editTheme(const core::ThemeEdit& edit);
    model::Future<bool> openThemeEditor();
    // The layout defaults to the master view's page.
    bool toggleMasterObjects(std::optional<QString> layoutId = std::nullopt);
    [[nodiscard]] std::vector<model::PlaceholderRole> placeholderRoles() const;
    std::optional<QString> insertPlaceholder(model::PlaceholderRole role);
    std::optional<QString> newLayout();
    std::optional<QString> duplicateLayout(std::optional<QString> layoutId = std::nullopt);
    // Without a name the name dialog asks.
    model::Future<bool> renameLayout(std::optional<QString> layoutId = std::nullopt,
                                     std::optional<QString> name = std::nullopt);
    model::Future<bool> deleteLayout(std::optional<QString> layoutId = std::nullopt, bool confirmed = false);

    [[nodiscard]] engine::Notifier<std::vector<core::UserTheme>>& userThemes() { return m_userThemes; }
    [[nodiscard]] const QString& themesFolder() const { return m_themesFolder; }
    model::Future<std::vector<core::UserTheme>> refreshUserThemes();
    // A given name never asks and overwrites a theme of that name.
    model::Future<std::optional<core::UserTheme>> saveAsTheme(std::optional<QString> name = std::nullopt);
    model::Future<std::optional<core::UserTheme>> importTheme(std::optional<QString> path = std::nullopt);
    model::Future<std::optional<QString>> exportUserTheme(const core::UserTheme& theme);
    model::Future<bool> applyUserTheme(const core::UserTheme& theme);
    model::Future<bool> deleteUserTheme(const core::UserTheme& theme, bool confirmed = false);
    // The written path, or none (nothing picked, no active document, a failure).
    model::Future<std::optional<QString>> saveAsTemplate(std::optional<QString> path = std::nullopt);

    // The master the theme commands act on: of the page being edited, else of the
    // current slide, else the first.
    [[nodiscard]] std::optional<QString> currentMasterId() const;
    [[nodiscard]] core::MasterViewController* masterView() const;

    // The question of a taken theme name; the kit dialog unless replaced.
    AskSameName askSameName;

private:
    [[nodiscard]] DocumentTab* activeTab() const;
    [[nodiscard]] std::shared_ptr<core::DocumentSession> activeSession() const;
    [[nodiscard]] QWidget* mountedContext() const;
    [[nodiscard]] std::optional<QString> currentPage() const;
    [[nodiscard]] std::optional<QString> layoutFor(const std::optional<QString>& layoutId) const;
    bool apply(const std::shared_ptr<core::DocumentSession>& session, const std::optional<model::Change>& change);
    void toast(const QString& message, bool error, bool success = false);
    model::Future<std::optional<SameName>> askSameNameDialog(const QString& name, const QString& alternative);
    model::Future<std::optional<core::UserTheme>> saveThemeUnder(std::shared_ptr<core::DocumentSession> session,
                                                                 QString masterId, QString name,
                                                                 std::optional<QString> id);
    // A theme written to the folder: once the list holds it, its toast and the
    // theme; a refused write toasts why (the limit, else `failed`) and answers none.
    using ThemeText = std::function<QString(const AppLocalizations&, const core::UserTheme&)>;
    model::Future<std::optional<core::UserTheme>> afterThemeWrite(model::Future<core::UserTheme> written,
                                                                  std::function<QString(const AppLocalizations&)> failed,
                                                                  ThemeText succeeded);

    ActiveTab m_activeTab;
    FileDialogs* m_files;
    ux::UxToastService* m_toasts;
    Context m_context;
    QString m_themesFolder;
    engine::Notifier<std::vector<core::UserTheme>> m_userThemes{{}};
    std::unique_ptr<model::RandomIdSource> m_ids;
    model::WorkerPool m_workers{QStringLiteral("pellavo.template")}; // last: the theme files' workers are joined first
};

} // namespace pellavo::desktop
