#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/tests/session_support.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/tab_editor.h"
#include "engine/editor/notifier.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "desktop/app/start_view.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/tests/desktop_support.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"
#include "model/document/presentation.h"
#include "render/frames/frame_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/drop/ux_drop_zone.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/tabs/ux_tab_strip.h"
#include "ux_kit/values/ux_segmented_control.h"

#include "desktop/features/compat/compat_report.h"
#include "formats/tests/corpus_files.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace workspace_view_test {

using namespace pellavo;
using namespace pellavo::desktop;
using core::testing::SessionFixture;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;

struct View : desktop::apptest::GuiFirst, SessionFixture {
    View()
    {
        desktop::apptest::ensureGuiApp();
        recents = std::make_shared<core::RecentsStore>(env->dirs);
        bloc = std::make_unique<core::WorkspaceBloc>(
            false, env, std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
            core::OpenTabsStore(env->dirs), recents);
        commands = new WorkspaceCommands(bloc.get(), &dialogs, &prompts, nullptr, [this] { return &window; }, &window);
        StartActions actions;
        actions.newPresentation = [this](model::SlideSize size) { commands->newPresentation(size); };
        actions.openRecent = [this](const core::RecentDocument& r) { (void)commands->openRecent(r); };
        start = new StartView(recents.get(), actions);
        view = new WorkspaceView(bloc.get(), commands, start, &window);
        window.resize(1000, 700);
        view->resize(1000, 700);
        window.show();
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        spinUntil([this] { return bloc->state()->ready; });
    }
    ~View()
    {
        delete view;
        awaitFuture(bloc->shutdown());
    }

    template <class T>
    T* named(const QString& name) const
    {
        return window.findChild<T*>(name);
    }

    QWidget window;
    ProofFileDialogs dialogs{std::nullopt, std::nullopt};
    QueuedPrompts prompts;
    std::shared_ptr<core::RecentsStore> recents;
    std::unique_ptr<core::WorkspaceBloc> bloc;
    WorkspaceCommands* commands = nullptr;
    StartView* start = nullptr;
    WorkspaceView* view = nullptr;
};

