/*
 * Runs the installed-font service on temporary folders that hold real faces renamed to family
 * names made up for the tests. SystemFonts scans in the background and its answers arrive through
 * the Qt event loop, so a test makes a request, pumps events with waitUntil until the callback has
 * filled an optional, and then looks at the service and its FontRegistry. Faces have to be in the
 * folder before the scan reaches it. Tests that depend on the engine's built-in faces load those
 * first.
 */
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_file_cache.h"
#include "render/fonts/fontconfig_matches.h"
#include "render/fonts/system_fonts.h"
#include "render/tests/gui_app.h"
#include "render/tests/text_fixture.h"
#include "render/text/slide_text_layouter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <thread>

namespace system_fonts_test {

using namespace pellavo::render;

// Answers are delivered by the event loop, so sleeping here without processing events would wait
// in vain. Each turn handles events for at most 20 ms. The last call of done lets an answer from
// the final turn count, and on a timeout the result is false for the caller to assert on.
template <class Done>
bool waitUntil(Done done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A real face installed under a family name of its own.
void install(const QString& folder, const QString& file, const char* asset, const QString& family)
{
    QDir().mkpath(folder);
    QFile out(folder + QLatin1Char('/') + file);
    // A failed ASSERT returns from this helper alone; the calling test goes on without the face.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(renameFontFace(AssetFontSource().load(QString::fromLatin1(asset)), family));
}

TEST(SystemFontsService, LoadsInstalledFamiliesOnDemandOnce)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    install(dir.path(), "a.ttf", "DMSans-Regular.ttf", QStringLiteral("Instalada Teste"));
    install(dir.path(), "b.ttf", "DMSans-Bold.ttf", QStringLiteral("Instalada Teste"));
    install(dir.path(), "c.ttf", "WorkSans-Regular.ttf", QStringLiteral("Work Sans")); // a built-in name
    FontRegistry registry;
    SystemFonts fonts(registry, {dir.path()}, false);

    // Built-in names answer at once without starting the scan.
    std::optional<bool> builtIn;
    fonts.ensureLoaded(QStringLiteral("Inter"), [&](bool ok) { builtIn = ok; });
    ASSERT_TRUE(waitUntil([&] { return builtIn.has_value(); }));
    EXPECT_TRUE(*builtIn);
    EXPECT_FALSE(fonts.scan().has_value());

    std::optional<bool> first;
    std::optional<bool> second;
    // The two spellings differ in case and name one family. The second request is made before any
    // event is processed, so it joins work already under way: two files give two reads, not four.
    fonts.loadFamilies({QStringLiteral("Instalada Teste"), QStringLiteral("instalada teste")},
                       [&](bool ok) { first = ok; });
    fonts.loadFamilies({QStringLiteral("Instalada Teste")}, [&](bool ok) { second = ok; });
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_TRUE(*first);
    EXPECT_EQ(fonts.state(), SystemFontsState::ready);
    EXPECT_EQ(fonts.faceReads(), 2) << "two faces read once for both askers";
    EXPECT_TRUE(registry.hasFamily(QStringLiteral("Instalada Teste")));
    EXPECT_EQ(registry.match(QStringLiteral("Instalada Teste"), true, false).toString(),
              QStringLiteral("FontMatch(Instalada Teste → Instalada Teste bold, exact)"));
    // Both faces enter the registry as one change, so the revision moves by one.
    EXPECT_EQ(registry.revision(), 1);
    // The installed copy of a built-in family never enters the catalogue.
    std::optional<bool> copy;
    fonts.loadFamilies({QStringLiteral("Work Sans")}, [&](bool ok) { copy = ok; });
    ASSERT_TRUE(waitUntil([&] { return copy.has_value(); }));
    // The catalogue omits the installed Work Sans, so this route answers false, while ensureLoaded
    // above answers true for the built-in name Inter.
    EXPECT_FALSE(*copy);

    // A family that is not installed answers false and is not remembered as failed.
    std::optional<bool> missing;
    fonts.ensureLoaded(QStringLiteral("Nao Instalada"), [&](bool ok) { missing = ok; });
    ASSERT_TRUE(waitUntil([&] { return missing.has_value(); }));
    EXPECT_FALSE(*missing);
    // A missing family is no failed load. The mark is for a family that was found but whose faces
    // could not be read, as in the test where the file vanishes.
    EXPECT_FALSE(fonts.hasFailed(QStringLiteral("Nao Instalada")));

    // The outer optional tells whether the callback has run, the inner one whether the family has
    // a face to preview it in. Waiting for the inner value would time out on a family without a
    // preview.
    std::optional<std::optional<QString>> preview;
    std::optional<SystemFontCatalog> catalog;
    fonts.whenScanned([&](const SystemFontCatalog& c) { catalog = c; });
    ASSERT_TRUE(waitUntil([&] { return catalog.has_value(); }));
    fonts.preview(catalog->byKey.at(QStringLiteral("instalada teste")), [&](std::optional<QString> p) { preview = p; });
    ASSERT_TRUE(waitUntil([&] { return preview.has_value(); }));
    EXPECT_EQ(*preview, QStringLiteral("Pellavo Instalada Teste regular")) << "a registered family previews itself";
}

// The file the font configuration lists for an engine family, when one does.
QString fileOfEngineFamily(const QString& family)
{
    // Searches the fonts that the application itself added to fontconfig's current configuration,
    // comparing the first family name of each. The set can be null, hence the test in the loop
    // condition. The strings belong to the patterns and must not be freed here; the returned path
    // is a copy.
    const QByteArray name = family.toUtf8();
    const FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int f = 0; set && f < set->nfont; ++f) {
        FcChar8* listed = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[f], FC_FAMILY, 0, &listed) == FcResultMatch
            && name == reinterpret_cast<const char*>(listed)
            && FcPatternGetString(set->fonts[f], FC_FILE, 0, &file) == FcResultMatch)
            return QFile::decodeName(reinterpret_cast<const char*>(file));
    }
    return {};
}

