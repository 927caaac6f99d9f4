/*
 * Tests how media bytes become play files: they are written below "media-play" in the service's
 * folder, handed to the player by path and removed after use. probeClip does this for a single
 * question, while stageSupport keeps its files until release() is called. Service installs a
 * process-wide DesktopMedia for one test, with a FakeBackend that records what it was asked and
 * answers as told, so no real player runs.
 */
#include "core/tests/session_support.h"

#include "core/media/desktop_media.h"
#include "model/media/media_item.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace desktop_media_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;
using Probed = std::optional<MediaProbe>;

model::Ref<model::MediaItem> item(const QString& id, model::MediaKind kind)
{
    return model::makeRef<model::MediaItem>(id, kind, QString(), 100, QString(64, u'0'),
                                            model::MediaSource{model::MediaSourceKind::package, "ppt/media/" + id});
}

// The tests call this again for each comparison instead of keeping one array, so equal items must
// give equal bytes.
QByteArray videoBytes()
{
    return MediaStandIn::of(*item("v", model::MediaKind::video));
}

// These bytes must pass for an audio item and be refused for a video item; the tests below rely on
// both.
QByteArray waveBytes()
{
    QByteArray out = QByteArray::fromHex("52494646" "2c000000" "57415645" "666d7420" "10000000" "0100" "0100"
                                         "401f0000" "803e0000" "0200" "1000" "64617461" "08000000");
    out.append(8, '\0');
    return out;
}

// Everything left under the base folder's "media-play", recursively.
QStringList leftUnder(const QString& base)
{
    QStringList out;
    // A base without "media-play" gives an empty list as well, so the tests do not depend on
    // whether the folder itself is removed.
    const QDir root(base + "/media-play");
    for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        out << info.fileName();
    return out;
}

// "none" is an answer without a result, "fails" is a future that ends in an error, and "throws"
// leaves probe() before there is any future. The caller has to turn all three into an empty probe.
enum class Outcome { answers, none, fails, throws };

// Sees each probe with the file as it stood when asked.
class FakeBackend final : public VideoPlayerStageBackend {
public:
    struct Call {
        QString path;
        QWidget* overlay;
        bool video;
        QByteArray bytes;
    };
    Outcome outcome = Outcome::answers;
    std::vector<Call> calls;
    std::vector<QString> opened;

    void open(const QString& path, bool, Opened done) override
    {
        opened.push_back(path);
        // Answers at once, inside the call, and without a player.
        done(nullptr);
    }
    model::Future<Probed> probe(const QString& path, QWidget* overlay, bool video) override
    {
        // The bytes are read now because probeClip removes the file before the test can look at
        // it.
        calls.push_back({path, overlay, video, fileBytes(path)});
        switch (outcome) {
        case Outcome::answers:
            // The status differs for video and audio, so the test can tell that the flag reached
            // the backend and the answer came back.
            return model::Future<Probed>::ready(MediaProbe{std::chrono::seconds(3), QSize(640, 360), std::nullopt,
                                                           video ? "sem-overlay" : "som"});
        case Outcome::none: return model::Future<Probed>::ready(std::nullopt);
        case Outcome::fails:
            return model::Future<Probed>::failed(std::make_exception_ptr(std::runtime_error("player gone")));
        case Outcome::throws: throw std::runtime_error("no player");
        }
        return {};
    }
};

// Installs a service over a fresh folder for one test and removes it after.
struct Service {
    QTemporaryDir dir;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    Service()
    {
        ensureApp();
        DesktopMedia::install(std::make_shared<DesktopMedia>(backend, dir.path()));
    }
    // The destructor body runs before the members go, so the service is uninstalled before the
    // temporary folder is removed. A service left installed would break the test that expects
    // none.
    ~Service() { DesktopMedia::install(nullptr); }
};

TEST(ProbeClip, NoServiceGivesNone)
{
    ensureApp();
    // A precondition: without it, a service left by another test would make the next check
    // meaningless.
    ASSERT_EQ(DesktopMedia::current(), nullptr);
    EXPECT_EQ(await(probeClip(*item("v1", model::MediaKind::video), videoBytes())), std::nullopt);
}

