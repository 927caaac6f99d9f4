#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/fontconfig_matches.h"
#include "render/tests/gui_app.h"
#include "model/tests/other_thread.h"

#include <fontconfig/fontconfig.h>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextLayout>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fontconfig_matches_test {

using namespace pellavo::render;

// fontconfig's own match, past the program's.
FcPattern* fontconfigsOwnMatch(FcPattern* pattern)
{
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const auto own = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    FcResult result = FcResultNoMatch;
    return own(nullptr, pattern, &result);
}

QString familyOf(FcPattern* answer)
{
    FcChar8* family = nullptr;
    if (!answer || FcPatternGetString(answer, FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

// A pattern as Qt asks for one: family, size, the configuration's substitutions.
FcPattern* asked(const char* family, double pixelSize, FcValueBinding binding = FcValueBindingStrong)
{
    FcPattern* p = FcPatternCreate();
    FcValue value;
    value.type = FcTypeString;
    value.u.s = reinterpret_cast<const FcChar8*>(family);
    if (binding == FcValueBindingStrong)
        FcPatternAdd(p, FC_FAMILY, value, FcTrue);
    else
        FcPatternAddWeak(p, FC_FAMILY, value, FcTrue);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixelSize);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

// Lays out a line in `family` at `pixelSize` on a thread of its own (a new
// thread makes its own font engine) and answers how the matches went meanwhile.
FontconfigMatchCounts layOutOnANewThread(const QString& family, int pixelSize)
{
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    pellavo::test::onAnotherThread([&] {
        QFont font(family);
        font.setPixelSize(pixelSize);
        QTextLayout layout(QStringLiteral("Quarterly figures"), font);
        layout.beginLayout();
        (void)layout.createLine();
        layout.endLayout();
    });
    const FontconfigMatchCounts after = FontconfigMatches::counts();
    FontconfigMatchCounts made;
    made.asked = after.asked - before.asked;
    made.searched = after.searched - before.searched;
    made.forgotten = after.forgotten - before.forgotten;
    made.substitutionsAsked = after.substitutionsAsked - before.substitutionsAsked;
    made.substituted = after.substituted - before.substituted;
    return made;
}

TEST(FontconfigMatches, EachThreadsEngineAsksButAFaceAtASizeIsSearchedOnlyOnce)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install()) << "the program's FcFontMatch is not the one Qt calls";
    // A size no other test draws at, so the first thread's engine is new to the process.
    const QString carlito = FontRegistry::runtimeFamily(*BundledFonts::find(QStringLiteral("Carlito")),
                                                        FontFaceStyle::regular);
    static int run = 0; // --gtest_repeat: each run at sizes of its own
    const int size = 97 + 2 * run++;
    const FontconfigMatchCounts first = layOutOnANewThread(carlito, size);
    EXPECT_GE(first.asked, 1);
    EXPECT_GE(first.searched, 1);
    EXPECT_GE(first.substituted, 1);
    for (int thread = 2; thread <= 4; ++thread) {
        const FontconfigMatchCounts next = layOutOnANewThread(carlito, size);
        EXPECT_GE(next.asked, 1) << "thread " << thread << " made no engine of its own";
        EXPECT_EQ(next.searched, 0) << "thread " << thread << " searched again";
        EXPECT_GE(next.substitutionsAsked, 1) << "thread " << thread;
        EXPECT_EQ(next.substituted, 0) << "thread " << thread << " applied the rules again";
    }
    // Another size is another engine and another answer.
    EXPECT_GE(layOutOnANewThread(carlito, size + 1).searched, 1);
}

TEST(FontconfigMatches, AnswersAreFontconfigsOwnForEveryValueAndBinding)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    struct Case {
        const char* family;
        double pixelSize;
        FcValueBinding binding;
    };
    const Case cases[] = {
        {"Pellavo Carlito regular", 16, FcValueBindingStrong},
        {"Pellavo Carlito regular", 16.5, FcValueBindingStrong},
        {"Pellavo Carlito regular", 16, FcValueBindingWeak},
        {"Pellavo Noto Serif bold", 16, FcValueBindingStrong},
        {"No Such Family Anywhere", 16, FcValueBindingStrong},
        {"monospace", 11, FcValueBindingWeak},
    };
    static double run = 0; // --gtest_repeat: each run at sizes of its own
    run += 0.125;
    const int64_t searchedBefore = FontconfigMatches::counts().searched;
    for (const Case& c : cases) {
        FcPattern* p = asked(c.family, c.pixelSize + run, c.binding);
        FcPattern* own = fontconfigsOwnMatch(p);
        for (int time = 1; time <= 2; ++time) {
            FcResult result = FcResultNoMatch;
            FcPattern* answer = FcFontMatch(nullptr, p, &result);
            ASSERT_NE(answer, nullptr) << c.family;
            EXPECT_EQ(result, FcResultMatch) << c.family;
            EXPECT_TRUE(FcPatternEqual(answer, own)) << c.family << " " << c.pixelSize << " time " << time;
            FcPatternDestroy(answer);
        }
        FcPatternDestroy(own);
        FcPatternDestroy(p);
    }
    // Each case differs from the others in one value or one binding: one search each.
    EXPECT_EQ(FontconfigMatches::counts().searched - searchedBefore, int64_t(std::size(cases)));

    // A configuration named by the caller is searched every time.
    FcPattern* p = asked(cases[0].family, cases[0].pixelSize + run);
    const int64_t namedBefore = FontconfigMatches::counts().searched;
    for (int time = 1; time <= 2; ++time) {
        FcResult result = FcResultNoMatch;
        FcPattern* answer = FcFontMatch(FcConfigGetCurrent(), p, &result);
        EXPECT_EQ(familyOf(answer), QString::fromUtf8(cases[0].family));
        FcPatternDestroy(answer);
    }
    EXPECT_EQ(FontconfigMatches::counts().searched - namedBefore, 2);
    FcPatternDestroy(p);
}

