// Every modal question, form and report is shown in one frame: UxDialog, a rounded
// surface with a title row (and close button), a scrolling body and a row of action
// buttons, shown as a modal route of the window's overlay (no dialog window, no
// nested event loop). What a dialog answers is the value its route is popped with;
// Escape, the close button and a tap on the scrim answer nothing.
//
// Enter runs the first default action, unless the focus is in a multi-line text
// (which takes the new line) or on a kit control that activates itself.
#pragma once

#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_color.h"
#include "ux_kit/buttons/ux_button.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

class DesktopOxLocalizations;
class UxIconButton;

enum class UxDialogSize { small, medium, large };
// 400, 560 and 880 logical pixels.
[[nodiscard]] int widthOf(UxDialogSize size);

struct UxDialogAction {
    QString label{};
    // None shows the button disabled (and Enter does nothing for it).
    std::function<void()> onPressed{};
    UxButtonKind kind = UxButtonKind::secondary;
    bool isDefault = false;
};

// The scrim of every kit dialog: halfway between surface and foreground, at 30 %.
[[nodiscard]] ox::OxColor uxBarrierColor(const ox::OxThemePalette& palette);

// The desktop kit's messages at a widget: those of the window's localizations, or
// English when it carries none.
[[nodiscard]] std::shared_ptr<const DesktopOxLocalizations> desktopOxLocalizationsOf(const QWidget* context);

class UxDialog : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title{};
        std::optional<QString> message{};
        // Owned by the dialog once given.
        QWidget* content = nullptr;
        std::vector<UxDialogAction> actions{};
        UxDialogSize size = UxDialogSize::small;
        bool showCloseButton = true;
    };

    // Width and height bounds in a window of `window` size: the width class at most;
    // at least that too unless the window leaves no more than it plus 48; at most
    // the window height less 48.
    struct Bounds {
        int minWidth = 0;
        int maxWidth = 0;
        int maxHeight = 0;
        bool operator==(const Bounds&) const = default;
    };
    [[nodiscard]] static Bounds boundsIn(UxDialogSize size, QSize window);

    explicit UxDialog(Props props, QWidget* parent = nullptr);
    ~UxDialog() override;

    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] UxIconButton* closeButton() const { return m_close; }
    [[nodiscard]] const std::vector<UxButton*>& actionButtons() const { return m_buttons; }
    [[nodiscard]] QScrollArea* body() const { return m_body; }
    // The dialog's rectangle in a route of `area`, centred with 24 pixels of inset.
    [[nodiscard]] QRect placeIn(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();
    // Pops the route the dialog is shown in, without a value, as Escape does.
    void dismiss();

    Props m_props;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    UxIconButton* m_close = nullptr;
    QScrollArea* m_body = nullptr;
    std::vector<UxButton*> m_buttons;
};

// Shows a dialog modally over the context's window. The answer is the value its
// route is popped with (an action's callback pops it, usually through
// uxPopRoute); none after Escape, the close button or, when dismissible, the scrim.
model::Future<ox::RouteResult> showUxDialog(QWidget* context, const QString& title,
                                            std::vector<UxDialogAction> actions,
                                            std::optional<QString> message = std::nullopt,
                                            QWidget* content = nullptr, UxDialogSize size = UxDialogSize::small,
                                            bool barrierDismissible = true);

// Pops the topmost route of the context's window with `result`.
void uxPopRoute(QWidget* context, ox::RouteResult result);

// The kit's Cancel (in the context's language): closes the dialog showing
// `content` with no answer, nothing once it is gone.
[[nodiscard]] UxDialogAction uxCancelAction(const QWidget* context, QWidget* content);

// A yes/no question: cancel (the kit's "cancel" text) answers false, the confirming
// action (the default) true; closing it any other way answers false.
class UxConfirmDialog {
public:
    [[nodiscard]] static model::Future<bool> show(QWidget* context, const QString& title, const QString& message,
                                                  const QString& confirmLabel);
};

// The question asked before unsaved settings are thrown away: discard (secondary)
// answers true, keep (the default, so Enter keeps) false; closing it false.
class UxDiscardChangesDialog {
public:
    [[nodiscard]] static model::Future<bool> show(QWidget* context);
};

} // namespace pellavo::ux
