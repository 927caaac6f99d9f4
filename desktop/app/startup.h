// Where every run of the editor begins: the single-instance lock and the
// hand-over of a second launch's files, the services, fonts, appearance and
// window in their fixed order, then the root view, the workspace's start and
// the files to open from the command line and from later launches.
#pragma once

#include "desktop/shared/desktop_adapters.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QApplication;

namespace pellavo::core {
class WorkspaceBloc;
}

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::engine {
class PresentationWindowsPort;
}

namespace pellavo::desktop {

enum class AppLanguages;

// Every argument that does not begin with "-", in order.
[[nodiscard]] QStringList filesOfArguments(const QStringList& arguments);
// At least two arguments, the first "--pellavo-publico".
[[nodiscard]] bool isAudienceLaunch(const QStringList& arguments);
// The platform's locale name ("de_DE.UTF-8") from LC_ALL, LC_MESSAGES or LANG.
[[nodiscard]] QString platformLocaleName();
// The interface language the system's locales give (English when none fits).
[[nodiscard]] AppLanguages systemLanguage();

// The screen a second launch shows when the running editor did not answer: a
// title, a hint and a Close button that ends the process with status 0.
class AlreadyRunningApp : public QWidget {
    Q_OBJECT
public:
    explicit AlreadyRunningApp(AppLanguages language, QWidget* parent = nullptr);
};

class DesktopDocuments;

// What a measuring run sees: told once the root view is shown, the workspace
// started and the command line's files requested.
struct EditorProbe {
    std::function<void(QWidget* window, DesktopDocuments* documents, core::WorkspaceBloc* bloc)> started;
    // The presentation-windows port the shows use in place of the runner's channel
    // (simulated displays); none: the channel itself.
    std::function<engine::PresentationWindowsPort*(engine::PresentationWindowsPort& channel)> presentationPort;
    // The network guard's count of refused connections, where the program installs it.
    std::function<int()> networkAttempts;
};

// The names the system file panels give their files, in the language of
// `window`: presentations, pictures, video and audio, PDF files and pictures
// written by an export.
[[nodiscard]] NativeFileDialogs::Texts fileDialogTexts(QWidget* window);

// Runs the editor with the arguments (without the program name) and answers
// the process's exit status once its event loop ends; 0 at once when a second
// launch handed its files over. `runner` is where the runner answers the
// library's channel calls; without one (benches, tests) the files channel
// answers as the Linux runner does and no files come from the system.
int runEditor(QApplication& app, const QStringList& arguments, const EditorProbe& probe = {},
              ox::BinaryMessenger* runner = nullptr);

} // namespace pellavo::desktop
