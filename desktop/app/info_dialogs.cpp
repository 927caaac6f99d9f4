/*
 * Builds the bodies of the informational dialogs and the callbacks that open them. Credits,
 * release notes and licences take one path: a widget fills its column from top to bottom, a scroll
 * area wraps it, and one helper shows it in a dialog with a single close button. The shortcuts
 * help goes straight to the shared kit's dialog. Callbacks that open a dialog later hold the
 * window through a QPointer and do nothing once it is gone; the launcher and the toast service are
 * held as plain pointers, so both have to outlive the actions built here.
 */
#include "desktop/app/info_dialogs.h"

#include "core/pdf_import/pdfium_license.h"
#include "desktop/l10n/app_labels.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_links.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/safe_links.h"
#include "l10n/date_formats.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/licence_registry.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/icons/ox_icon.h"
#include "render/fonts/bundled_fonts.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

// The text is created without a parent; adding it to the layout hands it to the widget the layout
// belongs to. The view is returned so a caller can adjust it further, as the release notes do with
// their version headings.
ox::KitText* addText(QVBoxLayout* column, const QString& text, const ux::UxTextStyle& style, const QString& name = {})
{
    auto* view = new ox::KitText;
    ox::KitText::Props props;
    props.text = text;
    props.font = style.font;
    props.color = style.color;
    props.maxLines = 0;
    view->setProps(props);
    if (!name.isEmpty())
        view->setObjectName(name);
    column->addWidget(view);
    return view;
}

// The key becomes the object name, so a row can be found by a name that stays the same whatever
// language its title is in.
void addRow(QVBoxLayout* column, const QString& key, const QString& title, ox::OxIcons icon, std::function<void()> tap)
{
    ux::UxListRow::Props props;
    props.title = title;
    props.onTap = std::move(tap);
    props.dense = true;
    auto* row = new ux::UxListRow(props, nullptr, new ox::OxIcon(icon, 16));
    row->setObjectName(key);
    column->addWidget(row);
}

// A long list inside a dialog scrolls on its own.
QWidget* scrolling(QWidget* body)
{
    auto* area = new QScrollArea;
    // Lets the body follow the width of the dialog; without it the body would keep its own size
    // and long texts would not wrap to the space there is.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The rows and buttons take the focus and the area scrolls to them; a list of
    // text alone scrolls with the wheel and the bar. A stop of its own shows nothing.
    area->setFocusPolicy(Qt::NoFocus);
    // The area takes ownership of the body, so deleting the area deletes the list with it.
    area->setWidget(body);
    // A scroll area does not ask for the full height of its content; the minimum keeps a useful
    // part of a long list in view.
    area->setMinimumHeight(420);
    return area;
}

// A dialog of one content and one "Close" button, the default.
model::Future<ox::RouteResult> showInfo(QWidget* context, const QString& title, QWidget* content, ux::UxDialogSize size)
{
    // The close action finds its route through the content widget. It runs at some later time, so
    // the content is held by a guarded pointer and a content already deleted makes the action do
    // nothing.
    QPointer<QWidget> shown = content;
    std::vector<ux::UxDialogAction> actions{{ux::desktopOxLocalizationsOf(context)->close(),
                                             [shown] {
                                                 if (shown)
                                                     ux::uxPopRoute(shown, std::nullopt);
                                             },
                                             ux::UxButtonKind::secondary, true}};
    return ux::showUxDialog(context, title, std::move(actions), std::nullopt, content, size);
}

// Success is silent. A missing launcher counts as a failure like a launcher that answers false,
// and both lead to the toast; that is shown only while the window exists and is visible and there
// is a toast service.
void openMail(QPointer<QWidget> window, LinkLauncher* launcher, ux::UxToastService* toasts, const QUrl& mail)
{
    // The fully encoded form keeps the address one valid link: a space in the subject stays %20
    // instead of being decoded for display.
    if (launcher && launcher->open(mail.toString(QUrl::FullyEncoded)))
        return;
    if (!window || !window->isVisible() || !toasts)
        return;
    const auto t = appTextsOf(window);
    toasts->show(window, ux::UxToastKind::error,
                 t->aboutMailFailed() + QStringLiteral(". ") + t->aboutNoMailApp(AppLinks::supportEmail()));
}

} // namespace

