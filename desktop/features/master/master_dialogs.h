// The two small dialogs of the master view: header and footer (the current
// slide's settings, for it or for every slide) and a name (of a layout, of a
// saved theme). Both answer a value and change nothing themselves.
#pragma once

#include "core/master_edit/footer_ops.h"
#include "model/base/future.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ox {
class KitText;
}

namespace pellavo::ux {
class UxCheckbox;
template <class T>
class UxRadio;
} // namespace pellavo::ux

namespace pellavo::desktop {

struct FooterChoice {
    core::FooterSettings settings;
    bool toAll = false;
    bool operator==(const FooterChoice&) const = default;
};

// What a one-line name field keeps of an edit: each run of control characters and
// line or paragraph separators one space, at most 255 characters.
[[nodiscard]] ux::UxTextValue keepNameText(const ux::UxTextValue& before, const ux::UxTextValue& after);

class FooterContent : public QWidget {
    Q_OBJECT
public:
    // `withoutBoxes`: numbers of the slides that cannot show a footer, named in a note.
    FooterContent(const core::FooterSettings& initial, QWidget* parent, const QList<int>& withoutBoxes = {});
    ~FooterContent() override;

    // The settings as the dialog reads them when a button closes it.
    [[nodiscard]] core::FooterSettings settings() const;

    void setDate(bool on);
    void setFixed(bool fixed);
    void setNumber(bool on);
    void setFooter(bool on);
    void setSkipTitle(bool on);

    [[nodiscard]] ux::UxCheckbox* dateBox() const { return m_dateBox; }
    [[nodiscard]] ux::UxRadio<bool>* automaticRadio() const { return m_automatic; }
    [[nodiscard]] ux::UxRadio<bool>* fixedRadio() const { return m_fixedRadio; }
    [[nodiscard]] ux::UxTextField* dateField() const { return m_dateField; }
    [[nodiscard]] ux::UxCheckbox* numberBox() const { return m_numberBox; }
    [[nodiscard]] ux::UxTextController& dateText() const { return *m_dateText; }
    [[nodiscard]] ux::UxTextField* footerField() const { return m_footerField; }
    [[nodiscard]] ux::UxTextController& footerText() const { return *m_footerText; }
    [[nodiscard]] ox::KitText* withoutBoxesNote() const { return m_withoutBoxes; }

private:
    void rebuild();

    bool m_date;
    bool m_fixed;
    bool m_number;
    bool m_footer;
    bool m_skipTitle;
    ux::UxTextController* m_dateText;
    ux::UxTextController* m_footerText;
    ux::UxCheckbox* m_dateBox = nullptr;
    ux::UxRadio<bool>* m_automatic = nullptr;
    ux::UxRadio<bool>* m_fixedRadio = nullptr;
    ux::UxTextField* m_dateField = nullptr;
    ux::UxCheckbox* m_numberBox = nullptr;
    ux::UxCheckbox* m_footerBox = nullptr;
    ux::UxTextField* m_footerField = nullptr;
    ux::UxCheckbox* m_skipBox = nullptr;
    ox::KitText* m_withoutBoxes = nullptr;
};

class NameContent : public QWidget {
    Q_OBJECT
public:
    NameContent(const QString& label, const QString& initialText, QWidget* parent);

    [[nodiscard]] ux::UxTextController& text() const { return *m_text; }
    [[nodiscard]] ux::UxTextField* field() const { return m_field; }
    // The cleaned text, or none when nothing is left: the dialog then stays open.
    [[nodiscard]] std::optional<QString> done() const;

    // Called by Enter in the field.
    std::function<void()> onSubmit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ux::UxTextController* m_text;
    ux::UxTextField* m_field;
};

// None when dismissed.
[[nodiscard]] model::Future<std::optional<FooterChoice>> showFooterDialog(QWidget* context,
                                                                          const core::FooterSettings& settings,
                                                                          const QList<int>& withoutBoxes = {});
// The cleaned name, or none when dismissed.
[[nodiscard]] model::Future<std::optional<QString>> showNameDialog(QWidget* context, const QString& actionLabel,
                                                                   const QString& initialText, const QString& label,
                                                                   const QString& title,
                                                                   std::optional<QString> message = std::nullopt);

} // namespace pellavo::desktop
