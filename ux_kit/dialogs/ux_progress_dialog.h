// Long operations run behind a modal progress dialog: a status line, a progress
// bar with its percentage and one cancel button. The user cannot close it, only ask
// the operation to cancel; the operation drives it through the controller that
// showUxProgressDialog hands back at once, and closes it when its work ends.
//
// Beside it the about dialog: the application's icon, name, description, version,
// legal line and a row of links, closed by one button.
#pragma once

#include "model/base/future.h"
#include "ox_kit/icons/ox_icons.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_change_notifier.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::ox {
class KitText;
class OverlayRoute;
class OxProgressBar;
}

namespace pellavo::ux {

class UxProgressController : public UxChangeNotifier {
public:
    [[nodiscard]] const std::optional<double>& progress() const { return m_progress; }
    [[nodiscard]] const std::optional<QString>& message() const { return m_message; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }
    [[nodiscard]] bool showing() const { return m_showing; }
    [[nodiscard]] ox::OverlayRoute* route() const { return m_route; }

    // Not clamped here: the dialog clamps when it draws. No message keeps the line.
    void update(std::optional<double> progress, std::optional<QString> message = std::nullopt);
    void cancel();
    // Takes the dialog away, from under any route above it; later calls do nothing.
    void close();

private:
    friend std::shared_ptr<UxProgressController> showUxProgressDialog(QWidget*, std::function<void()>, const QString&,
                                                                      std::optional<QString>, std::optional<QString>);
    std::optional<double> m_progress;
    std::optional<QString> m_message;
    bool m_cancelled = false;
    QPointer<ox::OverlayRoute> m_route;
    bool m_showing = false;
};

class UxProgressDialog : public UxDialog {
    Q_OBJECT
public:
    UxProgressDialog(std::shared_ptr<UxProgressController> controller, QString title, std::function<void()> onCancel,
                     std::optional<QString> cancelLabel, QWidget* parent = nullptr);
    ~UxProgressDialog() override;

    // The percentage of a progress value in the context's locale.
    [[nodiscard]] static QString percentLabel(const QWidget* context, double value);

    [[nodiscard]] ox::OxProgressBar* bar() const { return m_bar; }
    [[nodiscard]] ox::KitText* messageLine() const { return m_messageText; }
    [[nodiscard]] ox::KitText* percentage() const { return m_percent; }
    [[nodiscard]] UxButton* cancelButton() const { return actionButtons().front(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancelStep();
    void sync();

    std::shared_ptr<UxProgressController> m_controller;
    std::function<void()> m_onCancel;
    std::optional<QString> m_cancelLabel;
    UxChangeNotifier::ListenerId m_listener = 0;
    ox::KitText* m_messageText = nullptr;
    QWidget* m_gap = nullptr;
    ox::OxProgressBar* m_bar = nullptr;
    ox::KitText* m_percent = nullptr;
};

// Shows the dialog over the context's window and answers its controller at once.
std::shared_ptr<UxProgressController> showUxProgressDialog(QWidget* context, std::function<void()> onCancel,
                                                           const QString& title,
                                                           std::optional<QString> cancelLabel = std::nullopt,
                                                           std::optional<QString> message = std::nullopt);

struct UxAboutLink {
    QString label;
    std::function<void()> onPressed;
    ox::OxIcons icon{};
};

class UxAboutDialog : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget* icon = nullptr;  // owned by the dialog once given
        QString applicationName;
        QString version;
        QString description;
        QString legalese;
        std::vector<UxAboutLink> links;
    };
    explicit UxAboutDialog(Props props, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* linkRow() const { return m_links; }
    [[nodiscard]] UxButton* closeButton() const { return m_close; }
    [[nodiscard]] QRect placeIn(const QRect& area) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dismiss();
    Props m_props;
    QWidget* m_links = nullptr;
    UxButton* m_close = nullptr;
};

// The about dialog of "Pellavo"; completes once it has closed.
model::Future<void> showUxAboutDialog(QWidget* context, const QString& legalese, QWidget* icon,
                                      std::vector<UxAboutLink> links, const QString& description,
                                      const QString& version);

} // namespace pellavo::ux
