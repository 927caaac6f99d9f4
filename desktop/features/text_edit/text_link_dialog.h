// The dialog in which the web or mail link of a text selection is typed or removed.
// What is typed passes the safe-link check before anything is written.
#pragma once

#include "model/base/future.h"
#include "model/entity/link_action.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ux {
class UxTextController;
class UxTextField;
} // namespace pellavo::ux

namespace pellavo::desktop {

struct LinkDialogRequest {
    std::optional<model::LinkAction> link;
    QString text;
    // Writes the link to the selection; none removes it.
    std::function<void(const std::optional<model::LinkAction>&)> apply;
};

class TextLinkForm : public QWidget {
    Q_OBJECT
public:
    TextLinkForm(const LinkDialogRequest& request, QWidget* parent = nullptr);

    [[nodiscard]] ux::UxTextField* field() const { return m_field; }
    [[nodiscard]] bool error() const { return m_error; }
    // The checked link of the field's text, or none (and the error shows).
    std::optional<model::UrlLink> check();

private:
    void setError(bool error);

    ux::UxTextController* m_address;
    ux::UxTextField* m_field;
    bool m_error = false;
    std::function<void()> m_submit;
    friend model::Future<bool> showTextLinkDialog(QWidget*, const LinkDialogRequest&);
};

// Completes with true when a link was written or removed; false when cancelled.
model::Future<bool> showTextLinkDialog(QWidget* context, const LinkDialogRequest& request);

} // namespace pellavo::desktop
