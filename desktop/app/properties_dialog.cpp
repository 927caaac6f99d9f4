/*
 * Copies a deck's metadata into an editable form, shows that form in a dialog and writes an edited
 * copy back into the document state. The form keeps the metadata it was built from and lays the
 * current texts over it when asked. Confirming puts that result in a slot shared with the returned
 * future, which reads it once the dialog's route has ended. Showing the dialog does not touch the
 * document: writing is the separate step commitMetadata, which cleans and compares the texts
 * before it applies a change.
 */
#include "desktop/app/properties_dialog.h"

#include "core/documents/document_session.h"
#include "core/documents/field_text.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

constexpr double kLabelWidth = 140;

// Can be null when the deck holds no root under that id; both users test for it before they read
// the metadata.
model::Ref<model::DocumentRoot> rootOf(const model::Presentation& deck)
{
    return deck.find<model::DocumentRoot>(model::Presentation::rootId());
}

QString clean(const QString& text)
{
    return core::FieldText::clean(text).trimmed();
}

// Cleans the four texts in one place, so that commitMetadata compares what would be stored and not
// what was typed.
model::DocumentMetadata cleaned(const model::DocumentMetadata& metadata)
{
    return metadata.copyWith(clean(metadata.title), {.author = clean(metadata.author),
                                                     .keywords = clean(metadata.keywords),
                                                     .subject = clean(metadata.subject)});
}

// ODP is the fallback: a string other than the two tested, an empty one included, gets its label.
// The comparison is case-sensitive.
QString formatLabel(const AppLocalizations& t, const QString& format)
{
    if (format == QLatin1String("pptx"))
        return t.documentFormatPptx();
    if (format == QLatin1String("prova"))
        return t.documentFormatTest();
    return t.documentFormatOdp();
}

} // namespace

QString fileSizeText(std::optional<int64_t> bytes, const QLocale& locale)
{
    // Zero is a real size and passes this test: an empty file reads as "0 kB", not as a dash.
    if (!bytes || *bytes < 0)
        return QStringLiteral("—");
    if (*bytes > 1048575) {
        // Adding half a megabyte before the division rounds to the nearest one: 1572864 bytes (1.5
        // MB) become 2097152 / 1048576 = 2, while one byte less gives 1.
        const int64_t megabytes = (*bytes + 524288) / 1048576;
        return locale.toString(static_cast<qlonglong>(megabytes)) + QStringLiteral(" MB");
    }
    // Adding 1023 rounds up, so a single byte already counts as 1 kB and 1025 bytes as 2. The
    // largest size that gets here, 1048575, gives 1024.
    const int64_t kilobytes = (*bytes + 1023) / 1024;
    return locale.toString(static_cast<qlonglong>(kilobytes)) + QStringLiteral(" kB");
}

bool commitMetadata(model::DocumentState& state, const model::DocumentMetadata& edited)
{
    const auto root = rootOf(state.current());
    if (!root)
        return false;
    const model::DocumentMetadata next = cleaned(edited);
    // Typing spaces around a stored title "Plan" ends as "Plan" again, so it returns here and
    // leaves no change behind.
    if (next == root->metadata())
        return false;
    const auto changed = root->copyWith({.metadata = next});
    // The entry pairs the root as it was with the root as it will be, under one id.
    state.apply(model::Change({{model::Presentation::rootId(), root, changed}},
                              model::ChangeName(model::EditName::editMetadata)));
    return true;
}

// Reads the session once: neither the fields nor the facts below them follow the document if it
// changes while the form is open.
PropertiesForm::PropertiesForm(const core::DocumentSession& session, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("properties-form"));
    const auto t = appTextsOf(parent);
    const model::Presentation& deck = session.state().current();
    const auto root = rootOf(deck);
    m_initial = root ? root->metadata() : model::DocumentMetadata{};
    // The form keeps the controllers itself, so edited() can read the texts without going through
    // the rows that show them.
    m_title = new ux::UxTextController(m_initial.title, this);
    m_author = new ux::UxTextController(m_initial.author, this);
    m_subject = new ux::UxTextController(m_initial.subject, this);
    m_keywords = new ux::UxTextController(m_initial.keywords, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto field = [&](const QString& label, ux::UxTextController* controller, const QString& key) {
        auto* edit = new ux::UxTextField({.controller = controller, .semanticLabel = label}, nullptr);
        edit->setObjectName(key);
        column->addWidget(new ux::UxFormRow({.label = label, .labelWidth = kLabelWidth}, edit, this));
    };
    field(t->documentPropertiesFieldTitle(), m_title, QStringLiteral("properties-title"));
    field(t->documentPropertiesFieldAuthor(), m_author, QStringLiteral("properties-author"));
    field(t->documentPropertiesFieldSubject(), m_subject, QStringLiteral("properties-subject"));
    field(t->documentPropertiesFieldKeywords(), m_keywords, QStringLiteral("properties-keywords"));
    column->addSpacing(12);
    const auto fact = [&](const QString& label, const QString& value, const QString& key) {
        auto* text = new ox::KitText;
        ox::KitText::Props props;
        props.text = value;
        const ux::UxTextStyle style = ux::UxTextStyles::body(this);
        props.font = style.font;
        props.color = style.color;
        text->setProps(props);
        text->setObjectName(key);
        column->addWidget(new ux::UxFormRow({.label = label, .labelWidth = kLabelWidth}, text, this));
    };
    fact(t->documentPropertiesFieldFormat(), formatLabel(*t, session.format()), QStringLiteral("properties-format"));
    fact(t->documentPropertiesFieldSlides(), QString::number(root ? root->slideIds().size() : 0),
         QStringLiteral("properties-slides"));
    // Stays empty for a document without a path and for one whose file is no longer there;
    // fileSizeText turns both into the dash.
    std::optional<int64_t> size;
    if (session.path()) {
        const QFileInfo file(*session.path());
        if (file.exists())
            size = file.size();
    }
    fact(t->documentPropertiesFieldSize(), fileSizeText(size, locale()), QStringLiteral("properties-size"));
    fact(t->documentPropertiesFieldLocation(), session.path().value_or(t->documentPropertiesNotSavedYet()),
         QStringLiteral("properties-location"));
}

// Gives the texts exactly as typed; cleaning them is left to commitMetadata.
model::DocumentMetadata PropertiesForm::edited() const
{
    return m_initial.copyWith(m_title->text(),
                              {.author = m_author->text(), .keywords = m_keywords->text(), .subject = m_subject->text()});
}

model::Future<std::optional<model::DocumentMetadata>> showPropertiesDialog(QWidget* context,
                                                                           std::shared_ptr<core::DocumentSession> session)
{
    using Answer = std::optional<model::DocumentMetadata>;
    // Without a widget or a session the answer is the same as for a cancelled dialog, so callers
    // have one case to handle.
    if (!context || !session)
        return model::Future<Answer>::ready(std::nullopt);
    const auto t = appTextsOf(context);
    auto* form = new PropertiesForm(*session, context);
    QPointer<PropertiesForm> shown = form;
    // Holds no metadata until the confirm action fills it, which is how cancelling and dismissing
    // come out as none.
    auto answer = std::make_shared<Answer>();
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->documentPropertiesApply(),
         [shown, answer] {
             if (!shown)
                 return;
             *answer = shown->edited();
             // The route itself carries no result. The answer has to be written before this pop,
             // because the continuation below reads it when the route is done.
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    // The session stays alive while the dialog is open.
    return ux::showUxDialog(context, t->documentPropertiesTitle(), std::move(actions), std::nullopt, form,
                            ux::UxDialogSize::medium)
        .then(context, [answer, session](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