TEST(FontconfigMatches, AFaceAddedAfterAnAnswerIsFoundByTheNextMatch)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static int run = 0; // --gtest_repeat: each run adds faces of its own
    ++run;
    const QByteArray carlito = AssetFontSource().load(QStringLiteral("Carlito-Regular.ttf"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* family;
        std::function<void(const QByteArray& face, const QString& path)> add;
    };
    const Case cases[] = {
        {"Pellavo Memo Probe One ",
         [](const QByteArray&, const QString& path) {
             ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(
                                                             QFile::encodeName(path).constData())));
         }},
        // The engine's own way in, as the registry and the system fonts load faces.
        {"Pellavo Memo Probe Two ",
         [](const QByteArray& face, const QString&) {
             ASSERT_GE(QFontDatabase::addApplicationFontFromData(face), 0);
         }},
    };
    for (const Case& c : cases) {
        const QString family = QString::fromUtf8(c.family) + QString::number(run);
        const QByteArray face = renameFontFace(carlito, family);
        const QString path = dir.filePath(family + QStringLiteral(".ttf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(face) == face.size());
        file.close();
        FcPattern* p = asked(family.toUtf8().constData(), 20);
        FcResult result = FcResultNoMatch;
        FcPattern* before = FcFontMatch(nullptr, p, &result);
        ASSERT_NE(familyOf(before), family) << "already there";
        FcPatternDestroy(before);

        c.add(face, path);

        FcPattern* after = FcFontMatch(nullptr, p, &result);
        EXPECT_EQ(familyOf(after), family) << "an answer from before the face came";
        FcPattern* own = fontconfigsOwnMatch(p);
        EXPECT_TRUE(FcPatternEqual(after, own)) << c.family;
        FcPatternDestroy(own);
        FcPatternDestroy(after);
        FcPatternDestroy(p);
    }
}

TEST(FontconfigMatches, ASetOfSomeoneElsesFilledMeanwhileForgetsNoAnswer)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static double run = 0; // --gtest_repeat: each run at a size of its own
    run += 0.125;
    FcPattern* p = asked("Pellavo Liberation Sans regular", 23 + run);
    FcResult result = FcResultNoMatch;
    FcPatternDestroy(FcFontMatch(nullptr, p, &result));
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    // As a text library keeps a sorted list of fallbacks for each text it draws.
    FcFontSet* own = FcFontSetCreate();
    ASSERT_TRUE(FcFontSetAdd(own, FcFontMatch(nullptr, p, &result)));
    FcFontSetDestroy(own);
    FcPattern* again = FcFontMatch(nullptr, p, &result);
    EXPECT_EQ(familyOf(again), QStringLiteral("Pellavo Liberation Sans regular"));
    FcPatternDestroy(again);
    const FontconfigMatchCounts after = FontconfigMatches::counts();
    EXPECT_EQ(after.forgotten, before.forgotten);
    EXPECT_EQ(after.searched, before.searched) << "searched again after a set that is not the configuration's";
    FcPatternDestroy(p);
}

} // namespace fontconfig_matches_test

namespace fontconfig_matches_test {

using namespace pellavo::render;

// Every object's values and their bindings, which FcPatternEqual leaves out (a
// whole search marks the values it matched exactly as strong).
bool sameBindings(FcPattern* a, FcPattern* b)
{
    FcPatternIter it;
    FcPatternIterStart(a, &it);
    for (int object = FcPatternObjectCount(a); object > 0; --object, FcPatternIterNext(a, &it)) {
        const char* name = FcPatternIterGetObject(a, &it);
        for (int i = 0; i < FcPatternIterValueCount(a, &it); ++i) {
            FcValue va;
            FcValueBinding ba = FcValueBindingWeak;
            FcPatternIterGetValue(a, &it, i, &va, &ba);
            FcPatternIter other;
            if (!FcPatternFindIter(b, &other, name))
                return false;
            FcValue vb;
            FcValueBinding bb = FcValueBindingWeak;
            if (FcPatternIterGetValue(b, &other, i, &vb, &bb) != FcResultMatch || bb != ba)
                return false;
        }
    }
    return true;
}

// As a font engine asks, to learn how its face is hinted: the face's family, its
// file and index, the size, the configuration's substitutions.
FcPattern* askedForFace(const char* family, const char* file, int index, double pixelSize)
{
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(file));
    FcPatternAddInteger(p, FC_INDEX, index);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixelSize);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

struct FaceAsked {
    std::string family;
    std::string file;
    int index = 0;
    bool builtIn = false; // of the application's set
};

// The program's answer against fontconfig's whole search; counts the whole
// searches it made (answers kept from before and those matched among the
// file's fonts are not).
void expectTheWholeSearchsAnswer(FcPattern* p, const std::string& what, int64_t& wholeSearches)
{
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    FcResult result = FcResultNoMatch;
    FcPattern* answer = FcFontMatch(nullptr, p, &result);
    const FontconfigMatchCounts after = FontconfigMatches::counts();
    wholeSearches += (after.searched - before.searched) - (after.byFile - before.byFile)
        - (after.byFamily - before.byFamily);
    FcPattern* own = fontconfigsOwnMatch(p);
    ASSERT_NE(own, nullptr) << what;
    ASSERT_NE(answer, nullptr) << what;
    EXPECT_EQ(result, FcResultMatch) << what;
    EXPECT_TRUE(FcPatternEqual(answer, own)) << what;
    EXPECT_TRUE(sameBindings(answer, own) && sameBindings(own, answer)) << what << ": bindings differ";
    FcPatternDestroy(answer);
    FcPatternDestroy(own);
}

