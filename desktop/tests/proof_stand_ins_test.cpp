// What a proof run puts in place of the platform: the views' platform chosen by
// name, a file shown in its folder written down instead of opened, and the
// runner asked to keep the run going.
#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/proof_config.h"
#include "desktop/app/dev/proof_file_revealer.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/channel/method_channel.h"
#include "ox_kit/theme/ox_theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pellavo::desktop {
namespace {

using apptest::awaitFuture;
namespace codec = ox::standard_method_codec;

// Matching ignores letter case and nothing else: "MacOS" and "WINDOWS" are found, while a leading
// space, a shortened "mac" and the enumerator's own spelling "linuxDesktop" all give no platform,
// as does an empty setting.
TEST(ProofStandIns, ThePlatformSettingNamesThreePlatformsInAnyCase)
{
    using P = ox::OxTargetPlatform;
    const std::vector<std::pair<QString, std::optional<P>>> cases = {
        {"macos", P::macOS},   {"MacOS", P::macOS},       {"WINDOWS", P::windows}, {"linux", P::linuxDesktop},
        {"Linux", P::linuxDesktop}, {"", std::nullopt},   {"ios", std::nullopt},   {" macos", std::nullopt},
        {"mac", std::nullopt}, {"linuxDesktop", std::nullopt},
    };
    for (const auto& [setting, platform] : cases)
        EXPECT_EQ(proofTargetPlatform(setting), platform) << setting.toStdString();
}

TEST(ProofStandIns, ShowingAFileWritesItsFolderAmongTheLinks)
{
    QTemporaryDir proof;
    ProofLinkLauncher links(proof.path());
    ProofFileRevealer revealer(links);
    EXPECT_TRUE(awaitFuture(revealer.reveal(QStringLiteral("/tmp/exportados/deck final.pdf"))));
    EXPECT_TRUE(awaitFuture(revealer.reveal(proof.filePath("salvar/deck.png"))));
    QFile written(links.file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(DevJson::parse(written.readAll().toStdString()),
              DevJson::array({"file:///tmp/exportados", ("file://" + proof.filePath("salvar")).toStdString()}));

    // A launcher that cannot write answers false.
    ProofLinkLauncher nowhere(proof.filePath("no/such/folder"));
    // The parents of this folder do not exist inside the temporary directory, so the write fails
    // and the answer reaches the caller through the future.
    EXPECT_FALSE(awaitFuture(ProofFileRevealer(nowhere).reveal(QStringLiteral("/tmp/a.pdf"))));
}

struct ActivityRunner {
    ActivityRunner(std::function<QByteArray(const ox::MethodCall&)> answer)
    {
        messenger.setMessageHandler(QStringLiteral("pellavo/activity"), [this, answer](const QByteArray& bytes) {
            calls.push_back(codec::decodeCall(bytes));
            return model::Future<QByteArray>::ready(answer(calls.back()));
        });
    }
    ox::BinaryMessenger messenger;
    std::vector<ox::MethodCall> calls;
};

// A message handler is a plain function pointer, so its lambda can capture nothing; the lines are
// kept in a function's static instead, and a test clears them before it starts.
std::vector<QString>& printed()
{
    static std::vector<QString> lines;
    return lines;
}

TEST(ProofStandIns, TheRunnerIsAskedForAnActivityAndARefusalIsPrinted)
{
    apptest::ensureGuiApp();
    QObject context;
    ActivityRunner agreeing([](const ox::MethodCall&) { return codec::encodeSuccess(true); });
    EXPECT_TRUE(awaitFuture(beginProofActivity(&agreeing.messenger, &context)));
    ASSERT_EQ(agreeing.calls.size(), 1u);
    EXPECT_EQ(agreeing.calls[0].method, "begin");
    EXPECT_EQ(agreeing.calls[0].arguments, QVariant(QStringLiteral("Pellavo: build de prova")));

    printed().clear();
    // The handler is process-wide. The four answers are kept in variables and checked only after
    // the default handler is back, so it is restored whatever they turn out to be.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { printed().push_back(text); });
    ActivityRunner refusing([](const ox::MethodCall&) { return codec::encodeError("sem-sessao", "no"); });
    const bool refused = awaitFuture(beginProofActivity(&refusing.messenger, &context));
    ActivityRunner silent([](const ox::MethodCall&) { return codec::encodeSuccess(QVariant()); });
    const bool noFlag = awaitFuture(beginProofActivity(&silent.messenger, &context));
    ox::BinaryMessenger without; // no activity channel
    const bool missing = awaitFuture(beginProofActivity(&without, &context));
    const bool noRunner = awaitFuture(beginProofActivity(nullptr, &context));
    qInstallMessageHandler(nullptr);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(noFlag) << "a missing answer counts as false";
    EXPECT_FALSE(missing);
    EXPECT_FALSE(noRunner);
    // Four calls came back false but one line is expected: an empty answer, a channel without a
    // handler and a null messenger all stay quiet.
    EXPECT_EQ(printed(), std::vector<QString>{"atividade: o runner recusou (sem-sessao)"}) << "only the refusal is printed";
}

} // namespace
} // namespace pellavo::desktop
