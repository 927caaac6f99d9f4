// The runner's side of "pellavo/presentation_windows": the connected displays and
// their changes, the main window (the presenter's) moved onto a display and back,
// two memory readings, and the audience window. The audience window is a second
// process of this program, started with the library's two audience arguments; the
// two processes speak over the audience wire (a local socket only their owner may
// reach), whose window orders ("moveAudience", "closeAudience") the child's runner
// handles itself and whose other messages pass between the engines unchanged.
// Every call is answered at once, on the interface thread.
#pragma once

#include "engine/stage/audience_wire.h"
#include "ox_kit/channel/method_channel.h"

#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::runner {

// The environment variable that names the wire's socket to the audience process.
inline constexpr char kAudienceSocketVariable[] = "PELLAVO_PUBLICO_SOCKET";

// The display id of the screen at its place in the application's screen list.
[[nodiscard]] QString displayIdOf(const QScreen& screen);
// The first screen whose display id is `id`; none for none.
[[nodiscard]] QScreen* screenOfDisplay(const std::optional<QString>& id);
// {"displays": [{"id", "name", "x", "y", "w", "h", "scale", "hz", "primary"}],
// "separateSpaces": false, "app" when the window is on a screen}; "y" counts
// down from the primary screen's top.
[[nodiscard]] QVariantMap displaySetupMap(const QWidget* mainWindow);
// The audience window's frame: the display's whole screen when it is one; a display
// no screen has (a simulated one) with exactly four bounds stands at those bounds;
// else the base screen's size (or the last two of exactly four bounds) at the base
// screen's top-left; the base screen is the main window's, else the primary.
[[nodiscard]] QRect audienceFrame(const std::optional<QString>& display, const QVariant& bounds,
                                  const QWidget* mainWindow);
// Puts a top-level window on `screen` at `frame`. Separate X screens all start at
// 0,0 and a window cannot cross from one to another: it is made anew on the
// other, shown again when it was shown, and given the keyboard back when `focus`.
void placeOnScreen(QWidget& window, QScreen* screen, const QRect& frame, bool focus);
// The memory this process alone holds that the kernel cannot take back by reading
// it again from a file: its private dirty pages and its swap (/proc/self/smaps_rollup),
// in bytes; -1 when unreadable. Clean file pages are left out: the kernel drops
// them under memory pressure, so with them the figure fell while the process grew.
[[nodiscard]] int64_t footprintBytes();
// The heap's bytes in use (mallinfo2).
[[nodiscard]] int64_t heapBytesInUse();

class PresentationWindowsChannel {
public:
    // `toLibrary`: where the runner's calls reach the library (the kit's shared one
    // by default). `program`: the audience's executable (this one by default).
    explicit PresentationWindowsChannel(ox::BinaryMessenger* toLibrary = nullptr, QString program = {});
    ~PresentationWindowsChannel();
    PresentationWindowsChannel(const PresentationWindowsChannel&) = delete;
    PresentationWindowsChannel& operator=(const PresentationWindowsChannel&) = delete;

    void setMainWindow(QWidget* window) { m_mainWindow = window; }
    // Serves the channel on `runnerSide` and watches the screens until destroyed.
    void attach(ox::BinaryMessenger& runnerSide);
    // The answer of one call: a success, an error envelope, or empty (not implemented).
    [[nodiscard]] QByteArray answer(const QByteArray& call);

    // The screens changed: a window whose display went is hidden, the library told.
    void screensChanged();

    [[nodiscard]] bool audienceOpen() const { return m_audience != nullptr; }
    [[nodiscard]] std::optional<QString> audienceDisplay() const { return m_audienceDisplay; }
    // The running audience process, for tests and benches; null when none.
    [[nodiscard]] QProcess* audienceProcess() const;

private:
    struct Audience;

    QVariant call(const ox::MethodCall& call);
    bool placePresenter(const QVariant& display, const QVariant& bounds = {});
    void restorePresenter();
    bool openAudience(const QVariantMap& args);
    bool moveAudience(const QVariantMap& args);
    bool sendToAudience(const QVariant& message);
    void closeAudience();
    // The audience went without being asked: its process ended or the wire broke.
    void audienceGone(Audience* which);
    void fromAudience(Audience* which, const nlohmann::ordered_json& message);
    void toLibrary(const QString& method, const QVariant& arguments);

    ox::MethodChannel m_library;
    QString m_program;
    QPointer<QWidget> m_mainWindow;
    ox::BinaryMessenger* m_attached = nullptr;
    std::vector<QMetaObject::Connection> m_screenWatch;
    std::optional<QRect> m_savedPresenterFrame;
    QPointer<QScreen> m_savedPresenterScreen; // where the window was before the show placed it
    std::unique_ptr<Audience> m_audience;
    std::list<std::unique_ptr<Audience>> m_closing; // asked to close, their process not yet ended
    std::optional<QString> m_audienceDisplay;
    bool m_closingAudience = false;
    int m_launches = 0;
};

} // namespace pellavo::runner