TEST(FontconfigMatches, AnEnginesPatternIsAnsweredFromItsFilesFontsAsTheWholeSearchAnswersIt)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static double run = 0; // --gtest_repeat: each run at sizes of its own
    run += 0.125;
    // Faces that share their file with others (collections: the match among
    // them goes by family), the built-in faces, and a spread of the others.
    std::vector<FaceAsked> faces;
    std::map<std::string, int> perFile;
    FcConfig* current = FcConfigGetCurrent();
    for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = FcConfigGetFonts(current, name);
        for (int f = 0; set && f < set->nfont; ++f) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[f], FC_FAMILY, 0, &family) != FcResultMatch
                || FcPatternGetString(set->fonts[f], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[f], FC_INDEX, 0, &index);
            faces.push_back({reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file), index,
                             name == FcSetApplication});
            ++perFile[faces.back().file];
        }
    }
    int64_t wholeSearches = 0;
    int asked = 0;
    int shared = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        const FaceAsked& face = faces[i];
        const bool collection = perFile[face.file] > 1;
        if (!face.builtIn && !collection && i % 25 != 0)
            continue;
        shared += collection;
        ++asked;
        FcPattern* p = askedForFace(face.family.c_str(), face.file.c_str(), face.index, 14 + run);
        expectTheWholeSearchsAnswer(p, face.family + " in " + face.file, wholeSearches);
        FcPatternDestroy(p);
    }
    EXPECT_GE(shared, 2) << "no face of a collection to tell apart among its file's fonts";
    EXPECT_GE(asked, 56);
    EXPECT_EQ(wholeSearches, 0) << "some engine patterns went to the whole search";

    // A family that is not the file's: the file still decides, as in the whole search.
    const FaceAsked& first = faces.front();
    const FaceAsked& last = faces.back();
    ASSERT_NE(first.file, last.file);
    FcPattern* crossed = askedForFace(last.family.c_str(), first.file.c_str(), 0, 15 + run);
    expectTheWholeSearchsAnswer(crossed, "crossed family and file", wholeSearches);
    FcPatternDestroy(crossed);
    EXPECT_EQ(wholeSearches, 0);

    // No font of that file, or two files named: the whole search.
    FcPattern* nowhere = askedForFace(first.family.c_str(), "/no/such/face.ttf", 0, 16 + run);
    FcPattern* twoFiles = askedForFace(first.family.c_str(), first.file.c_str(), 0, 16 + run);
    FcPatternAddString(twoFiles, FC_FILE, reinterpret_cast<const FcChar8*>(last.file.c_str()));
    for (FcPattern* p : {nowhere, twoFiles}) {
        expectTheWholeSearchsAnswer(p, "whole search", wholeSearches);
        FcPatternDestroy(p);
    }
    EXPECT_EQ(wholeSearches, 2);
}

// As an engine asks whether a fallback family has a character: the family alone,
// nothing substituted.
FcPattern* askedForFamilies(const std::vector<std::pair<std::string, FcValueBinding>>& families)
{
    FcPattern* p = FcPatternCreate();
    for (const auto& [family, binding] : families) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(family.c_str());
        if (binding == FcValueBindingStrong)
            FcPatternAdd(p, FC_FAMILY, value, FcTrue);
        else
            FcPatternAddWeak(p, FC_FAMILY, value, FcTrue);
    }
    return p;
}

TEST(FontconfigMatches, AFallbackFamilysPatternIsAnsweredFromThatFamilysFontsAsTheWholeSearchAnswersIt)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    // Every family name of every font, localised ones too: most families have
    // several faces, all tied on the family alone, so the answer is the first of
    // them in the match's order, and a name can be a font's second family.
    std::vector<std::string> families;
    std::set<std::string> seen;
    FcConfig* current = FcConfigGetCurrent();
    for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = FcConfigGetFonts(current, name);
        for (int f = 0; set && f < set->nfont; ++f) {
            FcChar8* family = nullptr;
            for (int v = 0; FcPatternGetString(set->fonts[f], FC_FAMILY, v, &family) == FcResultMatch; ++v) {
                if (seen.insert(reinterpret_cast<const char*>(family)).second)
                    families.emplace_back(reinterpret_cast<const char*>(family));
            }
        }
    }
    ASSERT_GE(families.size(), 50u);
    // A change forgets every answer kept (an earlier run's, under --gtest_repeat),
    // so that each pattern below is searched.
    EXPECT_FALSE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>("/no/such/face.ttf")));
    int64_t wholeSearches = 0;
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    for (const std::string& family : families) {
        FcPattern* p = askedForFamilies({{family, FcValueBindingStrong}});
        expectTheWholeSearchsAnswer(p, family, wholeSearches);
        FcPatternDestroy(p);
    }
    EXPECT_EQ(wholeSearches, 0) << "some family patterns went to the whole search";
    EXPECT_GT(FontconfigMatches::counts().byFamily, before.byFamily);

    // Names spelled as fontconfig compares them, bindings, several names, and
    // patterns that ask for more than a family or for a family no font has.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, FcValueBinding>> families;
        bool wholeSearch;
    };
    const Case cases[] = {
        {"other case and blanks", {{"DEJAVUSANS", FcValueBindingStrong}}, false},
        {"blanks inside", {{"Deja Vu  Sans Mono", FcValueBindingStrong}}, false},
        {"weak", {{"DejaVu Serif", FcValueBindingWeak}}, false},
        {"unknown then known", {{"No Such Family Anywhere", FcValueBindingStrong}, {"Noto Sans", FcValueBindingStrong}}, false},
        {"two known, weak first", {{"Noto Serif", FcValueBindingWeak}, {"DejaVu Sans", FcValueBindingStrong}}, false},
        {"a built-in face's engine family", {{"pellavocarlitoBOLD", FcValueBindingStrong}}, false},
        {"no font has it", {{"No Such Family Anywhere", FcValueBindingStrong}}, true},
    };
    for (const Case& c : cases) {
        FcPattern* p = askedForFamilies(c.families);
        int64_t whole = 0;
        expectTheWholeSearchsAnswer(p, c.what, whole);
        EXPECT_EQ(whole, c.wholeSearch ? 1 : 0) << c.what;
        FcPatternDestroy(p);
    }
    FcPattern* withLanguage = askedForFamilies({{"Noto Sans", FcValueBindingStrong}});
    FcPatternAddString(withLanguage, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    int64_t whole = 0;
    expectTheWholeSearchsAnswer(withLanguage, "family and language", whole);
    EXPECT_EQ(whole, 1) << "a pattern with more than a family went by family";
    FcPatternDestroy(withLanguage);
}

