/*
 * Runs real document sessions against fake time and checks when recovery copies and autosaves
 * happen. A test writes a deck through the fixture, opens it, types into it and moves the clock
 * with `advance`, which lets the work of each fired timer finish before the next one is looked at.
 * Results are read from the session's status and from the recovery.json in its recovery folder, so
 * a copy counts only once it is on disk. Fake time moves only through `advance`; saving, typing
 * and closing take none. Sessions are closed at the end of their use, while the fixture's folder
 * still exists.
 */
#include "core/tests/session_support.h"

#include "core/documents/recovery_record.h"

#include <QFileInfo>

#include <functional>

namespace session_timers_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

// A missing recovery.json reads as empty bytes, and the tests count on that giving no record.
std::optional<RecoveryRecord> recordOf(const SessionFixture& f, const DocumentSession& session)
{
    return RecoveryRecord::fromJson(fileBytes(f.recoveryFolder(session) + QStringLiteral("/recovery.json")));
}

// Moves fake time to `ms` letting every write a timer starts finish, and notes
// when each copy began (seconds after the start).
void advance(SessionFixture& f, DocumentSession& session, int64_t ms, std::vector<int64_t>* copies = nullptr,
             bool includeDue = true)
{
    // Settling inside the callback keeps the clock at the moment the timer fired until its write
    // is done. A timer armed by that write's outcome then counts from that moment and can still
    // fire in the same advance.
    f.timers->advanceTo(ms, [&] {
        SessionFixture::settle(session);
        if (!copies)
            return;
        if (const auto record = recordOf(f, session)) {
            // `now() - nowMs()` is the instant fake time started, so a record stamped 15000 ms
            // after it gives 15. Fractions of a second are cut off.
            const int64_t origin = f.timers->now().toMSecsSinceEpoch() - f.timers->nowMs();
            const int64_t began = (record->instant.toMSecsSinceEpoch() - origin) / 1000;
            // The same record is read again after a timer that wrote no new copy, so a repeated
            // second is not noted twice.
            if (copies->empty() || copies->back() != began)
                copies->push_back(began);
        }
    }, includeDue);
}

} // namespace

TEST(SessionTimers, OneChangeIsCopiedFifteenSecondsLater)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.pptx")));
    SessionFixture::type(*session);
    std::vector<int64_t> copies;
    // One millisecond short of the delay shows the copy is not early; the long advance after it
    // shows it comes once and is not repeated.
    advance(f, *session, 14999, &copies);
    EXPECT_TRUE(copies.empty());
    advance(f, *session, 100000, &copies);
    EXPECT_EQ(copies, std::vector<int64_t>({15}));
    const auto record = recordOf(f, *session);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->changes, session->state().revision());
    EXPECT_EQ(record->original, session->identity());
    // Nothing new: a second write leaves the copy as it is; force writes a new generation.
    await(session->writeRecovery());
    EXPECT_EQ(recordOf(f, *session)->generation, 1);
    await(session->writeRecovery(true));
    EXPECT_EQ(recordOf(f, *session)->generation, 2);
    await(session->close());
}

