/*
 * Lists the accessibility findings of a tab's document in a dialog and offers a way to each place
 * and, for some, a fix. The list widget runs the check on the current document, keeps the report
 * and builds its rows from it; it does so again whenever the editor's revision changes or a fix
 * dialog ends. Showing a finding moves the editor there and closes the dialog, while fixing opens
 * a second dialog over the list. The hidden title dialog writes through applyHiddenTitle, which
 * makes the edit on the document state.
 */
#include "desktop/features/a11y_check/accessibility_check_dialog.h"

#include "core/documents/document_session.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/tab/document_tab.h"
#include "desktop/features/properties/alt_text_dialog.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "ox_kit/icons/ox_icon.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace a11y_dialog {

constexpr int kTitleLimit = 255;

// Ends the object names of a row and its parts, so that each can be found by kind, slide and
// object. A finding about a whole slide has no object id, and its key ends in a bare dash.
QString issueKey(const core::A11yIssue& issue)
{
    return core::valueName(issue.kind) + u'-' + issue.slideId + u'-' + issue.objectId.value_or(QString());
}

// Makes a word-wrapped label that grows to at most maxLines lines; what does not fit is cut off.
QLabel* wrapped(const QString& text, QWidget* parent, int maxLines, bool small = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (small) {
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        label->setFont(f);
    }
    // Measured after the font change, so small text gets a lower limit. With a line spacing of 15
    // pixels, 4 lines allow 62.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

} // namespace a11y_dialog
using namespace a11y_dialog;

QString objectKindLabel(const core::PellavoCoreLocalizations& texts, model::ObjectType type)
{
    using T = model::ObjectType;
    switch (type) {
    case T::shape: return texts.objectTypeShape();
    // The objects panel says "Picture"; the check's list says "Image".
    case T::image: return texts.objectKindImage();
    case T::group: return texts.objectTypeGroup();
    case T::connector: return texts.objectTypeConnector();
    case T::table: return texts.objectTypeTable();
    case T::chart: return texts.objectTypeChart();
    case T::media: return texts.objectTypeMedia();
    case T::diagram: return texts.objectTypeDiagram();
    case T::preserved: return texts.objectTypePreserved();
    }
    // Reached only by a value outside the enumerators. The switch has no default case, which lets
    // a compiler warn when a new object type has no label.
    return {};
}

QString issueObjectLabel(const core::PellavoCoreLocalizations& texts, const core::A11yIssue& issue)
{
    // Trimming serves the test only; a name that is not blank is returned with its spaces.
    if (!issue.text.trimmed().isEmpty())
        return issue.text;
    return issue.objectType ? objectKindLabel(texts, *issue.objectType) : QString();
}

QString contrastText(const QWidget* context, double ratio)
{
    return formatDecimal(context, ratio, 1);
}

bool applyHiddenTitle(model::DocumentState& state, const QString& slideId, const QString& text)
{
    const auto slide = state.current().find<model::Slide>(slideId);
    if (!slide)
        return false;
    // Trimmed before the cut, so leading spaces do not use up the 255 characters. An empty result
    // is accepted and clears the name of a slide that had one.
    const QString name = text.trimmed().left(kTitleLimit);
    // Comparing the cleaned text keeps an edit that only adds outer spaces from becoming a step in
    // the document's history.
    if (name == slide->name())
        return false;
    model::Slide::Changes changes;
    changes.name = name;
    const model::ViewAnchor anchor{slideId, {}};
    // The operation carries the slide as it was and the edited copy.
    state.apply(model::Change({model::EntityOp{slideId, slide, slide->copyWith(changes)}},
                              model::ChangeName(model::EditName::renameSlide)),
                {.anchorBefore = anchor, .anchorAfter = anchor});
    return true;
}

