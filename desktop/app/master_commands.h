// The window's commands on the active tab's masters and template file: master
// view on or off, and saving the document as a template. The theme editor and
// the footer dialog join with the master and theme features.
#pragma once

#include "model/base/future.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class AppLocalizations;
class FileDialogs;
class WorkspaceView;

// The file name without a presentation extension; "Custom layout" for a
// document without a path.
[[nodiscard]] QString templateNameFor(const AppLocalizations& texts, const std::optional<QString>& path);

class MasterCommands : public QObject {
    Q_OBJECT
public:
    using Context = std::function<QWidget*()>;

    MasterCommands(WorkspaceView* view, FileDialogs* files, ux::UxToastService* toasts, Context context,
                   QObject* parent = nullptr);

    // False without an active tab, or when master view cannot open.
    bool toggleMasterView();
    // The written path, or none (nothing picked, no active document, a failure).
    model::Future<std::optional<QString>> saveAsTemplate(std::optional<QString> path = std::nullopt);

private:
    void toast(const QString& message, bool error);

    WorkspaceView* m_view;
    FileDialogs* m_files;
    ux::UxToastService* m_toasts;
    Context m_context;
};

} // namespace pellavo::desktop
