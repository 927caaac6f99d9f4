/*
 * Builds the contents of two dialogs and turns the way each one closes into an optional value. A
 * content widget holds the edited state, and a show function puts it into a dialog with its
 * buttons and returns a future. A confirming button first copies the state into a shared answer
 * and then pops the route. The future's last step reads that answer, so a dialog left in another
 * way gives none. Text passes one filter while it is edited and is cleaned again when it is read
 * out.
 */
#include "desktop/features/master/master_dialogs.h"

#include "core/master_edit/master_ops.h"
#include "desktop/features/themes/theme_gallery.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "model/base/safe_file_name.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

// Counted in QChar units, the way QString::size() counts, so a character outside the basic plane
// takes two of them.
constexpr int kMaxText = 255;
constexpr int kIndent = 24;

// Tab, carriage return and line feed are in the control category. U+2028 and U+2029 have separator
// categories of their own, so they need the explicit comparisons.
bool breaksName(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

// Adding the child to the row's layout makes the box its parent, whatever parent it was built
// with. The box then owns it, and the left margin moves it in by `by` pixels.
QWidget* indented(QWidget* child, int by, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(by, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(child, 1);
    return box;
}

} // namespace

// Works on the edited text alone; the first parameter is there because the signature is that of an
// input formatter. Both selection ends are moved along with the characters, so the caret keeps its
// place when a paste is shortened.
ux::UxTextValue keepNameText(const ux::UxTextValue& /*before*/, const ux::UxTextValue& after)
{
    const QString& in = after.text;
    QString out;
    out.reserve(in.size());
    // Where each offset of the edited text lands in the kept one.
    std::vector<int> at(size_t(in.size()) + 1, 0);
    // For "a\r\nb" the CR becomes a space and the LF, following another breaking character, adds
    // nothing: the result is "a b". The offsets 0 to 4 land at 0, 1, 2, 2, 3, so a caret behind
    // the b stays behind it.
    for (int i = 0; i < in.size(); ++i) {
        at[size_t(i)] = int(out.size());
        if (!breaksName(in[i]))
            out.append(in[i]);
        else if (i == 0 || !breaksName(in[i - 1]))
            out.append(u' ');
    }
    // The offset behind the last character is a valid caret position too, which is why the table
    // has one entry more than the text.
    at[size_t(in.size())] = int(out.size());
    if (out.size() > kMaxText)
        out = model::cutText(out, kMaxText);
    // The table was filled before the cut, so its values can lie beyond the shortened text. The
    // outer min pulls them back: after a paste of 300 plain characters a caret at 300 goes to the
    // end of what was kept. The clamp keeps the lookup inside the table.
    const auto map = [&](int offset) { return std::min(at[size_t(std::clamp(offset, 0, int(in.size())))], int(out.size())); };
    return {out, map(after.selectionStart), map(after.selectionEnd)};
}

// The radio choice is not stored in the settings as such: a present dateText means fixed, an
// absent one automatic. The members are filled before any widget exists, because the widgets below
// take their first values from them.
FooterContent::FooterContent(const core::FooterSettings& initial, QWidget* parent, const QList<int>& withoutBoxes)
    : QWidget(parent), m_date(initial.date), m_fixed(initial.dateText.has_value()), m_number(initial.number),
      m_footer(initial.footer), m_skipTitle(initial.skipTitle),
      m_dateText(new ux::UxTextController(initial.dateText.value_or(QString()), this)),
      m_footerText(new ux::UxTextController(initial.footerText, this))
{
    setObjectName(QStringLiteral("footer-dialog"));
    const auto t = appTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The handlers here and below only call a setter, so a click and a call from code take the
    // same path.
    m_dateBox = new ux::UxCheckbox({.value = m_date, .onChanged = [this](bool on) { setDate(on); }, .label = t->footerDate()}, this);
    m_dateBox->setObjectName(QStringLiteral("footer-date"));
    column->addWidget(m_dateBox);
    // Both radios compare their own value with the one group value m_fixed: false picks the
    // automatic date, true the fixed one.
    m_automatic = new ux::UxRadio<bool>({.value = false, .groupValue = m_fixed,
                                         .onChanged = [this](const bool& v) { setFixed(v); },
                                         .label = t->footerDateAutomatic()},
                                        this);
    m_automatic->setObjectName(QStringLiteral("footer-date-automatic"));
    column->addWidget(indented(m_automatic, kIndent, this));
    m_fixedRadio = new ux::UxRadio<bool>({.value = true, .groupValue = m_fixed,
                                          .onChanged = [this](const bool& v) { setFixed(v); },
                                          .label = t->footerDateFixed()},
                                         this);
    m_fixedRadio->setObjectName(QStringLiteral("footer-date-fixed"));
    column->addWidget(indented(m_fixedRadio, kIndent, this));
    m_dateField = new ux::UxTextField({.controller = m_dateText,
                                       .semanticLabel = t->footerDateFixed(),
                                       .hint = t->footerFixedDateHint(),
                                       .inputFormatters = {keepNameText}},
                                      this);
    m_dateField->setObjectName(QStringLiteral("footer-date-text"));
    // Two steps in, 48 pixels, since the field belongs to the fixed radio, which is itself one
    // step in.
    column->addWidget(indented(m_dateField, 2 * kIndent, this));
    m_numberBox = new ux::UxCheckbox({.value = m_number, .onChanged = [this](bool on) { setNumber(on); },
                                      .label = t->footerSlideNumber()},
                                     this);
    m_numberBox->setObjectName(QStringLiteral("footer-number"));
    column->addWidget(m_numberBox);
    m_footerBox = new ux::UxCheckbox({.value = m_footer, .onChanged = [this](bool on) { setFooter(on); },
                                      .label = t->footerFooter()},
                                     this);
    m_footerBox->setObjectName(QStringLiteral("footer-footer"));
    column->addWidget(m_footerBox);
    m_footerField = new ux::UxTextField({.controller = m_footerText,
                                         .semanticLabel = t->footerText(),
                                         .hint = t->footerText(),
                                         .inputFormatters = {keepNameText}},
                                        this);
    m_footerField->setObjectName(QStringLiteral("footer-text"));
    column->addWidget(indented(m_footerField, kIndent, this));
    m_skipBox = new ux::UxCheckbox({.value = m_skipTitle, .onChanged = [this](bool on) { setSkipTitle(on); },
                                    .label = t->footerSkipTitleSlide()},
                                   this);
    m_skipBox->setObjectName(QStringLiteral("footer-skip-title"));
    column->addWidget(m_skipBox);
    // The note exists only when there are slides to name; otherwise withoutBoxesNote() returns
    // null.
    if (!withoutBoxes.isEmpty()) {
        QStringList numbers;
        for (int number : withoutBoxes)
            numbers << QString::number(number);
        const ux::UxTextStyle caption = ux::UxTextStyles::caption(parent);
        m_withoutBoxes = new ox::KitText(this);
        m_withoutBoxes->setObjectName(QStringLiteral("footer-without-boxes"));
        m_withoutBoxes->setProps({.text = t->footerSlidesWithoutBoxes(numbers.join(QStringLiteral(", "))),
                                  .font = caption.font,
                                  .color = caption.color,
                                  .alignment = Qt::AlignLeading | Qt::AlignTop,
                                  .maxLines = 0});
        column->addSpacing(8);
        column->addWidget(m_withoutBoxes);
    }
    // The fields and radios were created without regard to what is switched off. This first pass
    // disables those whose checkbox or radio is not set.
    rebuild();
}

FooterContent::~FooterContent() = default;

// Like the setters that follow, stores the state first and then brings the widgets in line;
// rebuild() reads the members, so the order matters.
void FooterContent::setDate(bool on)
{
    m_date = on;
    rebuild();
}

// The typed date stays in its controller when the automatic date is chosen, so switching back
// shows it again.
void FooterContent::setFixed(bool fixed)
{
    m_fixed = fixed;
    rebuild();
}

void FooterContent::setNumber(bool on)
{
    m_number = on;
    rebuild();
}

void FooterContent::setFooter(bool on)
{
    m_footer = on;
    rebuild();
}

void FooterContent::setSkipTitle(bool on)
{
    m_skipTitle = on;
    rebuild();
}

// Reads the members and the text controllers, not the widgets. The footer text is returned even
// when the footer is off, so a switched-off footer keeps its wording.
core::FooterSettings FooterContent::settings() const
{
    core::FooterSettings s;
    s.date = m_date;
    const QString date = core::cleanName(m_dateText->text());
    // Fixed with nothing left after cleaning gives no dateText, which the constructor reads as
    // automatic. The typed date is also left out while the automatic radio is chosen.
    if (m_fixed && !date.isEmpty())
        s.dateText = date;
    s.number = m_number;
    s.footer = m_footer;
    s.footerText = core::cleanName(m_footerText->text());
    s.skipTitle = m_skipTitle;
    return s;
}

// Carries the members over to the widgets. Each one's props are read, changed in a few places and
// set again, so that labels, controllers and handlers not named here survive.
void FooterContent::rebuild()
{
    auto date = m_dateBox->checkboxProps();
    date.value = m_date;
    m_dateBox->setCheckboxProps(date);
    // A radio without a change handler is disabled.
    for (ux::UxRadio<bool>* radio : {m_automatic, m_fixedRadio}) {
        auto props = radio->radioProps();
        props.groupValue = m_fixed;
        // Taking the handler away while the date is off keeps m_fixed as it was; switching the
        // date on again puts the handler back with the same choice.
        props.onChanged = m_date ? std::function<void(const bool&)>([this](const bool& v) { setFixed(v); })
                                 : std::function<void(const bool&)>();
        radio->setRadioProps(props);
    }
    auto dateField = m_dateField->props();
    // Needs both: with the date on but automatic, or fixed but the date off, the field is
    // disabled.
    dateField.enabled = m_date && m_fixed;
    m_dateField->setProps(dateField);
    for (auto [box, on] : {std::pair{m_numberBox, m_number}, std::pair{m_footerBox, m_footer}, std::pair{m_skipBox, m_skipTitle}}) {
        auto props = box->checkboxProps();
        props.value = on;
        box->setCheckboxProps(props);
    }
    auto footerField = m_footerField->props();
    footerField.enabled = m_footer;
    m_footerField->setProps(footerField);
}

NameContent::NameContent(const QString& label, const QString& initialText, QWidget* parent)
    : QWidget(parent), m_text(new ux::UxTextController(initialText, this))
{
    setObjectName(QStringLiteral("name-dialog"));
    m_text->setValue({initialText, 0, int(initialText.size())});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // onSubmit is looked up when Enter is pressed, not here, because showNameDialog() assigns it
    // after construction. Until then Enter does nothing.
    m_field = new ux::UxTextField({.controller = m_text,
                                   .semanticLabel = label,
                                   .onSubmitted = [this](const QString&) { if (onSubmit) onSubmit(); },
                                   .autofocus = true,
                                   .inputFormatters = {keepNameText}},
                                  this);
    m_field->setObjectName(QStringLiteral("name-dialog-field"));
    column->addWidget(new ux::UxFormRow({.label = label, .labelWidth = 120}, m_field, this));
    // Selected as a whole, so that typing replaces it.
    m_text->setValue({initialText, 0, int(initialText.size())});
}

void NameContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once the field has the focus (taking it may drop a selection).
    QPointer<NameContent> self(this);
    // Queued, so it runs from the event loop after the showing is through. The content may be
    // destroyed by then, hence the guarded pointer.
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Takes the text as it is at that moment and selects it from 0 to its length, for
            // "Layout 1" from 0 to 8.
            if (self)
                self->m_text->setValue({self->m_text->text(), 0, int(self->m_text->text().size())});
        },
        Qt::QueuedConnection);
}