TEST(ProbeClip, ProbesThePlayFileAndAlwaysReleasesIt)
{
    struct Case {
        const char* name;
        model::MediaKind kind;
        Outcome outcome;
        bool probed;
    };
    const Case cases[] = {
        {"video answered", model::MediaKind::video, Outcome::answers, true},
        {"audio answered", model::MediaKind::audio, Outcome::answers, true},
        {"does not open", model::MediaKind::video, Outcome::none, false},
        {"probe fails", model::MediaKind::video, Outcome::fails, false},
        {"probe throws", model::MediaKind::audio, Outcome::throws, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and backend, so the call count and the leftovers belong to
        // that case alone.
        Service service;
        service.backend->outcome = c.outcome;
        QWidget overlay;
        const bool video = c.kind == model::MediaKind::video;
        const QByteArray bytes = video ? videoBytes() : waveBytes();

        const Probed probe = await(probeClip(*item("m1", c.kind), bytes, &overlay));

        // The probe is asked once, whatever comes of it; a failure is not tried again.
        ASSERT_EQ(service.backend->calls.size(), 1u);
        const FakeBackend::Call& call = service.backend->calls[0];
        EXPECT_TRUE(call.path.startsWith(service.dir.path() + "/media-play/")) << call.path.toStdString();
        EXPECT_EQ(call.bytes, bytes);
        EXPECT_EQ(call.video, video);
        EXPECT_EQ(call.overlay, &overlay);
        // A failed or throwing probe arrives as an empty value and not as an error, since await
        // must return here in all five cases.
        EXPECT_EQ(probe.has_value(), c.probed);
        if (probe) {
            EXPECT_EQ(probe->status, video ? "sem-overlay" : "som");
        }
        // The play file is gone by the time the answer is there, after failures too.
        EXPECT_FALSE(QFileInfo::exists(call.path));
        EXPECT_EQ(leftUnder(service.dir.path()), QStringList());
    }
}

TEST(ProbeClip, NoPlayFileNoProbe)
{
    Service service;
    // A picture has no play file; audio bytes given for a video item are refused.
    EXPECT_EQ(await(probeClip(*item("p1", model::MediaKind::image), videoBytes())), std::nullopt);
    EXPECT_EQ(await(probeClip(*item("v1", model::MediaKind::video), waveBytes())), std::nullopt);
    EXPECT_EQ(await(probeClip(*item("v2", model::MediaKind::video), QByteArray())), std::nullopt);
    // All three items were turned away before the backend was asked.
    EXPECT_TRUE(service.backend->calls.empty());
    EXPECT_EQ(leftUnder(service.dir.path()), QStringList());
}

TEST(DesktopMediaStageSupport, PlayFilesComeAndGoThroughTheSet)
{
    Service service;
    const auto media = DesktopMedia::current();
    std::map<QString, int> asked;
    // Supplies the bytes and counts the requests for each id, which shows below when a file was
    // reused.
    engine::StageMediaSupport support = DesktopMedia::stageSupport(*media, [&](const model::MediaItem& media) {
        ++asked[media.id()];
        return model::Future<std::optional<QByteArray>>::ready(media.id() == "a1" ? waveBytes() : videoBytes());
    });
    EXPECT_EQ(support.backend, service.backend.get());
    EXPECT_EQ(static_cast<VideoPlayerStageBackend*>(support.backend)->timeout(), std::chrono::seconds(15));

    const auto fileOf = [&](const model::MediaItem& media) {
        model::Promise<std::optional<QString>> got;
        // Turns the callback into a future. The lambda completes its own copy of the promise,
        // which shares its state with the one read below.
        support.fileFor(media, [got](std::optional<QString> path) mutable { got.complete(std::move(path)); });
        return await(got.future());
    };
    const std::optional<QString> video = fileOf(*item("v1", model::MediaKind::video));
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->startsWith(service.dir.path() + "/media-play/"));
    EXPECT_EQ(fileBytes(*video), videoBytes());
    // This is a new item object with the same id, and it gets the path of the file already made.
    EXPECT_EQ(fileOf(*item("v1", model::MediaKind::video)), video);
    const std::optional<QString> audio = fileOf(*item("a1", model::MediaKind::audio));
    ASSERT_TRUE(audio);
    EXPECT_EQ(fileBytes(*audio), waveBytes());
    EXPECT_EQ(fileOf(*item("p1", model::MediaKind::image)), std::nullopt);
    // Two requests for "v1" fetched its bytes once.
    EXPECT_EQ(asked["v1"], 1);

    support.release();
    EXPECT_FALSE(QFileInfo::exists(*video));
    EXPECT_FALSE(QFileInfo::exists(*audio));
    // After release() the set makes no more files: a new item gets none, and its bytes are not
    // even asked for.
    EXPECT_EQ(fileOf(*item("v2", model::MediaKind::video)), std::nullopt);
    // count() is used because asked["v2"] would add the entry.
    EXPECT_EQ(asked.count("v2"), 0u);
    EXPECT_EQ(leftUnder(service.dir.path()), QStringList());
}

} // namespace desktop_media_test
