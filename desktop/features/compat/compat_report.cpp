/*
 * Turns a compatibility inventory or a conversion report into groups of counted lines and shows
 * them in a banner, an inline list or a dialog. CompatLists brings both sources to the same group
 * form, which CompatGroupList then draws without knowing where it came from. The banner counts the
 * inventory's items and opens the full list on request, while ConversionList waits for a report
 * and swaps its sentence for the outcome. The dialog functions return futures that complete after
 * the dialog has closed.
 */
#include "desktop/features/compat/compat_report.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "model/document/document_root.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace pellavo::desktop {

namespace compat_detail {

QLabel* textLabel(const QString& text, QWidget* parent, bool small = false, bool heading = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    // Scaled from the label's own font, so a 10 point font gives 9 points.
    if (small)
        f.setPointSizeF(f.pointSizeF() * 0.9);
    if (heading)
        f.setBold(true);
    label->setFont(f);
    return label;
}

// Moves the given widget into a new box with the note under it. The box then owns both, so a
// caller can later remove them as one.
QWidget* afterNote(QWidget* list, const QString& note, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list->setParent(box);
    column->addWidget(list);
    column->addSpacing(12);
    column->addWidget(textLabel(note, box, true));
    return box;
}

} // namespace compat_detail
using namespace compat_detail;

// Merges items that share slide, feature and level into one line with a count. Two items of one
// feature and level on the second slide give one line with count 2 under slide 2; a different
// level for the same feature starts its own line.
std::vector<CompatGroup> CompatLists::fromInventory(const formats::CompatInventory& inventory,
                                                    const model::Presentation& presentation)
{
    QStringList order;
    // Without a root the order stays empty, so no slide id is found and the items all land in the
    // presentation's group.
    if (const auto root = presentation.find<model::DocumentRoot>(model::DocumentRoot::rootId()))
        order = root->slideIds();
    std::map<int, CompatGroup> groups; // 0: the presentation
    for (const formats::CompatItem& item : inventory.items()) {
        // Position 0 becomes slide 1. An item with no slide id, or with an id that is not in the
        // order, gets -1 and so number 0.
        const int at = item.slideId ? int(order.indexOf(*item.slideId)) : -1;
        const int number = at >= 0 ? at + 1 : 0;
        // The first use of a number creates an empty group; group 0 keeps its slide number unset,
        // which later selects the presentation heading.
        CompatGroup& group = groups[number];
        if (number > 0)
            group.slideNumber = number;
        const auto line = std::find_if(group.lines.begin(), group.lines.end(), [&](const CompatLine& l) {
            return l.key == item.feature && l.level == item.level;
        });
        if (line == group.lines.end())
            group.lines.push_back(CompatLine{item.feature, 1, item.level});
        else
            ++line->count;
    }
    std::vector<CompatGroup> out;
    // The map iterates by ascending key, so the presentation's group comes first and the slides
    // follow in document order.
    for (auto& entry : groups)
        out.push_back(std::move(entry.second));
    return out;
}

// Keeps the order and counts of the report. The lines carry no level, so the list shows no second
// text under them.
std::vector<CompatGroup> CompatLists::fromConversion(const formats::ConversionReport& report)
{
    std::vector<CompatGroup> out;
    for (const formats::ConversionGroup& group : report.groups()) {
        CompatGroup g{group.slideNumber, {}};
        for (const auto& count : group.counts)
            g.lines.push_back(CompatLine{count.first, count.second, std::nullopt});
        out.push_back(std::move(g));
    }
    return out;
}

QString compatLineText(const core::PellavoCoreLocalizations& texts, const CompatLine& line)
{
    const QString label = core::compatFeatureLabel(texts, line.key);
    // A count of 1 shows the bare label, while 3 adds "(3)" after it.
    return line.count < 2 ? label : QStringLiteral("%1 (%2)").arg(label).arg(line.count);
}