// Asks for the title in a dialog and completes with what applyHiddenTitle returned. Cancelling, or
// applying an unchanged name, gives false; a missing slide gives false at once, without a dialog.
model::Future<bool> showHiddenTitleDialog(QWidget* context, model::DocumentState& state, const QString& slideId)
{
    const auto slide = state.current().find<model::Slide>(slideId);
    if (!slide)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    auto* content = new QWidget(context);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* controller = new ux::UxTextController(slide->name(), content);
    // Shared because the apply handler and the continuation at the end both run after this
    // function has returned: the first writes the answer, the second reads it.
    auto answer = std::make_shared<bool>(false);
    // Guarded pointers, because the handlers may be called when the dialog's widgets are already
    // gone. Enter and the button share `apply`, and a call after the content is deleted does
    // nothing.
    QPointer<QWidget> shown = content;
    QPointer<ux::UxTextController> text = controller;
    model::DocumentState* target = &state;
    const auto apply = [shown, text, answer, target, slideId] {
        if (!shown)
            return;
        *answer = applyHiddenTitle(*target, slideId, text ? text->text() : QString());
        // Closing comes after the answer is stored, since the continuation reads it once the
        // dialog has ended.
        ux::uxPopRoute(shown, std::nullopt);
    };
    column->addWidget(new QLabel(t->slideTitleField(), content));
    ux::UxTextField::Props props;
    props.controller = controller;
    props.semanticLabel = t->slideTitleField();
    props.onSubmitted = [apply](const QString&) { apply(); };
    props.autofocus = true;
    // An edit that would pass the limit is refused whole, not shortened: with 250 characters in
    // the field, pasting 10 more leaves the 250.
    props.inputFormatters = {[](const ux::UxTextValue& before, const ux::UxTextValue& after) {
        return after.text.size() > kTitleLimit ? before : after;
    }};
    auto* field = new ux::UxTextField(std::move(props), content);
    field->setObjectName(QStringLiteral("a11y-hidden-title"));
    column->addWidget(field);
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->a11yHiddenTitleApply(), apply, ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, t->a11yHiddenTitleDialog(), std::move(actions), t->a11yHiddenTitleNote(), content,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

AccessibilityCheckList::AccessibilityCheckList(DocumentTab& tab, QWidget* parent) : QWidget(parent), m_tab(&tab)
{
    setObjectName(QStringLiteral("a11y-check-list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Edits made while the list is open, including those of its own fix dialogs, run the check
    // again. The id is kept for the destructor.
    m_revisionListener = tab.controller().revision().addListener([this] { refresh(); });
    refresh();
}

AccessibilityCheckList::~AccessibilityCheckList()
{
    // m_tab turns null when the tab is destroyed first; its controller is then not touched.
    if (m_tab)
        m_tab->controller().revision().removeListener(m_revisionListener);
}

void AccessibilityCheckList::refresh()
{
    // Without its tab the list keeps the last report and rows.
    if (!m_tab)
        return;
    m_report = core::AccessibilityCheck::check(m_tab->session().state().current());
    rebuild();
}

// Builds the list anew from m_report without running the check, so m_report must be set first. The
// old rows are dropped whole, not updated one by one.
void AccessibilityCheckList::rebuild()
{
    const auto t = appTextsOf(this);
    const auto core = coreTextsOf(this);
    if (m_body) {
        // Out of the tree at once, deleted later: a row's button may be calling.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Counts what the check could not measure. It is added to both the all-clear text and the
    // summary, so that an empty list does not claim more than was checked.
    const std::optional<QString> note =
        m_report.unmeasured > 0 ? std::optional<QString>(t->a11yUnmeasuredCount(m_report.unmeasured)) : std::nullopt;
    if (m_report.issues.empty()) {
        QString text = t->accessibilityAllClear();
        if (note)
            text += u' ' + *note;
        auto* empty = new ux::UxEmptyState({.title = t->a11yNothingToFix(), .message = text}, {}, m_body);
        empty->setObjectName(QStringLiteral("a11y-all-clear"));
        column->addWidget(empty);
        return;
    }
    QString summaryText = t->itemsToFix(int(m_report.issues.size()));
    if (note)
        summaryText += QStringLiteral(". ") + *note;
    auto* summary = wrapped(summaryText, m_body, 4);
    summary->setObjectName(QStringLiteral("a11y-summary"));
    column->addWidget(summary);
    column->addSpacing(8);
    // Has no parent yet; the scroll area takes ownership in setWidget below.
    auto* rows = new QWidget;
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    // Starts empty, so the first issue opens a heading. After that a heading appears when the
    // number differs from the previous issue's: 1, 1, 3 gives headings for 1 and 3. This relies on
    // the issues of one slide standing together in the report.
    std::optional<int> slideNumber;
    for (const core::A11yIssue& issue : m_report.issues) {
        if (issue.slideNumber != slideNumber) {
            slideNumber = issue.slideNumber;
            auto* header = new ux::UxSectionHeader({.title = t->a11ySlideHeading(issue.slideNumber)}, nullptr, rows);
            header->setObjectName(QStringLiteral("a11y-slide-%1").arg(issue.slideNumber));
            list->addWidget(header);
        }
        const QString label = issueObjectLabel(*core, issue);
        ox::OxIcons icon = ox::OxIcons::image;
        QString title;
        QString detail;
        // Decides whether the row gets a second button. Low contrast leaves it empty, so such a
        // row only offers to show the place.
        std::optional<QString> fix;
        switch (issue.kind) {
        case core::A11yIssueKind::missingAltText:
            title = t->a11yNoAltTextTitle(label);
            detail = t->a11yAltTextDetail();
            fix = t->a11yAltTextAction();
            break;
        case core::A11yIssueKind::missingSlideTitle:
            icon = ox::OxIcons::textT;
            title = t->a11yNoTitleTitle();
            detail = t->a11yNoTitleDetail();
            fix = t->a11yAddTitle();
            break;
        case core::A11yIssueKind::lowContrast:
            icon = ox::OxIcons::contrastCheck;
            title = t->a11yLowContrastTitle(label);
            detail = t->a11yContrastDetail(contrastText(this, issue.ratio.value_or(0)),
                                           contrastText(this, issue.required.value_or(0)));
            break;
        }
        auto* row = new QWidget(rows);
        row->setObjectName(QStringLiteral("a11y-issue-") + issueKey(issue));
        row->setAccessibleName(title);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* glyph = new ox::OxIcon(icon, 16, std::nullopt, row);
        glyph->setAccessibleName(QString());
        line->addWidget(glyph, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        auto* titleLabel = wrapped(title, row, 4);
        titleLabel->setObjectName(QStringLiteral("a11y-title-") + issueKey(issue));
        text->addWidget(titleLabel);
        text->addWidget(wrapped(detail, row, 8, true));
        text->addSpacing(4);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // The handlers hold a copy of the issue. A reference into m_report would dangle once
        // refresh() replaces the report, which can happen while a fix is in progress.
        auto* show = new ux::UxButton(
            {.label = t->a11yShow(), .onPressed = [this, issue] { showIssue(issue); }, .kind = ux::UxButtonKind::secondary},
            row);
        show->setObjectName(QStringLiteral("a11y-show-") + issueKey(issue));
        buttons->addWidget(show);
        if (fix) {
            auto* fixButton = new ux::UxButton(
                {.label = *fix, .onPressed = [this, issue] { fixIssue(issue); }, .kind = ux::UxButtonKind::secondary},
                row);
            fixButton->setObjectName(QStringLiteral("a11y-fix-") + issueKey(issue));
            buttons->addWidget(fixButton);
        }
        buttons->addStretch(1);
        text->addLayout(buttons);
        line->addLayout(text, 1);
        list->addWidget(row);
    }
    auto* scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from one finding's buttons to the next; the list scrolls to them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the widget's background filling on.
    rows->setAutoFillBackground(false);
    // Short lists take only the height they need and long ones scroll: rows of 200 pixels allow
    // 202, rows of 500 stop at 360.
    scroll->setMaximumHeight(std::min(360, rows->sizeHint().height() + 2));
    column->addWidget(scroll);
}

void AccessibilityCheckList::showIssue(const core::A11yIssue& issue)
{
    if (!m_tab)
        return;
    // The slide comes first, because the object to select is on it. A finding without an object
    // leaves the selection to the slide change.
    m_tab->slides().goTo(issue.slideId);
    if (issue.objectId)
        m_tab->controller().selectIds({*issue.objectId});
    // Closes the dialog that holds this list, so the place can be seen.
    ux::uxPopRoute(this, std::nullopt);
}

// Opens the dialog that fits the finding. Low contrast, or missing alternative text without an
// object id or object actions, does nothing.
void AccessibilityCheckList::fixIssue(const core::A11yIssue& issue)
{
    if (!m_tab)
        return;
    // The list may be closed and deleted while the fix dialog is open, so the callback checks for
    // it. It ignores the dialog's answer and runs the check after a cancel too.
    QPointer<AccessibilityCheckList> self = this;
    const auto again = [self](const auto&) {
        if (self)
            self->refresh();
    };
    if (issue.kind == core::A11yIssueKind::missingAltText && issue.objectId && m_tab->objectActions()) {
        showAltTextDialog(this, m_tab->objectActions()->formatter(), *issue.objectId).whenDone(this, again);
    } else if (issue.kind == core::A11yIssueKind::missingSlideTitle) {
        showHiddenTitleDialog(this, m_tab->session().state(), issue.slideId).whenDone(this, again);
    }
}

model::Future<void> showAccessibilityCheck(QWidget* context, DocumentTab* tab)
{
    // Alternative text is fixed through the object actions, so without them the dialog does not
    // open and the future is complete at once.
    if (!tab || !tab->objectActions())
        return model::Future<void>::ready();
    const auto t = appTextsOf(context);
    auto* content = new AccessibilityCheckList(*tab, context);
    // The close handler can outlive the content, hence the guarded pointer.
    QPointer<QWidget> shown = content;
    std::vector<ux::UxDialogAction> actions{{ux::desktopOxLocalizationsOf(context)->close(),
                                             [shown] {
                                                 if (shown)
                                                     ux::uxPopRoute(shown, std::nullopt);
                                             },
                                             ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, t->a11yDialogTitle(), std::move(actions), t->a11yDialogIntro(), content,
                            ux::UxDialogSize::large)
        .then(context, [](const ox::RouteResult&) {});
}

} // namespace pellavo::desktop