TEST(SystemFontsService, AnInstalledFaceIsRenamedPlacedAndQueriedBesideItsReadAndTheEngineTakesThatFile)
{
    (void)gui_app::loadedRegistry();
    // A name of each run's own, so that no earlier run left its renamed files.
    const QString family = QStringLiteral("Instalada Adiante %1").arg(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir dir;
    install(dir.path(), "a.ttf", "DMSans-Regular.ttf", family);
    install(dir.path(), "b.ttf", "DMSans-Bold.ttf", family);
    FontRegistry registry;
    SystemFonts fonts(registry, {dir.path()});
    // The counters are shared by the whole process and other tests may have moved them, so the
    // checks use the difference made by this load.
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    std::optional<bool> loaded;
    fonts.loadFamilies({family}, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    const FontconfigMatchCounts after = FontconfigMatches::counts();
    // Two faces give two queries prepared ahead, and both must be taken up. A lower second count
    // would mean that the engine had examined a file again by itself.
    EXPECT_EQ(after.queriesPrepared - before.queriesPrepared, 2) << "each face queried beside its read";
    EXPECT_EQ(after.queriesTaken - before.queriesTaken, 2) << "the engine queried the faces again";

    struct Expected {
        FontFaceStyle style;
        const char* file;
    };
    for (const Expected& e : {Expected{FontFaceStyle::regular, "a.ttf"}, Expected{FontFaceStyle::bold, "b.ttf"}}) {
        // The engine's name for a face joins the prefix, the family and the style, as in "Pellavo
        // Texto Instalado regular".
        const QString runtime = QStringLiteral("Pellavo ") + family + QLatin1Char(' ') + fontFaceStyleName(e.style);
        SCOPED_TRACE(runtime.toStdString());
        QFile installed(dir.filePath(QString::fromLatin1(e.file)));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
        const QByteArray bytes = installed.readAll();
        const LoadedFontFace* face = registry.loadedFace(runtime);
        ASSERT_NE(face, nullptr);
        // Two versions of the face exist: the registry holds the bytes as installed, and the
        // engine reads a cached file whose bytes carry the runtime name, compared below.
        EXPECT_EQ(face->bytes, bytes) << "the registry keeps the installed face as read";
        EXPECT_EQ(registry.match(family, e.style == FontFaceStyle::bold, false).style, e.style);
        // The engine's face is the cache's file, and that file is the face renamed.
        const QString file = fileOfEngineFamily(runtime);
        ASSERT_FALSE(file.isEmpty()) << "the engine has no file for the family";
        EXPECT_TRUE(file.startsWith(FontFileCache::shared().folder() + QLatin1Char('/')));
        QFile placed(file);
        ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
        EXPECT_EQ(placed.readAll(), renameFontFace(bytes, runtime));
        placed.close();
        // Taken once: the engine's next query of the file is fontconfig's own.
        const int64_t taken = FontconfigMatches::counts().queriesTaken;
        // Asks about the same file once more by hand. The prepared answer was used up by the load,
        // so the count of taken queries must stay still. The returned pattern belongs to the
        // caller and has to be destroyed.
        FcPattern* again = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(QFile::encodeName(file).constData()), 0,
                                           FcConfigGetBlanks(nullptr), nullptr);
        EXPECT_NE(again, nullptr);
        FcPatternDestroy(again);
        EXPECT_EQ(FontconfigMatches::counts().queriesTaken, taken) << "a query made ahead was left behind";
        // The family name is new in every run, so files left in the shared cache folder would pile
        // up.
        QFile::remove(file);
    }
}

TEST(SystemFontsService, TheWorkerBuildsTheCatalogueOfTheFacesItLists)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    install(dir.path(), "a.ttf", "DMSans-Regular.ttf", QStringLiteral("Mantida"));
    install(dir.path(), "b.ttf", "WorkSans-Regular.ttf", QStringLiteral("Deixada"));
    auto alive = std::make_shared<int>(0);
    // Filled on the worker's thread and read here after the answer has arrived, so it needs no
    // lock.
    std::vector<std::thread::id> listedOn;
    std::optional<std::optional<SystemFontScanner::Scanned>> got;
    // Declared after the variables that the callbacks capture, so it is destroyed before them.
    pellavo::model::WorkerPool workers{QStringLiteral("pellavo.fonts.read")};
    SystemFontScanner::scanInBackground(
        workers, {dir.path()}, alive, [&](std::optional<SystemFontScanner::Scanned> scanned) { got = std::move(scanned); }, {},
        [&](const SystemFontFace& face) {
            listedOn.push_back(std::this_thread::get_id());
            // Returning false keeps the face out of the catalogue but not out of the scan, so the
            // scan below has two faces and the catalogue one family.
            return face.family != QStringLiteral("Deixada");
        });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->has_value());
    const SystemFontScanner::Scanned& scanned = **got;
    EXPECT_EQ(scanned.scan.faces.size(), 2u) << "the scan keeps every face";
    QStringList families;
    for (const SystemFontFamily& family : scanned.catalog.families)
        families << family.name;
    EXPECT_EQ(families, QStringList{QStringLiteral("Mantida")});
    // Checked before the loop, which would pass without testing anything if the list were empty.
    ASSERT_EQ(listedOn.size(), 2u);
    for (const std::thread::id& id : listedOn)
        EXPECT_NE(id, std::this_thread::get_id()) << "listed off the interface thread";
}