// A deck no file holds (opened from a template, made from a PDF or a template)
// is unsaved before any edit: its copy comes 15 s after it was made, and a
// save ends it. A new deck nobody touched is not unsaved work.
TEST(SessionTimers, ADeckNoFileHoldsIsCopiedFifteenSecondsAfterItIsMadeUntilSaved)
{
    // The cases share one clock: the first starts at 0, the next at 100000 and the last at 200000,
    // so the expected copies are at 15 and 115 seconds.
    SessionFixture f;
    const QString potx = f.path(QStringLiteral("deck.potx"));
    ASSERT_TRUE(QFile::copy(f.writeDeck(QStringLiteral("deck.pptx")), potx));
    struct Case {
        const char* name;
        std::function<std::shared_ptr<DocumentSession>()> make;
        bool work;
    };
    // Each session is made by a call inside the loop, so its delay counts from its own start and
    // not from when the table is built.
    const Case cases[] = {
        {"template file", [&] { return f.open(potx); }, true},
        {"made from a PDF or a template", [&] { return f.env->createNew(model::blankPresentation(), f.newId(), true); }, true},
        {"new and untouched", [&] { return f.env->createNew(model::blankPresentation(), f.newId()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = c.make();
        const int64_t start = f.timers->nowMs();
        EXPECT_EQ(session->status(), c.work ? SaveStatus::unsaved : SaveStatus::clean);
        EXPECT_EQ(session->hasUnsavedChanges(), c.work);
        std::vector<int64_t> copies;
        advance(f, *session, start + 14999, &copies);
        EXPECT_TRUE(copies.empty());
        advance(f, *session, start + 100000, &copies);
        EXPECT_EQ(copies.size(), c.work ? 1u : 0u);
        if (c.work) {
            EXPECT_EQ(copies.front(), (start + 15000) / 1000);
            // `nextId` has grown with each session made, which gives every case its own file name.
            ASSERT_EQ(await(session->save(f.path(QStringLiteral("saved-%1.pptx").arg(f.nextId)))), SaveAttempt::saved);
            EXPECT_EQ(session->status(), SaveStatus::clean);
            EXPECT_FALSE(session->hasUnsavedChanges());
            await(session->recovery().settled()); // the copy goes in the background
            EXPECT_FALSE(recordOf(f, *session));
        }
        await(session->close());
    }
}

TEST(SessionTimers, ACopyNamesTheRevisionItStagedAlsoWhenEditedWhileMediaWereAwaited)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.odp")));
    std::vector<std::pair<SessionActivity, model::Presentation>> seen;
    session->setActivityObserver(
        [&](SessionActivity a, const model::Presentation& p) { seen.emplace_back(a, p); });
    SessionFixture::type(*session);
    // While this promise is open, the recovery write has a picture to wait for, which holds it in
    // the middle.
    model::Promise<std::optional<QByteArray>> picture;
    session->addPendingMedia(QStringLiteral("i_later"), picture.future());
    auto write = session->writeRecovery();
    QCoreApplication::processEvents();
    // Typed while the copy waits for the picture: the copy holds it.
    SessionFixture::type(*session, QStringLiteral(" meanwhile"));
    // Completing without bytes is enough to release the write; the test needs the wait, not a
    // picture.
    picture.complete(std::nullopt);
    await(write);

    const auto record = recordOf(f, *session);
    ASSERT_TRUE(record);
    // The revision here includes the second edit, so a copy labelled with the revision at the call
    // to `writeRecovery` would fail.
    EXPECT_EQ(record->changes, session->state().revision());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].first, SessionActivity::copying);
    EXPECT_EQ(seen.back().first, SessionActivity::copied);
    EXPECT_TRUE(seen.back().second.sameAs(session->state().current()));
    // It is current: nothing more to write.
    await(session->writeRecovery());
    EXPECT_EQ(recordOf(f, *session)->generation, 1);
    await(session->close());
}

// Changes 10 s apart never leave 15 quiet seconds, so the copy comes 60 s after the first change
// not yet copied: 0 + 60, then 70 + 60 = 130.
TEST(SessionTimers, ChangesEveryTenSecondsAreCopiedAtSixtyAndOneHundredThirty)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.pptx")));
    std::vector<int64_t> copies;
    // Each change comes before a timer due at the same moment.
    for (int64_t t = 0; t <= 140000; t += 10000) {
        // At 60000 the due timer is left armed, the change is typed, and the next advance fires
        // the timer still at 60. The copy thus holds that change. Firing first would leave it
        // uncopied and move the second copy to 120.
        advance(f, *session, t, &copies, false);
        SessionFixture::type(*session, QString::number(t));
    }
    EXPECT_EQ(copies, std::vector<int64_t>({60, 130}));
    await(session->close());
}

TEST(SessionTimers, FailedCopiesRetryAfterFifteenThirtyFortyFiveThenSixtySeconds)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.pptx")));
    // A file where each of the next five generation folders would go fails those writes.
    for (int g = 1; g <= 5; ++g)
        writeFile(f.recoveryFolder(*session) + QStringLiteral("/g%1").arg(g), "x");
    SessionFixture::type(*session);
    advance(f, *session, 15000);
    std::vector<int64_t> delays;
    // The first attempt at 15 s fails, and the retries come at 30, 60, 105, 165 and 225 s. Each
    // attempt takes the next generation number, so the five blocked folders fail five attempts and
    // the sixth writes generation 6.
    for (int failure = 1; failure <= 5; ++failure) {
        EXPECT_EQ(session->recoveryFailures(), failure);
        const auto armed = f.timers->armedDelays();
        // Only the retry may be armed, and `front()` below needs an entry.
        ASSERT_EQ(armed.size(), 1u);
        delays.push_back(armed.front() / 1000);
        advance(f, *session, f.timers->nowMs() + armed.front());
    }
    EXPECT_EQ(delays, std::vector<int64_t>({15, 30, 45, 60, 60}));
    EXPECT_EQ(session->recoveryFailures(), 0);
    ASSERT_TRUE(recordOf(f, *session));
    EXPECT_EQ(recordOf(f, *session)->generation, 6);
    await(session->close());
}