std::optional<QString> NameContent::done() const
{
    const QString cleaned = core::cleanName(m_text->text());
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

model::Future<std::optional<FooterChoice>> showFooterDialog(QWidget* context, const core::FooterSettings& settings,
                                                          const QList<int>& withoutBoxes)
{
    using Answer = std::optional<FooterChoice>;
    // Without a context there is nothing to show a dialog on; the caller gets a finished future
    // and can treat it like a dismissal.
    if (!context)
        return model::Future<Answer>::ready(std::nullopt);
    const auto t = appTextsOf(context);
    auto* content = new FooterContent(settings, context, withoutBoxes);
    // Shared between the button handlers and the future's last step, so it lives on when the
    // content widget is gone.
    auto answer = std::make_shared<Answer>();
    QPointer<FooterContent> shown = content;
    const auto close = [shown, answer](bool toAll) {
        // A press that arrives after the content was destroyed must neither read its settings nor
        // pop another route.
        if (!shown)
            return;
        *answer = FooterChoice{shown->settings(), toAll};
        // The settings have to be read before this, as popping the route may take the content with
        // it. The route itself carries no result; the value travels in `answer`.
        ux::uxPopRoute(shown, std::nullopt);
    };
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->footerApplyToAll(), [close] { close(true); }, ux::UxButtonKind::secondary, false},
        {t->footerApply(), [close] { close(false); }, ux::UxButtonKind::primary, true}};
    // The route result is ignored: `answer` is empty unless one of the two apply actions has run.
    return ux::showUxDialog(context, t->footerDialogTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

model::Future<std::optional<QString>> showNameDialog(QWidget* context, const QString& actionLabel,
                                                     const QString& initialText, const QString& label,
                                                     const QString& title, std::optional<QString> message)
{
    using Answer = std::optional<QString>;
    if (!context)
        return model::Future<Answer>::ready(std::nullopt);
    auto* content = new NameContent(label, initialText, context);
    auto answer = std::make_shared<Answer>();
    QPointer<NameContent> shown = content;
    // Serves both the action button and Enter in the field, so both refuse an empty name in the
    // same way.
    const auto done = [shown, answer] {
        if (!shown)
            return;
        const auto name = shown->done();
        if (!name)
            return; // stays open
        *answer = name;
        ux::uxPopRoute(shown, std::nullopt);
    };
    // Must be set before the dialog is shown, or Enter would find no handler.
    content->onSubmit = done;
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {actionLabel, done, ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, title, std::move(actions), std::move(message), content, ux::UxDialogSize::small)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