QString compatLevelText(const AppLocalizations& texts, formats::CompatLevel level)
{
    switch (level) {
    case formats::CompatLevel::visible: return texts.compatShownNotEditable();
    case formats::CompatLevel::preserved: return texts.compatKeptNotShown();
    case formats::CompatLevel::refused: return texts.compatNeverRun();
    }
    // Reached for a value outside the enumerators; the switch has no default, so a compiler can
    // warn when a new level is not handled.
    return {};
}

// Reads its texts once from the parent and does not follow a language change; the list has to be
// built again to show another language.
CompatGroupList::CompatGroupList(const QString& intro, const std::vector<CompatGroup>& groups, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compat-group-list"));
    const auto t = appTextsOf(parent);
    const auto core = coreTextsOf(parent);
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(textLabel(intro, inner));
    for (const CompatGroup& group : groups) {
        column->addSpacing(12);
        auto* heading = textLabel(group.slideNumber ? t->compatSlideGroup(*group.slideNumber) : t->compatInPresentation(),
                                  inner, false, true);
        // Slide 3 gives "compat-group-3"; the name uses the slide number, not the position of the
        // group in the list.
        heading->setObjectName(QStringLiteral("compat-group-") +
                               (group.slideNumber ? QString::number(*group.slideNumber) : QStringLiteral("documento")));
        heading->setAccessibleDescription(QStringLiteral("heading"));
        column->addWidget(heading);
        for (const CompatLine& line : group.lines) {
            column->addSpacing(4);
            auto* text = textLabel(compatLineText(*core, line), inner);
            text->setContentsMargins(8, 0, 0, 0);
            column->addWidget(text);
            if (line.level) {
                auto* level = textLabel(compatLevelText(*t, *line.level), inner, true);
                level->setContentsMargins(8, 0, 0, 0);
                column->addWidget(level);
            }
        }
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Text only: it scrolls with the wheel and the bar, and Tab goes to the buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns background filling on for the widget it takes.
    inner->setAutoFillBackground(false);
    // Measured after the labels are in place. Content 200 high gives a limit of 202, while content
    // 500 high is held at 360 and scrolls.
    scroll->setMaximumHeight(std::min(360, inner->sizeHint().height() + 2));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

CompatBanner::CompatBanner(formats::CompatInventory inventory, std::function<model::Presentation()> presentation,
                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_inventory(std::move(inventory)), m_presentation(std::move(presentation)),
      m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("compat-banner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    build();
    followLanguage(this, [this] { build(); });
}

// Runs at construction and again on a language change. It makes a complete new bar and puts it in
// the old one's place, since the texts are fixed in the bar's properties.
void CompatBanner::build()
{
    const auto t = appTextsOf(this);
    QPointer<QWidget> self = this;
    ux::UxNoticeBar::Props props;
    // Counts single items, before any merging: three equal items on one slide count as 3 here but
    // show as one line in the list.
    props.message = t->preservedItemCount(int(m_inventory.items().size()));
    props.actions = {{t->preservedView(),
                      [self, inventory = m_inventory, presentation = m_presentation] {
                          if (self && presentation)
                              (void)showPreservedItems(self, inventory, presentation());
                      },
                      QStringLiteral("compat-banner-view")}};
    props.onDismiss = [self] {
        // The cast gives null for a null pointer, so this one test also covers a banner that has
        // been deleted.
        if (auto* banner = qobject_cast<CompatBanner*>(self.data()); banner && banner->m_onClose)
            banner->m_onClose();
    };
    props.dismissKey = QStringLiteral("compat-banner-close");
    auto* bar = new ux::UxNoticeBar(std::move(props), this);
    if (m_bar) {
        delete layout()->replaceWidget(m_bar, bar); // the old bar's layout item is ours to free
        m_bar->hide();
        m_bar->setParent(nullptr);
        m_bar->deleteLater();
    } else {
        layout()->addWidget(bar);
    }
    m_bar = bar;
}

// Shows a checking sentence until the report's future is done, then replaces it through show().
// The guard covers a result that arrives after the widget has gone.
ConversionList::ConversionList(const QString& format, model::Future<formats::ConversionReport> report,
                               QWidget* parent)
    : QWidget(parent), m_format(format)
{
    setObjectName(QStringLiteral("conversion-list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const auto t = appTextsOf(parent);
    m_body = textLabel(t->conversionChecking(), this);
    m_body->setObjectName(QStringLiteral("conversion-checking"));
    column->addWidget(m_body);
    QPointer<ConversionList> self = this;
    report.whenDone(this, [self](const model::Future<formats::ConversionReport>& done) {
        if (!self)
            return;
        // Tested before the value is read, because a failed future has no report to copy.
        if (done.isFailed()) {
            self->show(nullptr, true);
            return;
        }
        const formats::ConversionReport report = *done.value();
        self->show(&report, false);
    });
}

void ConversionList::show(const formats::ConversionReport* report, bool failed)
{
    const auto t = appTextsOf(this);
    m_body->hide();
    // Leaving the parent also takes the old body out of the layout, so the new body added at the
    // end stands alone there.
    m_body->setParent(nullptr);
    m_body->deleteLater();
    const QString upper = m_format.toUpper();
    // Three outcomes: a report with losses gives the list, a report without losses says that
    // nothing is lost, and a failure says that nothing was checked.
    if (report && !report->losses().empty()) {
        auto* list = new CompatGroupList(t->conversionCopyBody(upper), CompatLists::fromConversion(*report), this);
        m_body = afterNote(list, t->conversionCopyOpensInTab(), this);
    } else {
        // A report that could not be made is no proof that nothing is lost.
        auto* sentence = textLabel(failed ? t->conversionNotChecked() : t->conversionNothingLost(), this);
        sentence->setObjectName(failed ? QStringLiteral("conversion-not-checked") : QStringLiteral("conversion-nothing"));
        m_body = afterNote(sentence, t->conversionCopyOpensInTab(), this);
    }
    layout()->addWidget(m_body);
}

model::Future<void> showPreservedItems(QWidget* context, const formats::CompatInventory& inventory,
                                       const model::Presentation& presentation)
{
    const auto t = appTextsOf(context);
    auto* content =
        new CompatGroupList(t->preservedBody(), CompatLists::fromInventory(inventory, presentation), context);
    // The close action may outlive the content, so it holds a guarded pointer and does nothing
    // once the content is gone.
    QPointer<QWidget> shown = content;
    std::vector<ux::UxDialogAction> actions{{ux::desktopOxLocalizationsOf(context)->close(),
                                             [shown] {
                                                 if (shown)
                                                     ux::uxPopRoute(shown, std::nullopt);
                                             },
                                             ux::UxButtonKind::secondary, true}};
    return ux::showUxDialog(context, t->preservedTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::medium)
        .then(context, [](const ox::RouteResult&) {});
}

model::Future<bool> showConversionReport(QWidget* context, const QString& format,
                                         const formats::ConversionReport& report)
{
    const auto t = appTextsOf(context);
    const QString upper = format.toUpper();
    auto* content =
        new CompatGroupList(t->conversionLossBody(upper), CompatLists::fromConversion(report), context);
    // Shared because this function returns before the user answers. It starts as false, so
    // cancelling or closing the dialog in another way counts as no.
    auto answer = std::make_shared<bool>(false);
    QPointer<QWidget> shown = content;
    std::vector<ux::UxDialogAction> actions{ux::uxCancelAction(context, shown),
                                            {t->conversionSaveAnyway(),
                                             [shown, answer] {
                                                 *answer = true;
                                                 if (shown)
                                                     ux::uxPopRoute(shown, std::nullopt);
                                             },
                                             ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, t->conversionLossTitle(upper), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