TEST(StartView, WithoutRecentsInvitesAndTheChosenSizeMakesTheNewPresentation)
{
    View v;
    ASSERT_TRUE(v.start->isVisible());
    auto* empty = v.named<ox::KitText>("start-recents-empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->props().text, QStringLiteral("The presentations you open show up here."));

    // "Standard (4:3)", then "New presentation".
    auto* sizes = v.named<ux::UxSegmentedControl<model::SlideSizePreset>>("start-size");
    ASSERT_TRUE(sizes);
    sizes->props().onChanged({model::SlideSizePreset::standard});
    QCoreApplication::processEvents();
    EXPECT_EQ(v.start->chosenSize(), (model::SlideSize{9144000, 6858000}));
    auto* create = v.named<ux::UxButton>("start-new");
    ASSERT_TRUE(create);
    create->buttonProps().onPressed();
    spinUntil([&] { return v.bloc->state()->tabs.size() == 1; });
    const auto session = v.bloc->sessionFor(v.bloc->state()->tabs[0].id);
    ASSERT_TRUE(session);
    const auto root = session->state().presentation().find<model::DocumentRoot>(model::Presentation::rootId());
    EXPECT_EQ(root->slideSize(), (model::SlideSize{9144000, 6858000}));
    // A new presentation never shows the loading text.
    EXPECT_FALSE(v.window.findChild<QWidget*>("tab-loading-" + v.bloc->state()->tabs[0].id));
    EXPECT_FALSE(v.start->isVisible());
}

TEST(StartView, ARebuildShowsItsContentOnceWhileTheOldWaitsForDeletion)
{
    View v;
    const QPointer<QWidget> old = v.named<QWidget>("start-empty");
    ASSERT_TRUE(old && old->isVisible());
    v.start->refresh();
    QCoreApplication::processEvents(); // shows the new content; deletions wait for the loop
    ASSERT_TRUE(old) << "the replaced content is deleted later";
    EXPECT_FALSE(old->isVisible()) << "it would paint under the new content";
    int shown = 0;
    for (QWidget* empty : v.window.findChildren<QWidget*>("start-empty"))
        shown += empty->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST(StartView, RecentsShowMissingFilesAndPinReordersTheList)
{
    View v;
    const QString kept = v.writeDeck("kept.odp");
    const QDateTime now = QDateTime::currentDateTime();
    v.recents->save({core::RecentDocument{v.path("gone.odp"), "odp", now.addDays(-2), false, std::nullopt},
                     core::RecentDocument{kept, "odp", now.addDays(-1), false, std::nullopt}});
    v.start->refresh();
    QCoreApplication::processEvents();
    auto* gone = v.named<ux::UxListRow>("recent-" + v.path("gone.odp"));
    auto* present = v.named<ux::UxListRow>("recent-" + kept);
    ASSERT_TRUE(gone && present);
    EXPECT_EQ(gone->rowProps().subtitle, QStringLiteral("Not found"));
    EXPECT_FALSE(gone->rowProps().onTap);
    EXPECT_TRUE(present->rowProps().onTap);
    EXPECT_EQ(v.recents->entries().front().path, kept);

    auto* pin = v.named<ux::UxIconButton>("recent-pin-" + v.path("gone.odp"));
    ASSERT_TRUE(pin);
    pin->buttonProps().onPressed();
    QCoreApplication::processEvents();
    EXPECT_EQ(v.recents->entries().front().path, v.path("gone.odp"));
    EXPECT_TRUE(v.recents->entries().front().pinned);
    auto* remove = v.named<ux::UxIconButton>("recent-remove-" + v.path("gone.odp"));
    ASSERT_TRUE(remove);
    remove->buttonProps().onPressed();
    QCoreApplication::processEvents();
    ASSERT_EQ(v.recents->entries().size(), 1);
    EXPECT_EQ(v.recents->entries().front().path, kept);
}

// Tab from "New presentation" visits only controls that show a focus ring, and comes
// back round to where it started; no stop takes the focus and shows nothing.
TEST(StartView, TabVisitsOnlyItsControlsAndComesBackRound)
{
    View v;
    const QString kept = v.writeDeck("kept.odp");
    for (const bool withRecents : {false, true}) {
        SCOPED_TRACE(withRecents ? "with a recent file" : "without recents");
        if (withRecents) {
            v.recents->save({core::RecentDocument{kept, "odp", QDateTime::currentDateTime(), false, std::nullopt}});
            v.start->refresh();
            QCoreApplication::processEvents();
        }
        v.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v.window));
        // A refresh builds the content anew; the old waits for deletion, hidden.
        ux::UxButton* create = nullptr;
        for (auto* button : v.window.findChildren<ux::UxButton*>(QStringLiteral("start-new")))
            if (button->isVisible())
                create = button;
        ASSERT_TRUE(create);
        create->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(create->hasFocus());
        QStringList visited;
        bool back = false;
        for (int i = 0; i < 12 && !back; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            visited << QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(' ') + now->objectName();
            EXPECT_TRUE(qobject_cast<ux::UxInteractive*>(now)) << visited.join(QStringLiteral(", ")).toStdString();
            back = now == create;
        }
        EXPECT_TRUE(back) << visited.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(visited.contains(QStringLiteral("pellavo::ux::UxButton start-open")));
    }
}