// Rows with a web page call the opener with their own address. The slide icon, font and licence
// rows all call the same licences callback, since those texts are shown inside the program.
CreditsList::CreditsList(LinkOpener open, std::function<void()> openLicences, QWidget* context)
{
    setObjectName(QStringLiteral("credits-list"));
    const auto t = appTextsOf(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Returns a callback for one address. It holds copies of the opener and of the link, so a row
    // can still be tapped after this constructor has returned.
    auto opening = [open](const QUrl& link) { return [open, link] { open(link); }; };
    const auto header = ux::UxTextStyles::header(context);

    addText(column, t->creditsIntro(), ux::UxTextStyles::body(context));
    addText(column, t->creditsIcons(), header);
    addRow(column, QStringLiteral("credits-icons"), t->creditsIconLicense(), ox::OxIcons::openExternal,
           opening(AppLinks::myIconsLicenseUri()));
    addText(column, t->creditsPackagesUsed(), header);
    // The package name serves as title, as the end of the object name and as the argument for the
    // page address, so the names in the list need to be distinct for the rows to have distinct
    // object names.
    for (const QString& package : AppLinks::usedPackages())
        addRow(column, QStringLiteral("credits-") + package, package, ox::OxIcons::openExternal,
               opening(AppLinks::packagePage(package)));
    addText(column, t->creditsDataHeader(), header);
    addRow(column, QStringLiteral("credits-ecma-376"), t->creditsEcma376(), ox::OxIcons::openExternal,
           opening(AppLinks::ecma376Uri()));
    addRow(column, QStringLiteral("credits-slide-icons"),
           t->creditsSlideIcons(QString::fromUtf16(kLucideStaticVersion)), ox::OxIcons::fileText, openLicences);
    addText(column, t->creditsFonts(), header);
    for (const auto& family : render::BundledFonts::all()) {
        addRow(column, QStringLiteral("credits-font-") + family->name,
               family->name + QLatin1Char(' ') + family->version + QStringLiteral(" — ") + family->licenseName,
               ox::OxIcons::fileText, openLicences);
    }
    column->addSpacing(12);
    addRow(column, QStringLiteral("credits-licenses"), t->creditsLicenses(), ox::OxIcons::fileText, openLicences);
    // Takes the spare height, so a list shorter than its area stays packed at the top instead of
    // spreading its rows.
    column->addStretch(1);
}

// Versions appear in the order they are given; nothing is sorted here. A version that has no notes
// for the locale is left out whole, heading and date included.
ReleaseNotesList::ReleaseNotesList(const std::vector<ReleaseNoteVersion>& versions, QWidget* context)
{
    setObjectName(QStringLiteral("release-notes-list"));
    const auto t = appTextsOf(context);
    const QString locale = appLocaleNameOf(context);
    // Only the date falls back to English when the locale has no date symbols; the notes are still
    // looked up with the locale itself.
    const QString dateLocale = l10n::hasDateSymbols(locale) ? locale : QStringLiteral("en");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    addText(column, t->releaseNotesIntro(), ux::UxTextStyles::body(context));
    // Counts the blocks really added, not the versions received, so the empty message also appears
    // when there are versions but none has notes for this locale.
    int shown = 0;
    for (const ReleaseNoteVersion& version : versions) {
        const auto notes = notesForLocale(version, locale);
        if (!notes)
            continue;
        ++shown;
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("release-notes-") + version.version);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 8, 0, 0);
        lines->setSpacing(2);
        auto* heading = addText(lines, t->releaseNotesVersion(version.version), ux::UxTextStyles::sized(context, 15, std::nullopt, 600));
        heading->setAccessibleDescription(QStringLiteral("heading"));
        addText(lines, l10n::formatDate(dateLocale, QStringLiteral("yMMMMd"), version.date),
                ux::UxTextStyles::caption(context));
        for (const QString& note : *notes)
            addText(lines, QStringLiteral("•  ") + note, ux::UxTextStyles::body(context));
        column->addWidget(block);
    }
    if (shown == 0)
        addText(column, t->releaseNotesEmpty(), ux::UxTextStyles::body(context), QStringLiteral("release-notes-empty"));
    column->addStretch(1);
}

