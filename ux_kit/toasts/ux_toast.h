// Transient messages of a window: one card per message (UxToast) and the service
// that keeps the newest three of them in one overlay entry of the window
// (UxToastService). Toasts never become windows of their own; they follow their
// window's size and the insets the application keeps clear. Timers run on the kit
// clock. Interface thread only.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::ox {
class KitText;
class OverlayHost;
class OxIcon;
}

namespace pellavo::ux {

class UxButton;
class UxIconButton;

enum class UxToastKind { info, success, error };

// One card: kind icon, message (at most six lines, never an ellipsis), an Undo
// button when onUndo is given, and a close button. It dismisses itself after
// `duration`; the pointer resting on it stops the countdown, and leaving starts
// the full duration again. While hidden (its window covered, as by a show) the
// countdown pauses, and it goes on with the time left once the card shows again.
class UxToast : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString message{};
        UxToastKind kind = UxToastKind::info;
        // Zero or less never dismisses by itself.
        std::chrono::milliseconds duration{5000};
        std::function<void()> onDismiss{};
        std::function<void()> onUndo{};
        std::optional<QString> undoLabel{};
    };

    static constexpr int kWidth = 360;
    static constexpr int kMaxLines = 6;

    explicit UxToast(Props props, QWidget* parent = nullptr);
    ~UxToast() override;

    [[nodiscard]] const Props& toastProps() const { return m_props; }
    [[nodiscard]] bool isCounting() const { return m_timer != 0; }
    [[nodiscard]] ox::OxIcon* iconWidget() const { return m_icon; }
    [[nodiscard]] ox::KitText* messageWidget() const { return m_message; }
    // Null without onUndo.
    [[nodiscard]] UxButton* undoButton() const { return m_undo; }
    [[nodiscard]] UxIconButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void start(std::optional<int64_t> ms = std::nullopt);
    void stop();
    void dismiss();
    void applyLook();

    Props m_props;
    ox::OxIcon* m_icon = nullptr;
    ox::KitText* m_message = nullptr;
    UxButton* m_undo = nullptr;
    UxIconButton* m_close = nullptr;
    int m_timer = 0;
    int64_t m_due = 0;
    // The countdown left when the card was hidden while counting.
    std::optional<int64_t> m_paused;
    bool m_started = false;
};

// The queued message the service shows.
struct UxToastData {
    int id = 0;
    QString message;
    UxToastKind kind = UxToastKind::info;
    std::chrono::milliseconds duration{5000};
    std::function<void()> onUndo;
    std::optional<QString> undoLabel;
};

class UxToastHost;

class UxToastService : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds duration{5000};
        std::function<void()> onUndo{};
        std::optional<QString> undoLabel{};
    };

    static constexpr int kMaxToasts = 3;
    static constexpr int kEdgeGap = 16;
    static constexpr int kSpacing = 8;

    UxToastService();
    ~UxToastService() override;

    // Queues a toast in the window of `context` and shows it at once.
    void show(QWidget* context, UxToastKind kind, const QString& message, Options options);
    void show(QWidget* context, UxToastKind kind, const QString& message) { show(context, kind, message, Options{}); }

    // Oldest first.
    [[nodiscard]] const std::vector<UxToastData>& toasts() const { return m_toasts; }
    [[nodiscard]] QMargins insets() const { return m_insets; }
    // Extra room kept from the overlay's right and bottom edges; the toasts move at once.
    void setInsets(QMargins insets);
    // While withheld (something covers the whole window, as a running show does),
    // toasts keep their places in the queue but none shows; a card first shown
    // afterwards starts its countdown then.
    void setWithheld(bool withheld);
    [[nodiscard]] bool withheld() const { return m_withheld; }
    // The overlay entry showing the toasts, or null while none is queued.
    [[nodiscard]] QWidget* entry() const;
    // The card showing toast `id`, or null.
    [[nodiscard]] UxToast* toastView(int id) const;

signals:
    void toastsChanged();

private:
    friend class UxToastHost;
    void dismiss(int id);
    void dropEntry();

    std::vector<UxToastData> m_toasts;
    QMargins m_insets;
    int m_nextId = 0;
    bool m_withheld = false;
    QPointer<UxToastHost> m_entry;
    QPointer<ox::OverlayHost> m_overlay;
};

} // namespace pellavo::ux