TEST(FontconfigMatches, AFaceAddedIsAmongItsFilesFontsForTheNextEngine)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static int run = 0; // --gtest_repeat: each run adds a face of its own
    ++run;
    const QString family = QStringLiteral("Pellavo File Probe %1").arg(run);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe.ttf"));
    QFile file(path);
    const QByteArray face = renameFontFace(AssetFontSource().load(QStringLiteral("Carlito-Regular.ttf")), family);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(face) == face.size());
    file.close();
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray name = family.toUtf8();
    // Asked before the face is there (the fonts by file and by family made), then after.
    FcPattern* p = askedForFace(name.constData(), encoded.constData(), 0, 17 + run);
    FcResult result = FcResultNoMatch;
    FcPattern* noFamily = askedForFamilies({{"DejaVu Sans", FcValueBindingStrong}});
    FcPatternDestroy(FcFontMatch(nullptr, noFamily, &result));
    FcPatternDestroy(noFamily);
    FcPattern* before = FcFontMatch(nullptr, p, &result);
    EXPECT_NE(familyOf(before), family);
    FcPatternDestroy(before);
    FcPattern* again = askedForFace(name.constData(), encoded.constData(), 0, 18 + run);
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(encoded.constData())));
    const int64_t byFileBefore = FontconfigMatches::counts().byFile;
    FcPattern* after = FcFontMatch(nullptr, again, &result);
    EXPECT_EQ(familyOf(after), family) << "the file's fonts as they were before the face came";
    EXPECT_EQ(FontconfigMatches::counts().byFile - byFileBefore, 1);
    // So is its family, which no font had when the first family was asked for.
    FcPattern* byName = askedForFamilies({{name.toStdString(), FcValueBindingStrong}});
    const int64_t byFamilyBefore = FontconfigMatches::counts().byFamily;
    FcPattern* named = FcFontMatch(nullptr, byName, &result);
    EXPECT_EQ(familyOf(named), family) << "the family's fonts as they were before the face came";
    EXPECT_EQ(FontconfigMatches::counts().byFamily - byFamilyBefore, 1);
    FcPatternDestroy(named);
    FcPatternDestroy(byName);
    FcPatternDestroy(after);
    FcPatternDestroy(again);
    FcPatternDestroy(p);
}

} // namespace fontconfig_matches_test

namespace fontconfig_matches_test {

using namespace pellavo::render;

// fontconfig's own query of a face file, past the program's.
FcPattern* fontconfigsOwnQuery(const QByteArray& file, unsigned int face, int* count)
{
    using Query = FcPattern* (*)(const FcChar8*, unsigned int, FcBlanks*, int*);
    static const auto own = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "FcFreeTypeQuery"));
    return own(reinterpret_cast<const FcChar8*>(file.constData()), face, FcConfigGetBlanks(nullptr), count);
}

// The program's query, as the engine makes it when a file is added.
FcPattern* enginesQuery(const QByteArray& file, unsigned int face, int* count)
{
    return FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.constData()), face, FcConfigGetBlanks(nullptr),
                           count);
}

// Carlito renamed to `family`, written as the file `name` of `dir`; its path.
QByteArray writeRenamedFace(const QTemporaryDir& dir, const QString& name, const QString& family)
{
    static const QByteArray carlito = AssetFontSource().load(QStringLiteral("Carlito-Regular.ttf"));
    const QString path = dir.filePath(name);
    QFile file(path);
    const QByteArray face = renameFontFace(carlito, family);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(face) == face.size());
    return QFile::encodeName(path);
}

