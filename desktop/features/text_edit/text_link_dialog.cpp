/*
 * Lets the user type, change or remove the address of a text link and hands the outcome to the
 * caller's apply callback. The apply button and the field's submit share one handler: it has the
 * form check the address, and only a link that passes is written and closes the dialog, while a
 * rejected one leaves it open with an error on the field. A shared flag, set by applying and
 * removing, becomes the result of the returned future.
 */
#include "desktop/features/text_edit/text_link_dialog.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/safe_links.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pellavo::desktop {

TextLinkForm::TextLinkForm(const LinkDialogRequest& request, QWidget* parent)
    : QWidget(parent), m_address(new ux::UxTextController(QString(), this))
{
    setObjectName(QStringLiteral("text-link-form"));
    const auto t = appTextsOf(parent);
    // A link of another kind leaves the address empty. The text is set before the field exists, so
    // it does not run onChanged.
    if (request.link)
        if (const auto* url = request.link->find<model::UrlLink>())
            m_address->setText(url->url);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Line breaks become spaces, so a selection of two lines reads as one text. A selection of
    // nothing but white space gets no row.
    QString shown = request.text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!shown.trimmed().isEmpty()) {
        auto* text = new QLabel(shown, this);
        text->setObjectName(QStringLiteral("text-link-text"));
        text->setWordWrap(true);
        // Limits a long selection to the height of two lines, so that it cannot stretch the
        // dialog.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);
        layout->addWidget(new ux::UxFormRow({.label = t->linkText(), .labelWidth = 100}, text, this));
    }
    // m_submit is tested at the time of submitting because showTextLinkDialog sets it only after
    // this constructor has returned. Any edit clears the error of the last check.
    m_field = new ux::UxTextField({.controller = m_address,
                                   .semanticLabel = t->address(),
                                   .hint = t->linkAddressHint(),
                                   .onChanged = [this](const QString&) { setError(false); },
                                   .onSubmitted =
                                       [this](const QString&) {
                                           if (m_submit)
                                               m_submit();
                                       },
                                   .autofocus = true,
                                   .keyboardType = Qt::ImhUrlCharactersOnly,
                                   .maxLines = 1},
                                  this);
    m_field->setObjectName(QStringLiteral("text-link-address"));
    layout->addWidget(new ux::UxFormRow({.label = t->address(), .labelWidth = 100}, m_field, this));
}

// Returns early when nothing changes, so ordinary typing does not set the field's props again on
// each edit. The props are copied and put back with one member changed, which keeps the callbacks
// and labels.
void TextLinkForm::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    auto props = m_field->props();
    props.errorText = error ? std::optional(appTextsOf(this)->linkAddressRejected()) : std::nullopt;
    m_field->setProps(props);
}

std::optional<model::UrlLink> TextLinkForm::check()
{
    const auto link = SafeLinks::parseWebLink(m_address->text());
    setError(!link);
    return link;
}

model::Future<bool> showTextLinkDialog(QWidget* context, const LinkDialogRequest& request)
{
    const auto t = appTextsOf(context);
    auto* form = new TextLinkForm(request, context);
    QPointer<TextLinkForm> shown = form;
    auto written = std::make_shared<bool>(false);
    // Copied because the request is only a reference and need not exist any more when a button is
    // pressed.
    const auto apply = request.apply;
    const auto onApply = [shown, written, apply] {
        if (!shown)
            return;
        const auto link = shown->check();
        if (!link)
            return; // the error shows; nothing is written
        if (apply)
            apply(model::LinkAction(*link));
        *written = true;
        ux::uxPopRoute(shown, std::nullopt);
    };
    form->m_submit = onApply;
    std::vector<ux::UxDialogAction> actions;
    // Removal is offered only if there is a link, even one of a kind the field cannot show. It
    // skips the check, so a faulty address in the field does not stop it.
    if (request.link)
        actions.push_back({t->removeLink(),
                           [shown, written, apply] {
                               if (!shown)
                                   return;
                               if (apply)
                                   apply(std::nullopt);
                               *written = true;
                               ux::uxPopRoute(shown, std::nullopt);
                           },
                           ux::UxButtonKind::secondary, false});
    actions.push_back(ux::uxCancelAction(context, shown));
    actions.push_back({t->linkApply(), onApply, ux::UxButtonKind::primary, true});
    // Applying and removing both pop the route without a value, so the flag alone tells them from
    // a cancel.
    return ux::showUxDialog(context, t->link(), std::move(actions), std::nullopt, form, ux::UxDialogSize::large)
        .then(context, [written](const ox::RouteResult&) { return *written; });
}

} // namespace pellavo::desktop