model::Future<ox::RouteResult> showCredits(QWidget* context, LinkOpener open)
{
    // The licences row is tapped while the credits are open, so its callback outlives this call
    // and must test that the window is still there.
    QPointer<QWidget> window = context;
    auto licences = [window] {
        if (window)
            (void)showLicences(window, ox::LicenceRegistry::instance());
    };
    return showInfo(context, appTextsOf(context)->credits(),
                    scrolling(new CreditsList(std::move(open), licences, context)), ux::UxDialogSize::large);
}

model::Future<ox::RouteResult> showReleaseNotes(QWidget* context)
{
    // The notes are read anew at each opening; nothing is kept between two dialogs.
    return showInfo(context, appTextsOf(context)->releaseNotes(),
                    scrolling(new ReleaseNotesList(readReleaseNotes(), context)), ux::UxDialogSize::medium);
}

model::Future<ox::RouteResult> showShortcutsHelp(QWidget* context, std::vector<ux::UxShortcutsHelpSection> sections)
{
    return ux::showUxShortcutsHelpDialog(context, std::move(sections));
}

model::Future<ox::RouteResult> showLicences(QWidget* context, ox::LicenceRegistry& registry)
{
    // Start-up registers only the interface fonts; the rest wait for the first look.
    static ox::LicenceRegistry* registered = nullptr;
    // One pointer remembers the registry that was filled last, so opening the page again with the
    // same registry does not register the same texts a second time.
    if (registered != &registry) {
        registered = &registry;
        ox::registerBuiltInFontLicences(registry);
        ox::registerOxIconLicence(registry);
        core::PdfiumLicense::registerInto(registry);
    }
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("licences-list"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // Has to come after the registration above, or the first opening would list the licences
    // without the fonts, icons and PDF library.
    const ox::LicenceReport report = registry.collect();
    // One entry can cover several packages: their names are joined into a single header above the
    // shared paragraphs.
    for (const ox::LicenceEntry& entry : report.entries) {
        addText(column, entry.packages.join(QStringLiteral(", ")), ux::UxTextStyles::header(context));
        for (const QString& paragraph : entry.paragraphs)
            addText(column, paragraph, ux::UxTextStyles::small(context));
    }
    // Failures are listed below the licences as plain lines, so a text that could not be collected
    // leaves a trace on the page.
    for (const QString& failure : report.failures)
        addText(column, failure, ux::UxTextStyles::small(context));
    column->addStretch(1);
    return showInfo(context, appTextsOf(context)->creditsLicenses(), scrolling(body), ux::UxDialogSize::large);
}

MoreSectionActions feedbackActions(QWidget* window, LinkLauncher* launcher, ux::UxToastService* toasts)
{
    QPointer<QWidget> w = window;
    MoreSectionActions actions;
    actions.releaseNotes = [w] {
        if (w)
            (void)showReleaseNotes(w);
    };
    actions.credits = [w, launcher] {
        if (!w)
            return;
        (void)showCredits(w, [launcher](const QUrl& link) {
            // The launcher's answer is dropped here; of these actions, the two that write a mail
            // turn a failure into a toast.
            if (launcher)
                (void)launcher->open(link.toString(QUrl::FullyEncoded));
        });
    };
    // Contact gives the address alone, while the report below adds a subject that carries the
    // program's version.
    actions.contact = [w, launcher, toasts] { openMail(w, launcher, toasts, mailtoUrl(AppLinks::supportEmail())); };
    actions.report = [w, launcher, toasts] {
        const auto t = appTextsOf(w);
        openMail(w, launcher, toasts, mailtoUrl(AppLinks::supportEmail(), t->aboutReportSubject(AppLinks::version())));
    };
    return actions;
}

} // namespace pellavo::desktop