TEST(FontconfigMatches, AFaceQueriedAheadAnswersTheEnginesNextQueryOnceWhileItsFileIsTheSame)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static int run = 0; // --gtest_repeat: faces of its own
    ++run;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QString& family) { return writeRenamedFace(dir, name, family); };
    const QString family = QStringLiteral("Pellavo Query Probe %1").arg(run);
    const QByteArray one = write(QStringLiteral("one.ttf"), family);

    // Taken once, equal to fontconfig's own query; the next is fontconfig's again.
    FontconfigMatchCounts before = FontconfigMatches::counts();
    FontconfigMatches::queryAhead(one);
    EXPECT_EQ(FontconfigMatches::counts().queriesPrepared - before.queriesPrepared, 1);
    int ownCount = 0;
    FcPattern* own = fontconfigsOwnQuery(one, 0, &ownCount);
    ASSERT_NE(own, nullptr);
    for (int time = 1; time <= 2; ++time) {
        int count = 0;
        FcPattern* answer = enginesQuery(one, 0, &count);
        ASSERT_NE(answer, nullptr) << "time " << time;
        EXPECT_TRUE(FcPatternEqual(answer, own)) << "time " << time;
        EXPECT_EQ(count, ownCount);
        EXPECT_EQ(familyOf(answer), family);
        FcPatternDestroy(answer);
        EXPECT_EQ(FontconfigMatches::counts().queriesTaken - before.queriesTaken, 1) << "time " << time;
    }
    FcPatternDestroy(own);

    // The file replaced after it was queried: the answer is the new file's.
    before = FontconfigMatches::counts();
    FontconfigMatches::queryAhead(one);
    const QString renamed = QStringLiteral("Pellavo Query Probe Renamed %1").arg(run);
    ASSERT_TRUE(QFile::remove(QFile::decodeName(one)));
    (void)write(QStringLiteral("one.ttf"), renamed);
    int count = 0;
    FcPattern* fresh = enginesQuery(one, 0, &count);
    EXPECT_EQ(familyOf(fresh), renamed) << "an answer for the file as it was";
    FcPatternDestroy(fresh);
    EXPECT_EQ(FontconfigMatches::counts().queriesTaken, before.queriesTaken);

    // Every face of a collection is queried ahead, and each is its own.
    FcPattern* cjk = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK JP"));
    FcConfigSubstitute(nullptr, cjk, FcMatchPattern);
    FcDefaultSubstitute(cjk);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(FcConfigGetCurrent(), cjk, &result);
    FcChar8* collection = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &collection) == FcResultMatch
        && QByteArray(reinterpret_cast<const char*>(collection)).endsWith(".ttc")) {
        const QByteArray file(reinterpret_cast<const char*>(collection));
        before = FontconfigMatches::counts();
        FontconfigMatches::queryAhead(file);
        const int64_t prepared = FontconfigMatches::counts().queriesPrepared - before.queriesPrepared;
        EXPECT_GT(prepared, 1);
        for (unsigned int face = 0; face < unsigned(prepared); ++face) {
            FcPattern* mine = enginesQuery(file, face, &count);
            FcPattern* theirs = fontconfigsOwnQuery(file, face, &ownCount);
            EXPECT_TRUE(mine && theirs && FcPatternEqual(mine, theirs)) << "face " << face;
            EXPECT_EQ(count, ownCount);
            FcPatternDestroy(mine);
            FcPatternDestroy(theirs);
        }
        EXPECT_EQ(FontconfigMatches::counts().queriesTaken - before.queriesTaken, prepared);
    } else {
        ADD_FAILURE() << "no installed font collection (fonts-noto-cjk) to query";
    }
    FcPatternDestroy(found);
    FcPatternDestroy(cjk);
    FontconfigMatches::forgetQueriesAhead();
}

TEST(FontconfigMatches, AFacesQueriesKeptInARecordAnswerLaterRunsUnlessTheRecordIsNotThatFilesWholeOne)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static int run = 0; // --gtest_repeat: faces of its own
    ++run;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QString& family) { return writeRenamedFace(dir, name, family); };
    const QByteArray one = write(QStringLiteral("one.ttf"), QStringLiteral("Pellavo Record Probe %1").arg(run));
    const QString record = dir.filePath(QStringLiteral("one.ttf.queries"));
    // Queried ahead with the record; whether the answer came from it, and that the
    // engine's query took an answer equal to fontconfig's own of the file as it is.
    const auto queryAhead = [&](const char* when) {
        const FontconfigMatchCounts before = FontconfigMatches::counts();
        FontconfigMatches::queryAhead(one, record);
        const FontconfigMatchCounts after = FontconfigMatches::counts();
        EXPECT_EQ(after.queriesPrepared - before.queriesPrepared, 1) << when;
        int count = 0;
        int ownCount = 0;
        FcPattern* answer = enginesQuery(one, 0, &count);
        FcPattern* own = fontconfigsOwnQuery(one, 0, &ownCount);
        EXPECT_EQ(FontconfigMatches::counts().queriesTaken - before.queriesTaken, 1) << when;
        EXPECT_TRUE(answer && own && FcPatternEqual(answer, own)) << when << ": not fontconfig's own answer";
        EXPECT_EQ(count, ownCount) << when;
        FcPatternDestroy(answer);
        FcPatternDestroy(own);
        return after.queriesRecalled - before.queriesRecalled;
    };
    const auto edit = [&](const std::function<void(QByteArray&)>& change) {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        change(bytes);
        ASSERT_TRUE(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
    };

    EXPECT_EQ(queryAhead("no record yet"), 0);
    ASSERT_TRUE(QFile::exists(record)) << "no record kept";
    EXPECT_EQ(queryAhead("a record kept"), 1) << "the record kept was not read";

    const std::vector<std::pair<const char*, std::function<void()>>> damages = {
        {"cut short", [&] { edit([](QByteArray& b) { b.truncate(b.size() / 2); }); }},
        {"emptied", [&] { edit([](QByteArray& b) { b.clear(); }); }},
        {"whose reading changed", [&] { edit([](QByteArray& b) { b.replace("Record Probe", "Record Proof"); }); }},
        {"of another fontconfig", [&] {
             edit([](QByteArray& b) {
                 const qsizetype last = b.lastIndexOf('\n', b.size() - 2);
                 QByteArray body = b.left(last + 1);
                 const qsizetype at = body.indexOf(" fontconfig ") + 12;
                 body.replace(at, body.indexOf(' ', at) - at, "1");
                 // zlib's CRC-32 is the record's
                 const auto* bytes = reinterpret_cast<const Bytef*>(body.constData());
                 b = body + QByteArray::number(uLong(crc32(0, bytes, uInt(body.size()))), 16) + '\n';
             });
         }},
        {"of another file", [&] {
             const QByteArray two = write(QStringLiteral("two.ttf"), QStringLiteral("Pellavo Record Other %1").arg(run));
             const QString other = dir.filePath(QStringLiteral("two.ttf.queries"));
             FontconfigMatches::queryAhead(two, other);
             FontconfigMatches::forgetQueriesAhead(two);
             ASSERT_TRUE(QFile::remove(record) && QFile::copy(other, record));
         }},
        {"of the face before it changed",
         [&] { (void)write(QStringLiteral("one.ttf"), QStringLiteral("Pellavo Record Changed %1").arg(run)); }},
    };
    for (const auto& [damage, make] : damages) {
        make();
        EXPECT_EQ(queryAhead(damage), 0) << "a record " << damage << " was taken";
        EXPECT_EQ(queryAhead(damage), 1) << "a record " << damage << " was not written again";
    }
    FontconfigMatches::forgetQueriesAhead();
}

} // namespace fontconfig_matches_test

