/*
 * Checks how files opened on the runner's side reach the library, and how the runner answers the
 * library's own calls, with both ends in one process. Each direction has its own messenger: the
 * library calls out on toRunner and listens on toLibrary. Opened files queue in the delegate until
 * the library first calls takeOpened; later ones go out as "opened" calls. The error codes are
 * tested twice, on raw encoded replies and through the workspace channel built above them.
 */
#include "core/app/workspace/files_channel.h"
#include "desktop/shared/desktop_files_channel.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/channel/method_channel.h"
#include "runner/host/runner_host.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace runner_host_test {

using namespace pellavo;
using desktop::apptest::awaitFuture;

// The debug lines the channel prints while a test runs.
QStringList g_warnings;
// A Qt message handler is a plain function pointer and cannot carry state, so the lines go into a
// global.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

// One runner and one library, each with its own messenger for the calls it receives.
struct Sides {
    Sides() { desktop::apptest::ensureGuiApp(); }
    // The order of the members matters: the delegate keeps the address of toLibrary and the host
    // is built on the delegate, so each is declared after what it uses.
    ox::BinaryMessenger toLibrary;
    ox::BinaryMessenger toRunner;
    runner::AppDelegate delegate{&toLibrary};
    runner::FilesChannelHost host{delegate};
};

TEST(RunnerFiles, FilesOpenedBeforeTheLibraryWaitForTakeOpenedAndLaterOnesAreSent)
{
    Sides s;
    s.host.attach(s.toRunner);
    desktop::DesktopFilesChannel library(&s.toRunner, &s.toLibrary);
    QSignalSpy opened(&library, &desktop::DesktopFilesChannel::opened);

    // The web address between the two local files is dropped and the order of the others stays.
    s.delegate.openUrls({QUrl::fromLocalFile("/decks/a.pptx"), QUrl("https://example.org/b.pptx"),
                         QUrl::fromLocalFile("/decks/c.odp")});
    s.delegate.openUrls({QUrl("https://example.org/only-web.pptx")});
    EXPECT_EQ(s.delegate.pendingOpen(), (QStringList{"/decks/a.pptx", "/decks/c.odp"}));
    EXPECT_FALSE(s.delegate.libraryReady());
    EXPECT_EQ(opened.count(), 0);

    // The first take does two things: it hands over the queue and marks the library as ready,
    // which ends the queueing.
    EXPECT_EQ(awaitFuture(library.takeOpened()), (QStringList{"/decks/a.pptx", "/decks/c.odp"}));
    EXPECT_TRUE(s.delegate.libraryReady());
    EXPECT_TRUE(awaitFuture(library.takeOpened()).isEmpty());

    s.delegate.openUrls({QUrl::fromLocalFile("/decks/later.pptx")});
    // Nothing is awaited here: the signal has to be out by the time openUrls returns.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toStringList(), QStringList{"/decks/later.pptx"});
    EXPECT_TRUE(s.delegate.pendingOpen().isEmpty());

    // What the library keeps of an "opened" call: the texts, even none.
    ox::MethodChannel runnerCalls(QStringLiteral("pellavo/files"), &s.toLibrary);
    (void)runnerCalls.invokeMethod(nullptr, QStringLiteral("opened"), QVariantList{7, "/x.pptx", "/y.odp"});
    (void)runnerCalls.invokeMethod(nullptr, QStringLiteral("opened"), QVariantList{});
    // One from later.pptx and two from the calls above; the number 7 is no text and drops out, and
    // the empty list still emits.
    ASSERT_EQ(opened.count(), 3);
    EXPECT_EQ(opened.at(1).at(0).toStringList(), (QStringList{"/x.pptx", "/y.odp"}));
    EXPECT_TRUE(opened.at(2).at(0).toStringList().isEmpty());
}

TEST(RunnerFiles, TheRunnerRefusesBookmarksAndAnswersBadArgumentsWithArgs)
{
    Sides s;
    namespace codec = ox::standard_method_codec;
    struct Case {
        const char* method;
        QVariant arguments;
        const char* code; // none: a success; "-": not implemented
    };
    const Case cases[] = {
        {"bookmark", QVariantMap{{"path", "/decks/a.pptx"}}, "create"},
        {"bookmark", QVariantMap{{"path", 3}}, "args"},
        {"bookmark", QVariant(), "args"},
        {"resolve", QVariantMap{{"bytes", QByteArray("bm")}}, "resolve"},
        {"resolve", QVariantMap{{"bytes", "not bytes"}}, "args"},
        {"stopAccess", QVariantMap{{"path", "/never.pptx"}}, nullptr},
        {"stopAccess", QVariant(42), nullptr},
        {"takeOpened", QVariant(), nullptr},
        {"print", QVariant(), "-"},
    };
    for (const Case& c : cases) {
        const QByteArray reply = s.host.answer(codec::encodeCall({QString::fromLatin1(c.method), c.arguments}));
        // An unknown method gives empty bytes, not an envelope, so this check has to come before
        // the decoding.
        if (c.code && QByteArray(c.code) == "-") {
            EXPECT_TRUE(reply.isEmpty()) << c.method;
            continue;
        }
        try {
            (void)codec::decodeEnvelope(reply);
            EXPECT_EQ(c.code, nullptr) << c.method << " answered a success";
        } catch (const ox::ChannelError& e) {
            // A row that expects success compares with an empty code here, so an unexpected error
            // fails the test.
            EXPECT_EQ(e.code, QString::fromLatin1(c.code ? c.code : "")) << c.method;
        }
    }

    // The workspace's channel over it: no bookmark, no resolution, and a path
    // that is used as it is.
    s.host.attach(s.toRunner);
    core::MacFilesChannel files(std::make_shared<desktop::ChannelFilesMethods>(&s.toRunner));
    g_warnings.clear();
    // The handler is global to the process, so it is put back right after the three calls.
    // stopAccess adds no line to the two expected ones.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    EXPECT_FALSE(files.bookmark("/decks/a.pptx"));
    EXPECT_FALSE(files.resolve("bm"));
    files.stopAccess("/decks/a.pptx");
    qInstallMessageHandler(previous);
    // A refusal is told by its code, which says which step the runner refused.
    EXPECT_EQ(g_warnings, (QStringList{QStringLiteral("arquivos: o bookmark não saiu (create)"),
                                       QStringLiteral("arquivos: o bookmark não resolveu (resolve)")}));
    // Without a runner the failure is no refusal: it reaches the caller.
    core::MacFilesChannel lonely(std::make_shared<desktop::ChannelFilesMethods>(nullptr));
    EXPECT_THROW((void)lonely.bookmark("/decks/a.pptx"), ox::ChannelNotImplemented);
}

TEST(RunnerFiles, TakeOpenedWithoutARunnerGivesAnEmptyList)
{
    desktop::apptest::ensureGuiApp();
    // No handler listens on this messenger, yet takeOpened gives an empty list where bookmark
    // above throws.
    ox::BinaryMessenger nobody;
    ox::BinaryMessenger incoming;
    desktop::DesktopFilesChannel library(&nobody, &incoming);
    EXPECT_TRUE(awaitFuture(library.takeOpened()).isEmpty());
}

} // namespace runner_host_test