TEST(WorkspaceView, TabsKeepTheirBodiesAndAFailedOpenOffersClose)
{
    View v;
    const QString deck = v.writeDeck("deck.odp");
    const QString broken = v.path("broken.pptx");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a package");
    f.close();
    awaitFuture(v.commands->openFiles({deck, broken}));
    spinUntil([&] {
        const auto& tabs = v.bloc->state()->tabs;
        return tabs.size() == 2 && !tabs[0].opening && !tabs[1].opening;
    });
    const auto tabs = v.bloc->state()->tabs;
    TabBody* good = v.view->bodyOf(tabs[0].id);
    TabBody* bad = v.view->bodyOf(tabs[1].id);
    ASSERT_TRUE(good && bad);
    // A deck that was loading keeps its loading text until it is prepared, at
    // least one frame later.
    if (!good->prepared()) {
        EXPECT_EQ(good->shows(), TabBody::Shows::opening);
    }
    spinUntil([&] { return good->shows() == TabBody::Shows::document; });
    EXPECT_TRUE(good->prepared());
    EXPECT_EQ(bad->shows(), TabBody::Shows::failed);
    auto* failure = qobject_cast<ux::UxEmptyState*>(bad->content());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->titleView()->props().text, QStringLiteral("Couldn't open “broken.pptx”"));

    // Edits and switching tabs keep the bodies built once.
    QWidget* document = good->content();
    SessionFixture::type(*v.bloc->sessionFor(tabs[0].id));
    v.bloc->add(std::make_shared<core::WorkspaceActivated>(tabs[0].id));
    spinUntil([&] { return v.bloc->state()->tab(tabs[0].id)->dirty; });
    EXPECT_EQ(good->content(), document);
    EXPECT_EQ(v.view->bodiesBuilt(), 2);
    EXPECT_EQ(v.view->tabStrip()->stripProps().tabs.size(), 2u);
    EXPECT_TRUE(v.view->tabStrip()->stripProps().tabs[0].unsaved);

    // The tab's editor shows the first slide and has painted it.
    auto* editor = qobject_cast<TabEditor*>(document);
    ASSERT_TRUE(editor);
    const auto slides = v.bloc->sessionFor(tabs[0].id)->state().presentation().slides();
    EXPECT_EQ(editor->area()->canvas().request().slide->value(), slides.front()->id());
    spinUntil([&] {
        editor->area()->canvas().repaint();
        return editor->area()->canvas().counters().framesPainted > 0;
    });

    // The failure turns into the window's new language, not only the tabs that open later.
    const auto german = *l10n::Locale::fromTag(QStringLiteral("de"));
    const l10n::LocalizationsScope germanScope{german, {&AppLocalizations::delegate}, {german}};
    ox::setLocalizationsScope(&v.window, germanScope);
    spinUntil([&] {
        auto* shown = qobject_cast<ux::UxEmptyState*>(bad->content());
        return shown && shown != failure;
    }, 5000);
    failure = qobject_cast<ux::UxEmptyState*>(bad->content());
    EXPECT_EQ(failure->titleView()->props().text, QStringLiteral("„broken.pptx“ konnte nicht geöffnet werden"));

    auto* close = v.named<ux::UxButton>("tab-error-close-" + tabs[1].id);
    ASSERT_TRUE(close);
    close->buttonProps().onPressed();
    spinUntil([&] { return v.bloc->state()->tabs.size() == 1; });
}

// A loading tab's body makes its editor once, however the tab changes while it is
// prepared: a change of language in the frame that ends the preparation redraws the
// loading text, never the document that has replaced it by then.
TEST(WorkspaceView, AChangeWhileATabIsPreparedMakesItsEditorOnce)
{
    View v;
    const QString deck = v.writeDeck("deck.odp");
    const auto german = *l10n::Locale::fromTag(QStringLiteral("de"));
    const l10n::LocalizationsScope germanScope{german, {&AppLocalizations::delegate}, {german}};
    TabBody* body = nullptr;
    bool changed = false;
    bool shownBeforeTheChange = false;
    // Once the editor is made, hidden behind the loading text, the language changes
    // at the end of the frame whose end also finishes the preparation.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto& tabs = v.bloc->state()->tabs;
        if (!body && !tabs.empty())
            body = v.view->bodyOf(tabs.front().id);
        if (!body || changed)
            return;
        if (body->shows() == TabBody::Shows::document) {
            shownBeforeTheChange = true;
            watch.stop();
            return;
        }
        if (body->shows() == TabBody::Shows::opening && body->editorsMade() == 1) {
            changed = true;
            watch.stop();
            render::FrameClock::shared().addPostFrameCallback([&] {
                EXPECT_EQ(body->shows(), TabBody::Shows::opening) << "the change comes before the document shows";
                ox::setLocalizationsScope(&v.window, germanScope);
            });
            render::FrameClock::shared().requestFrame();
        }
    });
    watch.start();
    awaitFuture(v.commands->openFiles({deck}));
    spinUntil([&] { return changed || shownBeforeTheChange; });
    if (shownBeforeTheChange)
        GTEST_SKIP() << "the document showed before its preparation could be watched";
    spinUntil([&] { return body->shows() == TabBody::Shows::document; });
    QWidget* shown = body->content();
    // The turns after it: the language change's own and the editor's first frames.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(body->shows(), TabBody::Shows::document);
    EXPECT_EQ(body->content(), shown) << "the document's editor was made again";
    EXPECT_EQ(body->editorsMade(), 1);

    // Later changes (an edit, activation) are followed by the same editor.
    SessionFixture::type(*v.bloc->sessionFor(v.bloc->state()->tabs.front().id));
    v.bloc->add(std::make_shared<core::WorkspaceActivated>(v.bloc->state()->tabs.front().id));
    spinUntil([&] { return v.bloc->state()->tabs.front().dirty; });
    EXPECT_EQ(body->content(), shown);
    EXPECT_EQ(body->editorsMade(), 1);
}

} // namespace workspace_view_test