TEST(SystemFontsService, TextIsLaidOutBeforeTheScanEndsAndAgainInTheInstalledFace)
{
    (void)gui_app::loadedRegistry(); // the built-in faces in the engine
    QTemporaryDir dir;
    install(dir.path(), "t.ttf", "DMSans-Regular.ttf", QStringLiteral("Texto Instalado"));
    FontRegistry registry;
    SystemFonts fonts(registry, {dir.path()});
    std::optional<bool> loaded;
    // No events are processed between this request and the first layout, so the answer cannot come
    // in between, however fast the worker is.
    fonts.loadFamilies({QStringLiteral("Texto Instalado")}, [&](bool ok) { loaded = ok; });

    using namespace text_fixture;
    SlideTextLayouter layouter(registry);
    const auto b = body({paragraph({run(QStringLiteral("Um texto na fonte instalada"),
                                        runProps(QStringLiteral("Texto Instalado")))})});
    const auto before = layouter.layoutBody(b, 300, 100);
    // Nothing of the scan has reached this thread yet: the layout did not wait for it
    // and drew in a stand-in face.
    EXPECT_EQ(fonts.state(), SystemFontsState::scanning);
    EXPECT_FALSE(loaded.has_value());
    ASSERT_EQ(before->runs().size(), 1u);
    EXPECT_TRUE(before->runs().front().family.startsWith(QStringLiteral("Pellavo ")));
    EXPECT_NE(before->runs().front().family, QStringLiteral("Pellavo Texto Instalado regular"));
    EXPECT_GT(before->runs().front().width, 0);

    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    EXPECT_TRUE(*loaded);
    // The layouter and the body are the same as before, so a layout remembered from the first call
    // must not come back once the face has arrived.
    const auto after = layouter.layoutBody(b, 300, 100);
    ASSERT_EQ(after->runs().size(), 1u);
    EXPECT_EQ(after->runs().front().family, QStringLiteral("Pellavo Texto Instalado regular"));
}

