// The runner's side of the program: what a native host does around the
// library in this one process. It keeps the files the system asked to open
// before the library was ready, answers the library's calls on "pellavo/files"
// (no bookmarks on Linux: "bookmark" and "resolve" are refused).
//
// The two directions of a channel are two messengers: the library calls into
// `runnerSide()`, the runner calls the library on the kit's shared messenger.
#pragma once

#include "ox_kit/channel/method_channel.h"
#include "desktop/shared/desktop_adapters.h"
#include "runner/host/export_host.h"
#include "runner/host/presentation_host.h"
#include "runner/host/presentation_windows_host.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::runner {

// The delegate's process-wide state: files opened before the library took them.
class AppDelegate {
public:
    // `toLibrary`: where the runner's calls reach the library (the kit's shared one by default).
    explicit AppDelegate(ox::BinaryMessenger* toLibrary = nullptr);

    // The system's open request: file URLs only, in order; held until the
    // library's first "takeOpened", sent as one "opened" call afterwards.
    void openUrls(const QList<QUrl>& urls);
    // "takeOpened": from now on paths go straight to the library.
    [[nodiscard]] QStringList takeOpened();

    [[nodiscard]] const QStringList& pendingOpen() const { return m_pending; }
    [[nodiscard]] bool libraryReady() const { return m_ready; }

private:
    ox::MethodChannel m_files;
    QStringList m_pending;
    bool m_ready = false;
};

// Answers "pellavo/files" at once, so the library may wait for the answer
// without an event loop.
class FilesChannelHost {
public:
    explicit FilesChannelHost(AppDelegate& delegate) : m_delegate(delegate) {}

    // Serves the channel on `runnerSide` until the host is destroyed.
    void attach(ox::BinaryMessenger& runnerSide);
    ~FilesChannelHost();

    // The answer of one call: a success, an error envelope, or empty (not implemented).
    [[nodiscard]] QByteArray answer(const QByteArray& call);

private:
    AppDelegate& m_delegate;
    ox::BinaryMessenger* m_attached = nullptr;
};

class RunnerHost {
public:
    RunnerHost();
    ~RunnerHost();

    [[nodiscard]] ox::BinaryMessenger& runnerSide() { return m_runnerSide; }
    [[nodiscard]] AppDelegate& delegate() { return m_delegate; }
    [[nodiscard]] PresentationWindowsChannel& presentationWindows() { return m_windows; }
    // The presenter's window, once the library has shown it.
    void setMainWindow(QWidget* window);

private:
    ox::BinaryMessenger m_runnerSide;
    AppDelegate m_delegate;
    FilesChannelHost m_files;
    desktop::SystemLinkLauncher m_links;
    ExportChannel m_export{&m_links};
    PresentationChannel m_presentation;
    PresentationWindowsChannel m_windows;
};

} // namespace pellavo::runner