namespace workspace_view_test {

TEST(WorkspaceView, FilesDroppedOnTheWindowOpenThePresentationsAmongThem)
{
    View v;
    ASSERT_TRUE(v.view->dropZone());
    EXPECT_EQ(v.view->dropZone()->dropHint(), QStringLiteral("Drop to open"));
    const QString deck = v.writeDeck("dropped.odp");
    const QString notes = v.path("notes.txt");
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a deck");
    f.close();
    // The start view is under the zone too: a drop there opens the deck.
    v.view->onDrop({{v.path(""), true}, {notes, false}, {deck, false}});
    spinUntil([&] { return !v.bloc->state()->tabs.empty() && !v.bloc->state()->tabs[0].opening; });
    ASSERT_EQ(v.bloc->state()->tabs.size(), 1u);
    EXPECT_EQ(v.bloc->state()->tabs[0].path, deck);

    // A deck of a format the program does not open says why in a tab of its own.
    const QString old = v.path("old.PPT");
    QFile binary(old);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    binary.close();
    v.view->onDrop({{notes, false}, {old, false}});
    spinUntil([&] { return v.bloc->state()->tabs.size() == 2 && !v.bloc->state()->tabs[1].opening; });
    ASSERT_EQ(v.bloc->state()->tabs.size(), 2u);
    const core::WorkspaceTab& refused = v.bloc->state()->tabs[1];
    EXPECT_EQ(refused.title, QStringLiteral("old.PPT"));
    ASSERT_TRUE(refused.openProblem);
    EXPECT_EQ(problemMessage(*englishAppTexts(), *refused.openProblem), englishAppTexts()->legacyPptFile());
}

} // namespace workspace_view_test

namespace workspace_view_test {

// A deck whose file holds items Pellavo only preserves gets the banner over its
// tab; "View" lists them, and a closed banner stays closed for the tab.
TEST(WorkspaceView, PreservedItemsShowABannerUntilItIsClosed)
{
    View v;
    std::optional<QString> deck;
    for (const QString& file : pellavo::formats::testing::pptxCorpusFiles()) {
        auto session = v.open(file);
        const bool holds = session->openReport() && !session->openReport()->empty();
        awaitFuture(session->close());
        if (holds) {
            deck = file;
            break;
        }
    }
    if (!deck)
        GTEST_SKIP() << "no corpus deck with preserved items";
    awaitFuture(v.commands->openFiles({*deck}));
    spinUntil([&] {
        const auto& tabs = v.bloc->state()->tabs;
        return tabs.size() == 1 && v.view->bodyOf(tabs[0].id) &&
               v.view->bodyOf(tabs[0].id)->shows() == TabBody::Shows::document;
    });
    TabBody* body = v.view->bodyOf(v.bloc->state()->tabs[0].id);
    auto* banner = body->findChild<CompatBanner*>();
    ASSERT_TRUE(banner);
    auto* bar = banner->findChild<ux::UxNoticeBar*>();
    const int items = int(v.bloc->sessionFor(v.bloc->state()->tabs[0].id)->openReport()->items().size());
    EXPECT_TRUE(bar->noticeProps().message.contains(QString::number(items)));
    bar->noticeProps().actions.front().onPressed();
    spinUntil([&] { return v.window.findChild<CompatGroupList*>() != nullptr; });
    bar->noticeProps().onDismiss();
    spinUntil([&] { return body->findChild<CompatBanner*>() == nullptr; });
}

} // namespace workspace_view_test