TEST(SystemFontsService, PreviewsDrawAFamilyInItsOwnFaceOnlyWhenItHasTheLetters)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    install(dir.path(), "p.ttf", "WorkSans-Regular.ttf", QStringLiteral("Previa Teste"));
    // Latin faces lack Greek: a family named in Greek is never previewed in itself.
    install(dir.path(), "q.ttf", "WorkSans-Bold.ttf", QString::fromUtf16(u"Ελληνικά"));
    FontRegistry registry;
    SystemFonts fonts(registry, {dir.path()});
    std::optional<SystemFontCatalog> catalog;
    fonts.whenScanned([&](const SystemFontCatalog& c) { catalog = c; });
    ASSERT_TRUE(waitUntil([&] { return catalog.has_value(); }));
    std::optional<std::optional<QString>> latin;
    std::optional<std::optional<QString>> again;
    std::optional<std::optional<QString>> greek;
    // The first two requests ask for one family and share a read. The Greek family costs a read of
    // its own even though it ends without a preview, which makes two in all.
    fonts.preview(catalog->byKey.at(QStringLiteral("previa teste")), [&](std::optional<QString> p) { latin = p; });
    fonts.preview(catalog->byKey.at(QStringLiteral("previa teste")), [&](std::optional<QString> p) { again = p; });
    fonts.preview(catalog->byKey.at(fontFamilyKey(QString::fromUtf16(u"Ελληνικά"))),
                  [&](std::optional<QString> p) { greek = p; });
    ASSERT_TRUE(waitUntil([&] { return latin && again && greek; }));
    // The name contains the word prévia, which keeps the preview face apart from the one used for
    // text, "Pellavo Previa Teste regular".
    EXPECT_EQ(*latin, QString::fromUtf16(u"Pellavo prévia Previa Teste"));
    EXPECT_EQ(*again, *latin);
    EXPECT_EQ(fonts.faceReads(), 2) << "one read per family however many ask";
    EXPECT_FALSE(greek->has_value());
    EXPECT_FALSE(registry.hasFamily(QStringLiteral("Previa Teste"))) << "a preview is not a registered family";
}