namespace fontconfig_matches_test {

// A pattern as a text library asks for one: family, style, size and language,
// then the configuration's substitutions.
FcPattern* textLibraryPattern(const char* family, int weight, int slant, double pixels, const char* lang, bool weak)
{
    FcPattern* p = FcPatternCreate();
    FcValue value;
    value.type = FcTypeString;
    value.u.s = reinterpret_cast<const FcChar8*>(family);
    if (weak)
        FcPatternAddWeak(p, FC_FAMILY, value, FcTrue);
    else
        FcPatternAdd(p, FC_FAMILY, value, FcTrue);
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels);
    if (lang)
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

// A text library's match over a set of its own (the installed faces, or those of
// them it keeps, as Pango keeps the TrueType and CFF ones) is scored in parts on
// several threads and answers as fontconfig's own whole search does, for families
// installed and missing, styles, sizes, languages and a weak family.
TEST(FontconfigMatches, ASetMatchScoredInPartsAnswersAsTheWholeSearch)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    using SetMatch = FcPattern* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcResult*);
    static const auto own = reinterpret_cast<SetMatch>(dlsym(RTLD_NEXT, "FcFontSetMatch"));
    ASSERT_NE(own, nullptr);
    FcConfig* current = FcConfigGetCurrent();
    FcFontSet* installed[] = {FcConfigGetFonts(current, FcSetSystem), FcConfigGetFonts(current, FcSetApplication)};
    FcFontSet* kept = FcFontSetCreate();
    for (FcFontSet* set : installed) {
        for (int f = 0; set && f < set->nfont; ++f) {
            FcChar8* format = nullptr;
            if (FcPatternGetString(set->fonts[f], FC_FONTFORMAT, 0, &format) == FcResultMatch
                && (FcStrCmpIgnoreCase(format, reinterpret_cast<const FcChar8*>("TrueType")) == 0
                    || FcStrCmpIgnoreCase(format, reinterpret_cast<const FcChar8*>("CFF")) == 0)) {
                FcPatternReference(set->fonts[f]);
                FcFontSetAdd(kept, set->fonts[f]);
            }
        }
    }
    if (kept->nfont < 1024) {
        FcFontSetDestroy(kept);
        GTEST_SKIP() << "fewer installed faces than a split needs";
    }
    const struct {
        const char* family;
        int weight;
        int slant;
        double pixels;
        const char* lang;
        bool weak;
    } cases[] = {
        {"DejaVu Sans", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, 12, nullptr, false},
        {"DejaVu Sans", FC_WEIGHT_BOLD, FC_SLANT_ITALIC, 31.5, nullptr, false},
        {"Carlito", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, 9, nullptr, false},
        {"Noto Sans", FC_WEIGHT_LIGHT, FC_SLANT_ITALIC, 17, nullptr, true},
        {"No Such Family Anywhere", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, 14, nullptr, false},
        {"sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, 14, "ja", false},
        {"serif", FC_WEIGHT_SEMIBOLD, FC_SLANT_OBLIQUE, 22, "ar", true},
        {"monospace", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, 10.25, nullptr, false},
    };
    const FontSetMatchCounts before = FontconfigMatches::setMatchCounts();
    int asked = 0;
    for (const auto& c : cases) {
        FcPattern* p = textLibraryPattern(c.family, c.weight, c.slant, c.pixels, c.lang, c.weak);
        for (const bool keptFaces : {false, true}) {
            SCOPED_TRACE(std::string(c.family) + (keptFaces ? " among the kept faces" : " among the installed"));
            FcFontSet* one[] = {kept};
            FcFontSet** sets = keptFaces ? one : installed;
            const int nsets = keptFaces ? 1 : 2;
            FcResult result = FcResultNoMatch;
            FcResult ownResult = FcResultNoMatch;
            FcPattern* answer = FcFontSetMatch(nullptr, sets, nsets, p, &result);
            FcPattern* whole = own(nullptr, sets, nsets, p, &ownResult);
            ++asked;
            ASSERT_NE(whole, nullptr);
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(result, ownResult);
            EXPECT_TRUE(FcPatternEqual(answer, whole)) << familyOf(answer).toStdString() << " where fontconfig gives "
                                                       << familyOf(whole).toStdString();
            EXPECT_TRUE(sameBindings(answer, whole) && sameBindings(whole, answer));
            FcPatternDestroy(answer);
            FcPatternDestroy(whole);
        }
        FcPatternDestroy(p);
    }
    const FontSetMatchCounts after = FontconfigMatches::setMatchCounts();
    EXPECT_EQ(after.asked - before.asked, asked);
    EXPECT_EQ(after.split - before.split, asked) << "every search this large is scored in parts";
    FcFontSetDestroy(kept);
}

} // namespace fontconfig_matches_test

namespace fontconfig_matches_test {

using namespace pellavo::render;

// fontconfig's own substitution, past the program's.
void fontconfigsOwnSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind)
{
    using Substitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
    static const auto own = reinterpret_cast<Substitute>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
    ASSERT_TRUE(own(config, p, kind));
}