TEST(SessionTimers, UndoingToTheSavedRevisionRemovesTheCopy)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.pptx")));
    SessionFixture::type(*session);
    advance(f, *session, 20000);
    ASSERT_TRUE(session->recovery().hasRecord());
    session->state().undo();
    // The record is gone for the session as soon as the undo returns; the file itself is sure to
    // be gone only after `settled()`.
    EXPECT_FALSE(session->recovery().hasRecord());
    await(session->recovery().settled());
    EXPECT_FALSE(QFileInfo::exists(f.recoveryFolder(*session) + QStringLiteral("/recovery.json")));
    EXPECT_TRUE(f.timers->armedDelays().empty());
    // The lock file stays because the session is still open.
    EXPECT_TRUE(QFileInfo(f.recoveryFolder(*session) + QStringLiteral("/session.lock")).isFile());
    await(session->close());
}

TEST(SessionTimers, AutosaveRunsThirtySecondsAfterTheLastChangeOfAnOpenedFileOnly)
{
    SessionFixture f;
    auto opened = f.open(f.writeDeck(QStringLiteral("deck.odp")));
    opened->setAutosave(true);
    SessionFixture::type(*opened);
    advance(f, *opened, 20000);
    SessionFixture::type(*opened, QStringLiteral("2"));
    // The second change at 20000 restarts the 30 s, so the save is due at 50000. Counted from the
    // first change it would have come at 30000 and the status would already be clean.
    advance(f, *opened, 49999);
    EXPECT_EQ(opened->status(), SaveStatus::unsaved);
    advance(f, *opened, 50000);
    EXPECT_EQ(opened->status(), SaveStatus::clean);
    EXPECT_FALSE(opened->recovery().hasRecord()); // a save clears the copy

    // Keep-mine stops it.
    opened->keepMine();
    SessionFixture::type(*opened, QStringLiteral("3"));
    advance(f, *opened, 200000);
    EXPECT_EQ(opened->status(), SaveStatus::unsaved);
    await(opened->close());

    // A new document never autosaves, also after its first save.
    auto fresh = f.env->createNew(model::blankPresentation(), f.newId());
    fresh->setAutosave(true);
    SessionFixture::type(*fresh);
    ASSERT_EQ(await(fresh->save(f.path(QStringLiteral("fresh.odp")))), SaveAttempt::saved);
    // The save just made left the session clean, so a new change is needed for the unsaved status
    // below to prove that no autosave ran.
    SessionFixture::type(*fresh, QStringLiteral("2"));
    advance(f, *fresh, 400000);
    EXPECT_EQ(fresh->status(), SaveStatus::unsaved);
    await(fresh->close());
}

// A save in the middle of typing (a text open in the editor) would stall the
// keys: the tick waits a full delay again, and saves once the person stops.
TEST(SessionTimers, AnAutosaveWhileThePersonIsBusyWaitsAnotherDelayAndThenSaves)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.odp"));
    const QByteArray before = fileBytes(deck);
    auto session = f.open(deck);
    session->setAutosave(true);
    bool busy = true;
    session->setBusy([&busy] { return busy; });
    SessionFixture::type(*session);
    advance(f, *session, 30000);
    EXPECT_EQ(session->status(), SaveStatus::unsaved) << "an autosave ran while the person was busy";
    // Compared inside `EXPECT_TRUE` so that a failure does not print the whole file.
    EXPECT_TRUE(fileBytes(deck) == before) << "the file was written while the person was busy";
    advance(f, *session, 59999);
    EXPECT_EQ(session->status(), SaveStatus::unsaved) << "the busy tick did not wait a whole delay again";
    // Clearing the flag starts nothing by itself; the tick put off at 30000 finds it cleared at
    // 60000 and saves.
    busy = false;
    advance(f, *session, 60000);
    EXPECT_EQ(session->status(), SaveStatus::clean) << "the autosave never came once the person stopped";
    EXPECT_TRUE(fileBytes(deck) != before) << "the file was not written";
    // The callback refers to a local variable, so it is taken out before that variable goes out of
    // scope.
    session->setBusy(nullptr);
    await(session->close());
}

TEST(SessionTimers, AnAutosaveTickLeavesAFileChangedOnDiskAlone)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    session->setAutosave(true);
    SessionFixture::type(*session);
    // Removing the file stands for a change made outside the session. The tick must neither write
    // the file again nor report a problem, and the edit stays unsaved.
    QFile::remove(deck);
    advance(f, *session, 60000);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    EXPECT_FALSE(session->problem());
    EXPECT_FALSE(QFileInfo::exists(deck));
    await(session->close());
}

} // namespace session_timers_test