// The cap is on the file as found: a face of exactly 12 MiB is previewed, one byte
// more is listed in the interface font.
TEST(SystemFontsService, PreviewsFacesUpToTwelveMebibytes)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    // Writes a real face followed by zero bytes up to the wanted file size. A font finds its
    // tables through offsets in its directory, so bytes after the last table do not change the
    // face.
    const auto padded = [&](const char* file, const QString& family, int64_t size) {
        QByteArray bytes = renameFontFace(AssetFontSource().load(QStringLiteral("WorkSans-Regular.ttf")), family);
        // Padding can only lengthen the file, so the face has to start out smaller than the
        // target.
        ASSERT_LT(bytes.size(), size);
        bytes.append(QByteArray(int(size - bytes.size()), '\0'));
        QFile out(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    // The cap is 12 * 1024 * 1024 = 12,582,912 bytes, and the second file is 12,582,913 bytes
    // long. Both are valid fonts, so size alone decides.
    padded("at.ttf", QStringLiteral("No Limite"), SystemFonts::kMaxPreviewBytes);
    padded("over.ttf", QStringLiteral("Acima Limite"), SystemFonts::kMaxPreviewBytes + 1);
    FontRegistry registry;
    SystemFonts fonts(registry, {dir.path()});
    std::optional<SystemFontCatalog> catalog;
    fonts.whenScanned([&](const SystemFontCatalog& c) { catalog = c; });
    ASSERT_TRUE(waitUntil([&] { return catalog.has_value(); }));
    // Once the callback has run, the service itself must hold the catalogue too.
    ASSERT_TRUE(fonts.catalog().has_value());
    std::optional<std::optional<QString>> at;
    std::optional<std::optional<QString>> over;
    fonts.preview(catalog->byKey.at(QStringLiteral("no limite")), [&](std::optional<QString> p) { at = p; });
    fonts.preview(catalog->byKey.at(QStringLiteral("acima limite")), [&](std::optional<QString> p) { over = p; });
    ASSERT_TRUE(waitUntil([&] { return at && over; }));
    EXPECT_EQ(*at, QStringLiteral("Pellavo prévia No Limite"));
    EXPECT_FALSE(over->has_value());
}

TEST(SystemFontsService, FacesThatCannotBeReadFailTheFamilyOnce)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    install(dir.path(), "v.ttf", "DMSans-Regular.ttf", QStringLiteral("Some Depois"));
    FontRegistry registry;
    SystemFonts fonts(registry, {dir.path()});
    std::optional<SystemFontCatalog> catalog;
    fonts.whenScanned([&](const SystemFontCatalog& c) { catalog = c; });
    ASSERT_TRUE(waitUntil([&] { return catalog.has_value(); }));
    // Confirms that the scan saw the face while it existed. Otherwise the load below would fail as
    // not installed, which leaves no mark.
    ASSERT_EQ(catalog->families.size(), 1u);
    // The file vanishes after the scan.
    QFile::remove(dir.filePath("v.ttf"));
    std::optional<bool> loaded;
    fonts.loadFamilies({QStringLiteral("Some Depois")}, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    EXPECT_FALSE(*loaded);
    // The family was requested with capitals and is looked up in lower case, so the mark does not
    // depend on spelling. Nothing was registered, and the revision stays at 0.
    EXPECT_TRUE(fonts.hasFailed(QStringLiteral("some depois")));
    EXPECT_EQ(registry.revision(), 0);
}

TEST(SystemFontsService, AnswersArrivingAfterTheServiceIsGoneAreDropped)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    install(dir.path(), "a.ttf", "DMSans-Regular.ttf", QStringLiteral("Tarde Demais"));
    FontRegistry registry;
    // Declared outside the block, like the registry, so that both outlive the service and a late
    // callback would show here.
    bool called = false;
    {
        SystemFonts fonts(registry, {dir.path()});
        // No events are processed before the block ends, so the request is still unanswered when
        // the service is destroyed.
        fonts.loadFamilies({QStringLiteral("Tarde Demais")}, [&](bool) { called = true; });
    } // gone while the scan runs
    QElapsedTimer timer;
    timer.start();
    // The test is for something that must not happen, so there is no condition to wait for. The
    // loop processes events for a fixed 300 ms to give a late answer the chance to be delivered.
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
    EXPECT_FALSE(registry.hasFamily(QStringLiteral("Tarde Demais")));
}

TEST(SystemFontsService, FaceSizeIsCheckedAgainWhenRead)
{
    gui_app::ensureGuiApp();
    QTemporaryDir dir;
    install(dir.path(), "g.ttf", "DMSans-Regular.ttf", QStringLiteral("Crescida"));
    const QString path = dir.filePath("g.ttf");
    const int64_t size = QFileInfo(path).size();
    // The arguments are the path, the index of the face within the file and the largest size
    // allowed. A file as large as the cap still passes; a cap one byte lower makes the same file
    // throw.
    EXPECT_NO_THROW((void)SystemFonts::readFace(path, 0, size));
    // The file grew past the cap since the scan measured it.
    EXPECT_THROW((void)SystemFonts::readFace(path, 0, size - 1), FontFormatError);
    // The file holds a single face, at index 0, so index 1 must throw although the size is within
    // the cap.
    EXPECT_THROW((void)SystemFonts::readFace(path, 1, size), FontFormatError) << "o arquivo mudou";
    // That is 50,331,648 bytes, four times the cap for previews, so a face can be too large to
    // preview and still be loaded for text.
    EXPECT_EQ(SystemFonts::kMaxFaceBytes, 48 * 1024 * 1024);
}

} // namespace system_fonts_test