// Equal values in the same order, with the same bindings, both ways.
bool exactlyEqual(FcPattern* a, FcPattern* b)
{
    return FcPatternEqual(a, b) && sameBindings(a, b) && sameBindings(b, a);
}

int64_t substitutedSince(const FontconfigMatchCounts& before)
{
    return FontconfigMatches::counts().substituted - before.substituted;
}

TEST(FontconfigMatches, ASubstitutionIsFontconfigsOwnAndMadeOncePerPatternAndBinding)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install()) << "the program's FcConfigSubstitute is not the one Qt calls";
    static double run = 0; // --gtest_repeat: each run at sizes of its own
    run += 0.125;
    // Substitutions read no file: the name alone is a value of the pattern.
    const QByteArray carlito = "/usr/share/fonts/pellavo-probe/Carlito-Regular.ttf";
    struct Case {
        const char* what;
        std::function<FcPattern*()> make;
    };
    const auto family = [](const char* name, double size, bool weak) {
        FcPattern* p = FcPatternCreate();
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(name);
        weak ? FcPatternAddWeak(p, FC_FAMILY, value, FcTrue) : FcPatternAdd(p, FC_FAMILY, value, FcTrue);
        FcPatternAddDouble(p, FC_PIXEL_SIZE, size);
        return p;
    };
    const Case cases[] = {
        // As a font engine asks for its hinting.
        {"engine's face",
         [&] {
             FcPattern* p = family("Pellavo Carlito regular", 12 + run, false);
             FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(carlito.constData()));
             FcPatternAddInteger(p, FC_INDEX, 0);
             return p;
         }},
        {"strong family", [&] { return family("Pellavo Carlito regular", 12 + run, false); }},
        {"weak family", [&] { return family("Pellavo Carlito regular", 12 + run, true); }},
        {"another size", [&] { return family("Pellavo Carlito regular", 13 + run, false); }},
        // The configuration's aliases add families of their own.
        {"alias", [&] { return family("monospace", 12 + run, true); }},
        {"unknown family", [&] { return family("No Such Family Anywhere", 12 + run, false); }},
        {"language given",
         [&] {
             FcPattern* p = family("sans-serif", 12 + run, false);
             FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
             return p;
         }},
    };
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    for (const Case& c : cases) {
        FcPattern* own = c.make();
        fontconfigsOwnSubstitute(nullptr, own, FcMatchPattern);
        for (int time = 1; time <= 3; ++time) {
            FcPattern* p = c.make();
            ASSERT_TRUE(FcConfigSubstitute(nullptr, p, FcMatchPattern)) << c.what;
            EXPECT_TRUE(exactlyEqual(p, own)) << c.what << ", time " << time;
            FcPatternDestroy(p);
        }
        FcPatternDestroy(own);
    }
    // Each case differs from the others in one value or one binding.
    EXPECT_EQ(substitutedSince(before), int64_t(std::size(cases)));

    // Other rules (a font found) and a configuration the caller names: fontconfig's every time.
    for (const auto& [config, kind] : {std::pair{(FcConfig*)nullptr, FcMatchFont},
                                       std::pair{FcConfigGetCurrent(), FcMatchPattern}}) {
        const FontconfigMatchCounts named = FontconfigMatches::counts();
        FcPattern* own = cases[0].make();
        fontconfigsOwnSubstitute(config, own, kind);
        for (int time = 1; time <= 2; ++time) {
            FcPattern* p = cases[0].make();
            ASSERT_TRUE(FcConfigSubstitute(config, p, kind));
            EXPECT_TRUE(exactlyEqual(p, own)) << "kind " << kind << ", time " << time;
            FcPatternDestroy(p);
        }
        FcPatternDestroy(own);
        EXPECT_EQ(substitutedSince(named), 2) << "kind " << kind;
    }
}

TEST(FontconfigMatches, RulesLoadedAfterASubstitutionAreAppliedToTheNextOne)
{
    (void)gui_app::loadedRegistry();
    ASSERT_TRUE(FontconfigMatches::install());
    static int run = 0; // --gtest_repeat: a family of its own
    ++run;
    const QByteArray probe = QStringLiteral("Pellavo Rule Probe %1").arg(run).toUtf8();
    const auto substituted = [&] {
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(probe.constData()));
        EXPECT_TRUE(FcConfigSubstitute(nullptr, p, FcMatchPattern));
        return p;
    };
    const auto families = [](FcPattern* p) {
        QStringList out;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            out << QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(p);
        return out;
    };
    EXPECT_FALSE(families(substituted()).contains(QStringLiteral("Pellavo Carlito regular")));
    const QByteArray rule = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                            "<match target=\"pattern\"><test name=\"family\"><string>"
        + probe
        + "</string></test><edit name=\"family\" mode=\"append\" binding=\"strong\">"
          "<string>Pellavo Carlito regular</string></edit></match></fontconfig>";
    ASSERT_TRUE(FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                               reinterpret_cast<const FcChar8*>(rule.constData()), FcTrue));
    EXPECT_TRUE(families(substituted()).contains(QStringLiteral("Pellavo Carlito regular")))
        << "a substitution made before the rule came";
}

// What a listing of the engine's holds, each face told by its file and index,
// in the listing's order.
struct ListedFace {
    std::string file;
    int index = 0;
    FcPattern* pattern = nullptr;
};

std::vector<ListedFace> listedFaces(FcFontSet* set)
{
    std::vector<ListedFace> out;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        out.push_back({file ? reinterpret_cast<const char*>(file) : "", index, set->fonts[i]});
    }
    return out;
}

// The engine's listing (its pattern and objects) by fontconfig's own FcFontList.
FcFontSet* fontconfigsOwnListing(FcPattern* pattern, FcObjectSet* objects)
{
    using List = FcFontSet* (*)(FcConfig*, FcPattern*, FcObjectSet*);
    static const auto own = reinterpret_cast<List>(dlsym(RTLD_NEXT, "FcFontList"));
    return own(nullptr, pattern, objects);
}

