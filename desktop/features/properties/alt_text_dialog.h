// The dialog that edits one object's alternative text and its decorative flag.
#pragma once

#include "model/base/future.h"

#include <QString>
#include <QWidget>

namespace pellavo::core {
class ObjectFormatter;
}

namespace pellavo::ux {
class UxCheckbox;
class UxTextController;
class UxTextField;
struct UxTextValue;
} // namespace pellavo::ux

namespace pellavo::desktop {

// Typing or pasting stops at the alt text's limit; what fits is kept.
[[nodiscard]] ux::UxTextValue limitAltText(const ux::UxTextValue& before, const ux::UxTextValue& after);

// The description field over the decorative box; a ticked box disables the field
// and keeps its text.
class AltTextForm : public QWidget {
    Q_OBJECT
public:
    AltTextForm(const QString& text, bool decorative, QWidget* parent = nullptr);

    // What applying stores: no text for a decorative object.
    [[nodiscard]] QString textToStore() const;
    [[nodiscard]] bool decorative() const { return m_decorative; }
    [[nodiscard]] ux::UxTextField* field() const { return m_field; }
    [[nodiscard]] ux::UxCheckbox* decorativeBox() const { return m_box; }

private:
    void setDecorative(bool decorative);

    ux::UxTextController* m_controller;
    ux::UxTextField* m_field;
    ux::UxCheckbox* m_box;
    bool m_decorative;
};

// Completes with true when the alternative text was changed; false when cancelled,
// unchanged or the object is gone. The formatter outlives the modal dialog.
model::Future<bool> showAltTextDialog(QWidget* context, core::ObjectFormatter& formatter, const QString& objectId);

} // namespace pellavo::desktop
