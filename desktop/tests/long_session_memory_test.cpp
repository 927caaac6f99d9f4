// What a long session keeps of the heap: a large deck closed gives back what it
// took, and a large deck edited for a long time holds no more than its caches'
// budgets. Measured with malloc's own figures over the real window, workspace,
// slide panel and editor.
#include "bench/grown_deck.h"
#include "bench/heap_use.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/tests/themed_window.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/app/workspace_commands.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "render/thumbnails/slide_thumbnails.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

using apptest::awaitFuture;
using apptest::spinUntil;

// Enough slides for what each keeps to stand out of the heap's noise; every
// slide holds a table, whose layout is the heaviest cached thing a slide makes.
constexpr int kSlides = 80;
// Editing needs a deck as large as those people edit for long: each new slide
// renumbers the slides after it, and each of those is drawn again.
constexpr int kEditedSlides = 200;
constexpr int kTableRows = 6;
constexpr int kTableColumns = 5;

// Every thumbnail of the tab's slide panel drawn from the current revision.
void waitForThumbnails(TabEditor& tab)
{
    spinUntil([&] {
        core::SlideThumbnailFeed* feed = tab.slidePanel() ? tab.slidePanel()->feed() : nullptr;
        if (!feed)
            return false;
        render::SlideThumbnails& thumbnails = feed->thumbnails();
        for (const QString& id : tab.slides().slideIds())
            if (!thumbnails.isCurrent(id))
                return false;
        return true;
    });
}

struct LongSession : apptest::WorkspaceWindow {
    // A deck of kSlides slides saved at `path` and closed again: `source` grown by
    // copies of its slides, or without one a new deck whose slide holds a table,
    // copied. Read back from the file, every slide has tables of its own.
    void writeDeck(const QString& path, const QString& source = {}, int slides = kSlides)
    {
        TabEditor& tab = source.isEmpty() ? newDeck(1) : open(source);
        if (source.isEmpty()) {
            ASSERT_NE(tab.objectActions(), nullptr);
            ASSERT_TRUE(tab.objectActions()->insertTable(kTableRows, kTableColumns));
        }
        bench::growDeck(tab.slides(), slides);
        ASSERT_EQ(tab.slides().slideIds().size(), slides);
        auto save = std::make_shared<core::WorkspaceSaveRequested>(tab.tabId(), path);
        const auto saved = save->result.future();
        bloc->add(save);
        ASSERT_EQ(awaitFuture(saved), core::SaveAttempt::saved);
        close(tab);
    }

    TabEditor& open(const QString& path)
    {
        const size_t before = bloc->state()->tabs.size();
        (void)window->commands()->openFiles({path});
        spinUntil([&] {
            const auto state = bloc->state();
            return state->tabs.size() == before + 1 && !state->tabs.back().opening
                && window->workspace()->editorOf(state->tabs.back().id)
                && window->workspace()->activeEditor() == window->workspace()->editorOf(state->tabs.back().id);
        });
        return *window->workspace()->activeEditor();
    }

    void close(TabEditor& tab)
    {
        const QString id = tab.tabId();
        EXPECT_TRUE(awaitFuture(window->commands()->closeTab(id)));
        spinUntil([&] { return !bloc->state()->tab(id); });
        settle(300);
    }

    // Lets the frames run. The test calls the window from outside any event loop,
    // where Qt keeps what was given to deleteLater until one starts; the program
    // always runs in one, so those go here as they would there.
    static void settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return timer.elapsed() >= ms;
        });
    }

    QTemporaryDir folder;
};

TEST(LongSessionMemory, ADeckOpenedAndClosedAgainAndAgainLeavesNothingBehind)
{
    LongSession session;
    const QString path = session.folder.filePath(QStringLiteral("tables.pptx"));
    session.writeDeck(path);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    constexpr int kCycles = 5;
    int64_t afterFirst = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        TabEditor& tab = session.open(path);
        ASSERT_EQ(tab.slides().slideIds().size(), kSlides);
        waitForThumbnails(tab);
        session.close(tab);
        EXPECT_EQ(render::SlideThumbnails::heldImages(), 0) << "cycle " << cycle;
        if (cycle == 1)
            afterFirst = bench::heapInUse();
    }
    ASSERT_GT(afterFirst, 0) << "malloc gave no figures";
    // What the first cycle leaves (fonts loaded, the start view's pictures, spare
    // blocks kept for the next reading) stays; the later cycles may add only
    // noise, far below what one open deck takes (its tables' layouts kept after
    // the close made this about 13 MB a cycle).
    const double growthPerCycle = double(bench::heapInUse() - afterFirst) / (kCycles - 1);
    EXPECT_LT(growthPerCycle, 256.0 * 1024) << "bytes kept per cycle";
}

TEST(LongSessionMemory, EditingALargeDeckForLongKeepsTheHeapWithinTheCachesBudgets)
{
    // Tables as another program writes them, each slide with its own.
    const QString corpusDeck =
        QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__tbl-cell.pptx");
    if (!QFileInfo::exists(corpusDeck))
        GTEST_SKIP() << "the shared corpus is missing";
    LongSession session;
    const QString path = session.folder.filePath(QStringLiteral("tables.pptx"));
    session.writeDeck(path, corpusDeck, kEditedSlides);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    TabEditor& tab = session.open(path);
    waitForThumbnails(tab);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    };
    const auto type = [&](const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
    };
    // One cycle as a person makes it: a new slide after the current one, a text
    // box of three lines on it, out of the box, and the slide deleted again. The
    // new slide moves every slide after it, so their numbers and thumbnails change.
    const auto cycle = [&] {
        QTest::mouseClick(&tab.area()->canvas(), Qt::LeftButton, {}, QPoint(4, 4));
        press(Qt::Key_M, Qt::ControlModifier);
        ASSERT_EQ(tab.slides().slideIds().size(), kEditedSlides + 1);
        session.window->run(AppCommand::insertTextBox);
        type(QStringLiteral("The first line of the box"));
        press(Qt::Key_Return);
        type(QStringLiteral("a second one"));
        press(Qt::Key_Return);
        type(QStringLiteral("and the third"));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        tab.parts().slidePanelFocus->requestFocus();
        press(Qt::Key_Delete);
        ASSERT_EQ(tab.slides().slideIds().size(), kEditedSlides);
        waitForThumbnails(tab);
        LongSession::settle(50);
    };
    // The first cycles fill the caches up to what they hold for this deck (the
    // undo history keeps 200 steps, each cycle makes about ten). After that the
    // heap goes up and down as the caches let old entries go in batches; the most
    // it reaches must not climb from one stretch of cycles to the next.
    constexpr int kWarmCycles = 20;
    constexpr int kStretch = 10;
    for (int i = 0; i < kWarmCycles; ++i) {
        cycle();
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << "cycle " << i + 1;
    }
    std::vector<int64_t> peaks;
    for (int stretch = 0; stretch < 3; ++stretch) {
        int64_t peak = 0;
        for (int i = 0; i < kStretch; ++i) {
            cycle();
            ASSERT_FALSE(testing::Test::HasFatalFailure()) << "a cycle after the first " << kWarmCycles;
            peak = std::max(peak, bench::heapInUse());
        }
        ASSERT_GT(peak, 0) << "malloc gave no figures";
        peaks.push_back(peak);
    }
    // A table's layouts kept for every version drawn made this about 3 MB a cycle.
    EXPECT_LT(double(peaks.back() - peaks.front()) / (2 * kStretch), 512.0 * 1024)
        << "bytes kept per cycle, from the first stretch's peak to the last's";
}

} // namespace
} // namespace pellavo::desktop