// The faces of `own` whose file is (or is not) under `folder`, in order.
std::vector<ListedFace> facesIn(const std::vector<ListedFace>& faces, const std::string& folder, bool inside)
{
    std::vector<ListedFace> out;
    for (const ListedFace& face : faces)
        if ((face.file.rfind(folder, 0) == 0) == inside)
            out.push_back(face);
    return out;
}

// The listing handed to the engine is freed, once let go, on a thread of its own:
// waits for it (up to 10 s) and answers how many listings were freed so.
int64_t listingsFreedAside(int64_t expected)
{
    for (int i = 0; i < 1000 && FontconfigMatches::listingCounts().freedAside < expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FontconfigMatches::listingCounts().freedAside;
}

// Run in a process of its own (the test below starts it): the listing made
// ahead is the only one of the process.
TEST(FontconfigListing, InAProcessOfItsOwn)
{
    const QByteArray road = qgetenv("PELLAVO_LISTING_ROAD");
    if (road.isEmpty())
        GTEST_SKIP() << "run by FontconfigListing.TheInstalledFacesListedAheadAreTheEnginesListingItself";
    if (road == "engine" || road == "ahead") {
        // The program's own start: the engine's first listing takes the one made
        // ahead; the font configuration loaded before the application object, as
        // the program loads it, or by the built-in faces' load.
        if (road == "ahead") {
            EXPECT_TRUE(FontconfigMatches::configureAhead());
            EXPECT_FALSE(FontconfigMatches::configureAhead()) << "loaded ahead twice";
        }
        (void)gui_app::loadedRegistry();
        EXPECT_FALSE(QFontDatabase::families().isEmpty());
        const FontListingCounts counts = FontconfigMatches::listingCounts();
        EXPECT_EQ(counts.made, 1);
        EXPECT_EQ(counts.taken, 1) << "the engine listed the installed faces again";
        EXPECT_EQ(counts.refused, 0) << "the engine's listing was not the one made ahead";
        EXPECT_EQ(listingsFreedAside(1), 1) << "the engine's listing was freed under its font lock";
        return;
    }
    ASSERT_TRUE(FcInit());
    FontconfigMatches::listInstalledAhead();
    // A face of the application's added after the listing was made ahead.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray face = renameFontFace(AssetFontSource().load(QStringLiteral("Carlito-Regular.ttf")),
                                           QStringLiteral("Pellavo Listing Probe"));
    const QString path = dir.filePath(QStringLiteral("probe.ttf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(face) == face.size());
    file.close();
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(QFile::encodeName(path).constData())));
    if (road == "changed") {
        ASSERT_TRUE(FcConfigBuildFonts(nullptr)); // the installed faces made again
    }

    // The engine's listing, its objects named in another order than the one made ahead.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_CAPABILITY, FC_FAMILYLANG, FC_WIDTH, FC_PIXEL_SIZE, FC_SCALABLE,
                                            FC_FOUNDRY, FC_CHARSET, FC_LANG, FC_INDEX, FC_FILE, FC_SPACING, FC_SLANT,
                                            FC_WEIGHT, FC_STYLE, FC_FAMILY, static_cast<char*>(nullptr));
    FcFontSet* listed = FcFontList(nullptr, pattern, objects);
    FcFontSet* own = fontconfigsOwnListing(pattern, objects);
    const FontListingCounts counts = FontconfigMatches::listingCounts();
    EXPECT_EQ(counts.taken, road == "changed" ? 0 : 1);
    EXPECT_EQ(counts.refused, road == "changed" ? 1 : 0);

    const std::vector<ListedFace> mine = listedFaces(listed);
    const std::vector<ListedFace> theirs = listedFaces(own);
    ASSERT_EQ(mine.size(), theirs.size());
    ASSERT_GT(theirs.size(), 1u);
    // The same faces with the same values; the installed ones in fontconfig's
    // order, and the application's, each set's faces apart.
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/";
    for (const bool application : {false, true}) {
        const std::vector<ListedFace> a = facesIn(mine, folder, application);
        const std::vector<ListedFace> b = facesIn(theirs, folder, application);
        ASSERT_EQ(a.size(), b.size()) << (application ? "application faces" : "installed faces");
        EXPECT_FALSE(a.empty()) << (application ? "application faces" : "installed faces");
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].file, b[i].file) << "face " << i << " out of fontconfig's order";
            EXPECT_EQ(a[i].index, b[i].index) << a[i].file;
            EXPECT_TRUE(FcPatternEqual(a[i].pattern, b[i].pattern)) << a[i].file;
        }
    }
    FcFontSetDestroy(own);
    EXPECT_EQ(FontconfigMatches::listingCounts().freedAside, 0) << "a set of fontconfig's own freed aside";
    FcFontSetDestroy(listed);
    // Freed on a thread of its own when it was the listing made ahead, here otherwise.
    EXPECT_EQ(listingsFreedAside(road == "changed" ? 0 : 1), road == "changed" ? 0 : 1);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
}

TEST(FontconfigListing, TheInstalledFacesListedAheadAreTheEnginesListingItself)
{
    // Ahead with a face added after it; ahead with the installed faces made
    // again after it (not taken: fontconfig lists them); the engine's own start,
    // with the configuration loaded ahead or not.
    for (const char* road : {"added", "changed", "engine", "ahead"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLAVO_LISTING_ROAD"), QString::fromLatin1(road));
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                    {QStringLiteral("--gtest_filter=FontconfigListing.InAProcessOfItsOwn")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << road << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << road << "\n" << out.toStdString();
    }
}

} // namespace fontconfig_matches_test
