/*
 * Checks how a requested font name becomes a drawn face, from the normalised name key through the
 * built-in tables, the user's substitutes and the system's font matching to faces loaded in Qt's
 * engine. Most cases build a fresh FontRegistry, so its revision counts from zero, while the
 * engine's font list, the fontconfig counters and the shared file cache last for the whole
 * process. Cases that touch the engine call ensureGuiApp first, because Qt's font database needs a
 * running application object. Threaded cases let each worker write only to its own storage and
 * join the pool before the results are compared. The last cases cover renaming a face, caching
 * made faces on disk and collecting the licence texts.
 */
#include "formats/codec/built_in_faces.h"
#include "formats/codec/drawn_face_lines.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_file_cache.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/fontconfig_matches.h"
#include "render/fonts/open_type_reader.h"
#include "render/tests/gui_app.h"
#include "render/tests/sfnt_builder.h"
#include "model/base/worker_pool.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFile>
#include <QFileInfo>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

namespace font_registry_test {

using namespace pellavo::render;

// The key is what names are compared by. The steps have an order: blanks outside are trimmed
// first, then quotes are taken off the ends, then case is folded. Trimming again after the quotes
// would give a different key for the name with blanks inside its quotes below.
TEST(FontFamilyKey, TrimsOuterQuotesAndCase)
{
    // The last spelling nests double quotes inside single ones, so stripping has to go on through
    // mixed quotes and not stop after one matching pair.
    for (const char* name : {"Arial", "'Arial'", "\"Arial\"", "  Arial ", "ARIAL", "'\"Arial\"'"})
        EXPECT_EQ(fontFamilyKey(QString::fromUtf8(name)), QStringLiteral("arial")) << name;
    EXPECT_EQ(fontFamilyKey(QStringLiteral("Ma'am Sans")), QStringLiteral("ma'am sans"));
    // Blanks uncovered by the quote removal stay.
    EXPECT_EQ(fontFamilyKey(QStringLiteral("' Arial '")), QStringLiteral(" arial "));
    // Quotes only at the ends: inner ones stay, a name of quotes alone leaves nothing.
    EXPECT_EQ(fontFamilyKey(QStringLiteral("\"Ma'am\" Sans'")), QStringLiteral("ma'am\" sans"));
    // After trimming, only three quote characters are left and all of them go. A null QString
    // compares equal to an empty one, so this holds whichever of the two the function returns.
    EXPECT_EQ(fontFamilyKey(QStringLiteral(" '\"' ")), QString());
}

// The sizes pin the tables derived from the catalogue. There is one name key more than there are
// families, which fits Inter being found both as "inter" and as "inter 18pt". Adding a family or
// an alias means changing these numbers.
TEST(BundledFonts, CatalogueAndDerivedTables)
{
    ASSERT_EQ(BundledFonts::all().size(), 14u);
    EXPECT_EQ(BundledFonts::byName().size(), 15u);
    EXPECT_EQ(BundledFonts::compatible().size(), 23u);
    const FontFamilyHandle inter = BundledFonts::all().front();
    for (const char* name : {"inter", "'INTER'", "Inter 18pt"})
        EXPECT_EQ(BundledFonts::find(QString::fromUtf8(name)), inter) << name;
    // The underscore spelling occurs in Inter's file names but is not a name it is found by.
    // Helvetica is likewise unknown to find, because names a family merely stands in for are
    // answered by compatibleWith, as the next check shows.
    EXPECT_EQ(BundledFonts::find(QStringLiteral("Inter_18pt")), nullptr);
    EXPECT_EQ(BundledFonts::find(QStringLiteral("Helvetica")), nullptr);
    EXPECT_EQ(BundledFonts::compatibleWith(QStringLiteral("HELVETICA"))->name, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(BundledFonts::compatibleWith(QStringLiteral("nimbus roman no9 l"))->name,
              QStringLiteral("Liberation Serif"));
    EXPECT_EQ(inter->faces.at(FontFaceStyle::boldItalic), QStringLiteral("Inter_18pt-BoldItalic.ttf"));
}

// The lines the table gives each family are those its embedded regular face sets,
// and every name the registry finds a built-in family under gives that family's.
TEST(BundledFonts, EachFamilysLinesAreItsRegularFacesUnderEveryNameItIsFoundBy)
{
    const AssetFontSource assets;
    FontRegistry registry;
    for (const FontFamilyHandle& family : BundledFonts::all()) {
        SCOPED_TRACE(family->name.toStdString());
        // The metrics come from the font file itself in font units, so the table is checked
        // against the real face and not against another copy of its numbers.
        const FontVerticalMetrics face =
            OpenTypeReader(assets.load(family->faces.at(FontFaceStyle::regular))).read().lineMetrics;
        // The division below needs a positive em size, so a face without one ends the test here.
        ASSERT_GT(face.unitsPerEm, 0);
        const std::optional<pellavo::formats::FaceLines> lines = pellavo::formats::odfFaceLines(family->name);
        ASSERT_TRUE(lines);
        // Both sides are compared as ten-thousandths of an em, which hides rounding in the table.
        // With an ascent of 950, a descent of 250 and 1000 units per em the face side is 12000,
        // and a table height of 1.2 gives the same. Descent counts as a positive distance here, so
        // the height is a sum. The factor 10000.0 keeps the division in floating point.
        EXPECT_EQ(std::lround(lines->height * 10000), std::lround((face.ascent + face.descent) * 10000.0 / face.unitsPerEm));
        EXPECT_EQ(std::lround(lines->descent * 10000), std::lround(face.descent * 10000.0 / face.unitsPerEm));
        // Aliases and metric-compatible names are walked together, since both have to lead the
        // registry and the line table to one family. If only one side learned a new name, text
        // would be drawn in one face and spaced for another.
        for (const QString& name : family->aliases + family->compatibleWith) {
            EXPECT_EQ(registry.match(name, false, false).family, family) << name.toStdString();
            // Upper case and added quotes show that the line table normalises names by itself and
            // does not rely on callers passing a key.
            const auto named = pellavo::formats::odfFaceLines(QStringLiteral("'") + name.toUpper() + QStringLiteral("'"));
            ASSERT_TRUE(named) << name.toStdString();
            // No rounding here: an alias has to give exactly the values of the family's own name.
            EXPECT_EQ(named->height, lines->height) << name.toStdString();
            EXPECT_EQ(named->descent, lines->descent) << name.toStdString();
        }
    }
    // A family outside the table gives no lines at all, not a default, so a caller has to handle
    // the empty result.
    EXPECT_FALSE(pellavo::formats::odfFaceLines(QStringLiteral("Lato")));
}

// Shows the order of the choice. A built-in name or alias is exact, then a family of equal metrics
// is taken, then a substitute of the fitting kind, where the caller's fallback may stand in. Style
// is carried through each of these routes.
TEST(FontRegistryMatch, TablesCategoriesAndFallback)
{
    FontRegistry registry;
    struct Case {
        const char* family;
        bool bold;
        bool italic;
        // An empty optional means the caller names no fallback, which differs from naming one that
        // leads nowhere, such as "Nada" below.
        std::optional<QString> fallback;
        const char* expected;
    };
    // The fallback goes through the tables too: Arial as fallback for Futura ends at Liberation
    // Sans, while "Nada" resolves to nothing and leaves Noto Sans. "Serif Mono Thing" also ends at
    // Noto Sans, so words inside a name do not decide its kind here. The expected text repeats the
    // requested name as it was given, quotes included.
    const std::vector<Case> cases = {
        {"Calibri", false, false, std::nullopt, "FontMatch(Calibri → Carlito regular, metricCompatible)"},
        {"Calibri", true, true, std::nullopt, "FontMatch(Calibri → Carlito boldItalic, metricCompatible)"},
        {"Consolas", false, false, std::nullopt, "FontMatch(Consolas → Liberation Mono regular, substitute)"},
        {"Georgia", false, true, std::nullopt, "FontMatch(Georgia → Noto Serif italic, substitute)"},
        {"Futura", true, false, std::nullopt, "FontMatch(Futura → Noto Sans bold, substitute)"},
        {"Futura", false, false, QStringLiteral("Inter"), "FontMatch(Futura → Inter regular, substitute)"},
        {"Futura", false, false, QStringLiteral("Arial"), "FontMatch(Futura → Liberation Sans regular, substitute)"},
        {"Futura", false, false, QStringLiteral("Nada"), "FontMatch(Futura → Noto Sans regular, substitute)"},
        {"Inter 18pt", false, false, std::nullopt, "FontMatch(Inter 18pt → Inter regular, exact)"},
        {"'liberation sans'", true, false, std::nullopt, "FontMatch('liberation sans' → Liberation Sans bold, exact)"},
        {"Courier New", false, false, std::nullopt, "FontMatch(Courier New → Liberation Mono regular, metricCompatible)"},
        {"Cambria", false, false, std::nullopt, "FontMatch(Cambria → Caladea regular, metricCompatible)"},
        {"Serif Mono Thing", false, false, std::nullopt, "FontMatch(Serif Mono Thing → Noto Sans regular, substitute)"},
    };
    for (const Case& c : cases) {
        FontMatchOptions options;
        options.fallbackFamily = c.fallback;
        // Comparing the printed form checks requested name, chosen family, style and kind of match
        // in one go.
        EXPECT_EQ(registry.match(QString::fromUtf8(c.family), c.bold, c.italic, options).toString(),
                  QString::fromUtf8(c.expected));
    }
}

// A family that is not installed and that no table knows is drawn as the kind of
// face the system's own matching gives it: the fallback family (a deck's body
// font) stands in only when it is of that kind, so a sans design is never drawn
// serif because the body font is.
TEST(FontRegistryMatch, AnUnknownFamilyKeepsTheKindTheSystemGivesIt)
{
    // The expected faces rest on the machine's own fontconfig rules. Where those sort the three
    // probe names differently, a failure would speak of the configuration and not of the registry,
    // so the test is skipped.
    if (FontconfigMatches::categoryOf(QStringLiteral("Zzyzx Grotesk")) != FontCategory::sans
        || FontconfigMatches::categoryOf(QStringLiteral("Luxi Serif")) != FontCategory::serif
        || FontconfigMatches::categoryOf(QStringLiteral("Luxi Mono")) != FontCategory::mono)
        GTEST_SKIP() << "this fontconfig's rules do not name the generic families of Debian's configuration";
    FontRegistry registry;
    struct Case {
        const char* family;
        std::optional<QString> fallback;
        const char* expected;
    };
    // The fallback is resolved before its kind is compared. For the sans name, Calibri becomes
    // Carlito, which is sans and is taken, while Liberation Serif is refused and Noto Sans steps
    // in. For the serif name, Cambria becomes Caladea and is taken, while Inter is refused in
    // favour of Noto Serif.
    const std::vector<Case> cases = {
        {"Zzyzx Grotesk", QStringLiteral("Liberation Serif"), "Noto Sans"},
        {"Zzyzx Grotesk", QStringLiteral("Times New Roman"), "Noto Sans"},
        {"Zzyzx Grotesk", QStringLiteral("Liberation Mono"), "Noto Sans"},
        {"Zzyzx Grotesk", QStringLiteral("Inter"), "Inter"},
        {"Zzyzx Grotesk", QStringLiteral("Calibri"), "Carlito"},
        {"Luxi Serif", QStringLiteral("Inter"), "Noto Serif"},
        {"Luxi Serif", QStringLiteral("Cambria"), "Caladea"},
        {"Luxi Serif", std::nullopt, "Noto Serif"},
        {"Luxi Mono", QStringLiteral("Inter"), "Liberation Mono"},
    };
    for (const Case& c : cases) {
        FontMatchOptions options;
        options.fallbackFamily = c.fallback;
        const FontMatch match = registry.match(QString::fromUtf8(c.family), false, false, options);
        EXPECT_EQ(match.family->name, QString::fromUtf8(c.expected))
            << c.family << " with the fallback " << c.fallback.value_or(QStringLiteral("none")).toStdString();
        // Taking the caller's fallback still counts as a substitute, even when that fallback is
        // itself a built-in family.
        EXPECT_EQ(match.kind, FontMatchKind::substitute) << c.family;
    }
}

// Drawing threads ask the kind of families nobody asked before, all at once:
// each gets the kind the system's matching gives them.
TEST(FontRegistryMatch, TheKindOfUnknownFamiliesAskedFromManyThreadsAtOnceIsTheSystemsKind)
{
    if (FontconfigMatches::categoryOf(QStringLiteral("Zzyzx Grotesk")) != FontCategory::sans
        || FontconfigMatches::categoryOf(QStringLiteral("Luxi Serif")) != FontCategory::serif
        || FontconfigMatches::categoryOf(QStringLiteral("Luxi Mono")) != FontCategory::mono)
        GTEST_SKIP() << "this fontconfig's rules do not name the generic families of Debian's configuration";
    std::vector<std::pair<QString, FontCategory>> families;
    // Sixty made-up names give the threads lookups that the check above has not already asked. The
    // two Luxi names added after them were asked there, so known and new names are mixed.
    for (int i = 0; i < 60; ++i)
        families.emplace_back(QStringLiteral("Qwzx%1 Grotesk").arg(i), FontCategory::sans);
    families.emplace_back(QStringLiteral("Luxi Serif"), FontCategory::serif);
    families.emplace_back(QStringLiteral("Luxi Mono"), FontCategory::mono);
    // One answer list per thread, created before any thread starts. The outer vector does not grow
    // afterwards, so the references handed to the workers stay valid and no lock is needed.
    std::vector<std::vector<std::optional<FontCategory>>> seen(8);
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    for (auto& answers : seen)
        threads.start([&families, &answers] {
            // Each thread walks the names in the same order, which makes it likely that several
            // ask for the same new name at the same moment.
            for (const auto& [family, kind] : families)
                answers.push_back(FontconfigMatches::categoryOf(family));
        });
    // The answers may be read only after the join. By then each list holds one answer per family,
    // so indexing by family is within range.
    threads.join();
    for (size_t i = 0; i < families.size(); ++i)
        for (const auto& answers : seen)
            EXPECT_EQ(answers[i], families[i].second) << families[i].first.toStdString();
}

// The formats carry line heights between their two rules by the face a family is
// drawn with (formats/codec/drawn_face_lines.h); told what the system's font matching
// makes of a family, they must choose the face the registry draws where no installed
// face of the name stands in, or the copies move their lines.
TEST(FontRegistryMatch, TheFormatsReckonLineHeightsWithTheFaceTheRegistryDraws)
{
    FontRegistry registry;
    // These names lie outside the built-in families or are spelled with quotes, so they reach the
    // choice by kind and the name normalising. The keys of both tables are added below, giving 8 +
    // 15 + 23 = 46 names.
    std::vector<QString> names = {QStringLiteral("Georgia"), QStringLiteral("Consolas"), QStringLiteral("Futura"),
                                  QStringLiteral("Verdana"), QStringLiteral("Segoe UI"), QStringLiteral("'Calibri'"),
                                  QStringLiteral("Lato"), QStringLiteral("Bodoni MT")};
    for (const auto& [key, family] : BundledFonts::byName())
        names.push_back(key);
    for (const auto& [key, family] : BundledFonts::compatible())
        names.push_back(key);
    // Each name is tried with five fallbacks, 230 pairs in all: none, two sans ones, a serif one
    // and one that resolves to nothing. The two choices have to agree for each pair, since a
    // fallback of the wrong kind is passed over.
    for (const QString& name : names)
        for (const std::optional<QString>& fallback :
             {std::optional<QString>(), std::optional(QStringLiteral("Calibri")), std::optional(QStringLiteral("Inter")),
              std::optional(QStringLiteral("Cambria")), std::optional(QStringLiteral("Nada"))}) {
            FontMatchOptions options;
            options.fallbackFamily = fallback;
            const FontMatch match = registry.match(name, false, false, options);
            const auto drawn = pellavo::formats::odfFaceLines(match.family->name);
            // The codec is handed the system's kind as an argument, while the registry finds it
            // for itself. Both must work from the same answer for the comparison to mean anything.
            const auto reckoned =
                pellavo::formats::drawnFaceLines(name, fallback, FontconfigMatches::categoryOf(name));
            ASSERT_TRUE(drawn) << match.family->name.toStdString() << " has no line heights";
            ASSERT_TRUE(reckoned) << name.toStdString();
            // Compared exactly, because both values should be the same table entry reached by two
            // routes. A difference means that the two sides picked different faces.
            EXPECT_EQ(reckoned->height, drawn->height)
                << name.toStdString() << " with " << fallback.value_or(QStringLiteral("no fallback")).toStdString()
                << " is drawn in " << match.family->name.toStdString();
            EXPECT_EQ(reckoned->descent, drawn->descent) << name.toStdString();
        }
}

TEST(FontRegistryMatch, SubstitutesNeverBeatANamedFamily)
{
    FontRegistry registry;
    int notified = 0;
    const int listener = registry.addListener([&notified] { ++notified; });
    // Names are normalised on the way in: the first entry is stored under "futura" with the blanks
    // around "Work Sans" dropped. The entry for "Blank" has nothing left after trimming and is not
    // stored, so five entries become four. "Ghost" is kept, since whether its target exists
    // matters only when a match is asked for.
    registry.setSubstitutes({{QStringLiteral(" 'Futura' "), QStringLiteral(" Work Sans ")},
                             {QStringLiteral("Calibri"), QStringLiteral("DM Sans")},
                             {QStringLiteral("Inter"), QStringLiteral("Noto Serif")},
                             {QStringLiteral("Blank"), QStringLiteral("   ")},
                             {QStringLiteral("Ghost"), QStringLiteral("Nowhere Sans")}});
    // The whole set counts as one change: one step of the revision and one call to the listener,
    // made before setSubstitutes returns.
    EXPECT_EQ(registry.revision(), 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(registry.substitutes().size(), 4u);
    EXPECT_FALSE(registry.substitutes().count(QStringLiteral("blank")));
    EXPECT_EQ(registry.match(QStringLiteral("Futura"), false, false).toString(),
              QStringLiteral("FontMatch(Futura → Work Sans regular, substitute)"));
    // Turning substitutes off for one request leaves the stored set alone and gives the answer the
    // tables would give by themselves.
    FontMatchOptions off;
    off.useSubstitutes = false;
    EXPECT_EQ(registry.match(QStringLiteral("Futura"), false, false, off).family->name, QStringLiteral("Noto Sans"));
    // A substitute beats the compatibility table, never a built-in of the name.
    EXPECT_EQ(registry.match(QStringLiteral("Calibri"), false, false).toString(),
              QStringLiteral("FontMatch(Calibri → DM Sans regular, substitute)"));
    EXPECT_EQ(registry.match(QStringLiteral("Inter"), false, false).kind, FontMatchKind::exact);
    // A substitute naming nothing known is ignored.
    EXPECT_EQ(registry.match(QStringLiteral("Ghost"), false, false).family->name, QStringLiteral("Noto Sans"));

    // Spelled differently, yet equal once normalised: "CALIBRI" and "Calibri" share a key, and the
    // blank entry missing here was not stored before either. The comparison is therefore made on
    // the stored form, which spares listeners a needless update.
    registry.setSubstitutes({{QStringLiteral("futura"), QStringLiteral("Work Sans")},
                             {QStringLiteral("CALIBRI"), QStringLiteral("DM Sans")},
                             {QStringLiteral("inter"), QStringLiteral("Noto Serif")},
                             {QStringLiteral("ghost"), QStringLiteral("Nowhere Sans")}});
    EXPECT_EQ(registry.revision(), 1) << "same content, no change";
    // The listener goes before the set is emptied, so the revision moves on to 2 while the count
    // of calls stays at 1.
    registry.removeListener(listener);
    registry.setSubstitutes({});
    EXPECT_EQ(registry.revision(), 2);
    EXPECT_EQ(notified, 1);
}


// A thread drawing a slide reads the registry as it was when its reading began,
// and the interface thread's change waits for no such reader, however many
// overlap: readers that follow each other on several threads never leave the
// registry unread.
TEST(FontRegistryReading, AReaderKeepsTheRegistryItBeganWithAndAChangeWaitsForNoReader)
{
    FontRegistry registry;
    registry.setSubstitutes({{QStringLiteral("Zorg Sans"), QStringLiteral("Caladea")}});
    // Run both inside and outside a Reading below, so a differing answer can come only from which
    // state of the registry the calling thread sees.
    const auto familyOfZorg = [&registry] {
        return registry.match(QStringLiteral("Zorg Sans"), false, false).family->name;
    };
    // Two signals fix the order: the change is made only once the reading exists, and the reader
    // looks again only after the change is done or its wait has run out.
    std::promise<void> begun;
    std::promise<void> changed;
    std::shared_future<void> changedDone = changed.get_future().share();
    // Filled by the reader thread alone and read after its join, so it needs no lock. The
    // revisions start at -1, a value a registry counting up from zero does not reach.
    struct Seen {
        QString during, nested, after;
        int64_t revisionDuring = -1, revisionAfter = -1;
        bool waitedTooLong = false;
    } seen;
    pellavo::model::WorkerPool reader(QStringLiteral("pellavo.test"));
    reader.start([&] {
        {
            const FontRegistry::Reading reading(registry);
            // Signalled after the Reading is built. Any earlier, the change could come first and
            // the reading would rightly begin with Caladea already replaced.
            begun.set_value();
            // A change that waited for this reading would come only once it gave up;
            // the wait is long enough that a busy machine's change always comes first.
            seen.waitedTooLong = changedDone.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
            // Looked up after the change has been made, so Caladea and revision 1 show that the
            // reading holds on to its own state and does not merely win a race.
            seen.during = familyOfZorg();
            seen.revisionDuring = registry.revision();
            // Begun after the change but inside the outer reading. Taking the newest state here
            // would let one drawing mix two fonts for the same name.
            const FontRegistry::Reading nested(registry);
            seen.nested = familyOfZorg();
        }
        // The readings ended with the block above, so this lookup sees the changed registry, with
        // Carlito and revision 2.
        seen.after = familyOfZorg();
        seen.revisionAfter = registry.revision();
    });
    // Readers overlapping on other threads, one slide after another (for two
    // seconds at most: a registry whose change waits for them is not left hanging).
    std::atomic<bool> stop{false};
    pellavo::model::WorkerPool drawing(QStringLiteral("pellavo.test"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int i = 0; i < 4; ++i)
        drawing.start([&] {
            while (!stop && std::chrono::steady_clock::now() < until) {
                // The reading stays open during the sleep below. With four threads doing this, a
                // new reading usually begins before the others end, so a change waiting for a
                // moment without readers could wait very long.
                const FontRegistry::Reading reading(registry);
                (void)familyOfZorg();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    begun.get_future().wait();
    // The time taken only feeds the failure message. The verdict comes from the reader's wait
    // running out, which does not depend on how fast the machine is.
    const auto start = std::chrono::steady_clock::now();
    registry.setSubstitutes({{QStringLiteral("Zorg Sans"), QStringLiteral("Carlito")}});
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Comes after setSubstitutes has returned. If that call blocked on the reading, this signal
    // would be late and the reader would record that it waited too long.
    changed.set_value();
    EXPECT_EQ(familyOfZorg(), QStringLiteral("Carlito")) << "the interface thread reads its own change";
    reader.join();
    stop = true;
    drawing.join();
    EXPECT_FALSE(seen.waitedTooLong) << "the change waited " << took << " ms for the reading under way";
    EXPECT_EQ(seen.during, QStringLiteral("Caladea")) << "a reading keeps the registry it began with";
    EXPECT_EQ(seen.revisionDuring, 1);
    EXPECT_EQ(seen.nested, QStringLiteral("Caladea")) << "a reading inside another keeps the outer one's";
    EXPECT_EQ(seen.after, QStringLiteral("Carlito"));
    EXPECT_EQ(seen.revisionAfter, 2);
}
// Shows which face stands in for a missing style. The wanted style wins if it is there. With only
// bold and italic present, regular and bold italic both turn to bold, and with only regular
// present, bold and bold italic turn to regular.
TEST(FontFamilyRefStyle, AvailableStyleAlternatives)
{
    FontFamilyRef regularOnly;
    regularOnly.faces = {{FontFaceStyle::regular, "r"}};
    EXPECT_EQ(regularOnly.availableStyle(FontFaceStyle::bold), FontFaceStyle::regular);
    EXPECT_EQ(regularOnly.availableStyle(FontFaceStyle::boldItalic), FontFaceStyle::regular);
    FontFamilyRef boldAndItalic;
    boldAndItalic.faces = {{FontFaceStyle::bold, "b"}, {FontFaceStyle::italic, "i"}};
    EXPECT_EQ(boldAndItalic.availableStyle(FontFaceStyle::regular), FontFaceStyle::bold);
    EXPECT_EQ(boldAndItalic.availableStyle(FontFaceStyle::boldItalic), FontFaceStyle::bold);
    EXPECT_EQ(boldAndItalic.availableStyle(FontFaceStyle::italic), FontFaceStyle::italic);
    // With no faces at all the wanted style comes back unchanged, so the result alone does not
    // prove that a face exists.
    FontFamilyRef none;
    EXPECT_EQ(none.availableStyle(FontFaceStyle::italic), FontFaceStyle::italic);
}

TEST(FontRegistryBundled, LoadsAllFiftySixFacesUnderTheirOwnNamesOnce)
{
    gui_app::ensureGuiApp();
    FontRegistry registry;
    // The counters belong to the process and not to this registry, so earlier tests may have
    // raised them. Only the difference across the load is compared.
    const FontconfigMatchCounts before = FontconfigMatches::counts();
    const BundledLoad& first = registry.loadBundled();
    ASSERT_FALSE(first.error) << first.error->toStdString();
    EXPECT_TRUE(first.problems.isEmpty()) << first.problems.join('\n').toStdString();
    // Fourteen families with four styles each.
    EXPECT_EQ(first.loaded, 56);
    // An empty folder means there are no cached files, and then faces are handed over from memory,
    // with no file to query ahead.
    if (!FontFileCache::shared().folder().isEmpty()) {
        // The engine read each face's file as it was queried ahead on the helpers.
        const FontconfigMatchCounts after = FontconfigMatches::counts();
        EXPECT_EQ(after.queriesPrepared - before.queriesPrepared, 56);
        EXPECT_EQ(after.queriesTaken - before.queriesTaken, 56);
    }
    // The same address shows that the second call returns the stored result and does not load the
    // faces again.
    EXPECT_EQ(&registry.loadBundled(), &first);
    EXPECT_EQ(registry.revision(), 0) << "loading the built-in faces is not a change";

    for (const FontFamilyHandle& family : BundledFonts::all()) {
        for (const FontFaceStyle style : kFontFaceStyles) {
            const QString runtime = FontRegistry::runtimeFamily(*family, style);
            const LoadedFontFace* face = registry.loadedFace(runtime);
            // Ends the test on a missing face, since the pointer is followed right below.
            ASSERT_NE(face, nullptr) << runtime.toStdString();
            EXPECT_EQ(face->family, family);
            EXPECT_GT(face->info.lineMetrics.unitsPerEm, 0);
            EXPECT_TRUE(face->info.coverage.coversText(QStringLiteral("Pellavo"))) << runtime.toStdString();
            // The engine knows the face under that name only: asking for it gives it.
            QFont font(runtime);
            EXPECT_EQ(QFontInfo(font).family(), runtime);
        }
    }
    // The runtime name is "Pellavo", the family and the style, which gives each face an engine
    // family of its own. That way a built-in face cannot be mistaken for an installed font of the
    // same family.
    EXPECT_NE(registry.loadedFace(QStringLiteral("Pellavo Inter regular")), nullptr);
    EXPECT_NE(registry.loadedFace(QStringLiteral("Pellavo Caladea boldItalic")), nullptr);
    // A match leads to its loaded face as well: Calibri in bold is matched to Carlito bold, and
    // the face found carries that runtime name.
    EXPECT_EQ(registry.loadedFace(registry.match(QStringLiteral("Calibri"), true, false))->runtimeFamily,
              QStringLiteral("Pellavo Carlito bold"));
}

// The engine lists the installed faces on a helper once the built-in ones are in:
// text looked up on other threads meanwhile finds both, and the listing keeps
// every built-in face under its own name.
TEST(FontRegistryBundled, FacesLookedUpWhileTheInstalledOnesAreListedAreTheBuiltInAndInstalledOnes)
{
    gui_app::ensureGuiApp();
    FontRegistry registry;
    ASSERT_FALSE(registry.loadBundled().error);
    QStringList runtime;
    for (const FontFamilyHandle& family : BundledFonts::all())
        for (const FontFaceStyle style : kFontFaceStyles)
            runtime << FontRegistry::runtimeFamily(*family, style);
    // Stays empty when the machine has no other font, and the check for an installed family is
    // then left out.
    QString installed;
    // An empty pattern matches each font fontconfig knows, and the object set limits the answer to
    // family names. Both can be freed once the list is made.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, all, families);
    FcObjectSetDestroy(families);
    FcPatternDestroy(all);
    if (set) {
        FcChar8* name = nullptr;
        // The faces loaded above may be listed too, so names with the program's own prefix are
        // passed over. The name points into the font set, which is why it is copied into a QString
        // before the set is destroyed.
        for (int i = 0; i < set->nfont && installed.isEmpty(); ++i)
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch
                && !QString::fromUtf8(reinterpret_cast<const char*>(name)).startsWith(QStringLiteral("Pellavo ")))
                installed = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcFontSetDestroy(set);
    }
    std::vector<QStringList> wrong(4);
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.start([&, t] {
            // The 56 names are dealt out in steps of four: thread 0 takes 0, 4, 8 and so on, so
            // each thread checks 14 faces and no face is looked up twice here.
            for (qsizetype i = qsizetype(t); i < runtime.size(); i += qsizetype(wrong.size()))
                if (QFontInfo(QFont(runtime[i])).family() != runtime[i])
                    wrong[t] << runtime[i];
            // Asking for the whole list makes the thread need the installed fonts as well, and
            // each thread checks it against the full set of built-in names.
            const QStringList listed = QFontDatabase::families();
            for (const QString& name : runtime)
                if (!listed.contains(name))
                    wrong[t] << QStringLiteral("unlisted ") + name;
            if (!installed.isEmpty() && !listed.contains(installed, Qt::CaseInsensitive))
                wrong[t] << QStringLiteral("unlisted installed ") + installed;
        });
    threads.join();
    for (const QStringList& found : wrong)
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(FontRegistrySystem, RegistersUnderItsNamesAndRefusesBuiltInNames)
{
    gui_app::ensureGuiApp();
    FontRegistry registry;
    const AssetFontSource assets;
    const QByteArray bytes = assets.load(QStringLiteral("WorkSans-Regular.ttf"));
    const OpenTypeInfo info = OpenTypeReader(bytes).read();

    // A family bearing a built-in name is refused even with usable font data, so an installed Noto
    // Sans cannot replace the bundled one.
    FontFamilyRef noto;
    noto.name = QStringLiteral("Noto Sans");
    noto.faces = {{FontFaceStyle::regular, "/x#0"}};
    EXPECT_FALSE(registry.registerSystemFamily(pellavo::model::makeRef<FontFamilyRef>(noto),
                                               {{FontFaceStyle::regular, {bytes, info}}}, {}));

    FontFamilyRef system;
    system.name = QStringLiteral("Sistema Teste");
    system.faces = {{FontFaceStyle::regular, "/fonts/x.ttf#0"}};
    const auto handle = pellavo::model::makeRef<FontFamilyRef>(system);
    // Without any face data the family is refused, and a refusal leaves the revision where it was.
    EXPECT_FALSE(registry.registerSystemFamily(handle, {}, {}));
    EXPECT_EQ(registry.revision(), 0);
    // Only the clashing alias is dropped: "Inter" belongs to a built-in family, yet the family
    // itself and its other alias are registered.
    ASSERT_TRUE(registry.registerSystemFamily(handle, {{FontFaceStyle::regular, {bytes, info}}},
                                              {QStringLiteral("Sistema Antigo"), QStringLiteral("Inter")}));
    EXPECT_EQ(registry.revision(), 1);
    EXPECT_TRUE(registry.hasFamily(QStringLiteral("sistema teste")));
    EXPECT_TRUE(registry.hasFamily(QStringLiteral("Sistema Antigo")));
    // False although Inter is built in: hasFamily answers for registered system families and
    // leaves the built-in ones out.
    EXPECT_FALSE(registry.hasFamily(QStringLiteral("Inter")));
    // Bold was asked for, but only a regular face exists, so the style falls back. The match is
    // still exact, because an alias counts as the family's own name.
    EXPECT_EQ(registry.match(QStringLiteral("Sistema Antigo"), true, false).toString(),
              QStringLiteral("FontMatch(Sistema Antigo → Sistema Teste regular, exact)"));
    EXPECT_EQ(registry.families().size(), 1u);
    // The bytes are those of Work Sans, so the engine knowing them under this name shows that the
    // face was renamed before it was added.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Pellavo Sistema Teste regular"))).family(),
              QStringLiteral("Pellavo Sistema Teste regular"));
}

TEST(FontRegistrySystem, AFaceTheEngineRefusesIsReportedAndNotRegistered)
{
    gui_app::ensureGuiApp();
    FontRegistry registry;
    // Passes the table checks but has no outlines: the engine cannot use it.
    const QByteArray bytes = sfnt_builder::sfnt(sfnt_builder::basicTables());
    const OpenTypeInfo info = OpenTypeReader(bytes).read();
    FontFamilyRef broken;
    broken.name = QStringLiteral("Quebrada");
    broken.faces = {{FontFaceStyle::regular, "/x#0"}};
    EXPECT_FALSE(registry.registerSystemFamily(pellavo::model::makeRef<FontFamilyRef>(broken),
                                               {{FontFaceStyle::regular, {bytes, info}}}, {}));
    EXPECT_FALSE(registry.hasFamily(QStringLiteral("Quebrada")));
    EXPECT_EQ(registry.loadedFace(QStringLiteral("Pellavo Quebrada regular")), nullptr);
    // The reason is kept under the runtime name of the face, while the family stays unknown and
    // the revision stays at zero, so nobody is told of a change that did not happen.
    ASSERT_EQ(registry.loadProblems().size(), 1);
    EXPECT_TRUE(registry.loadProblems().front().startsWith(QStringLiteral("Pellavo Quebrada regular: ")));
    EXPECT_EQ(registry.revision(), 0);
}

// Faces handed to the engine together, as the interface's own are, each answer in
// their own place: a good face under its new family name, the reason for one the
// engine cannot use and for bytes that are no font at all; one refused face stops
// none of the others.
TEST(FontRegistrySystem, FacesAddedTogetherAnswerEachInItsOwnPlace)
{
    gui_app::ensureGuiApp();
    const AssetFontSource assets;
    const QByteArray regular = assets.load(QStringLiteral("WorkSans-Regular.ttf"));
    const QByteArray outlineless = sfnt_builder::sfnt(sfnt_builder::basicTables());
    // The same good bytes come three times under different names, and the two bad entries sit
    // between them. A result shifted by a failure, or an addition that stopped at the first one,
    // would show at places 3 and 4.
    const std::vector<std::pair<QByteArray, QString>> faces = {
        {regular, QStringLiteral("Pellavo Juntas Um")},
        {outlineless, QStringLiteral("Pellavo Juntas Dois")},
        {QByteArray("no font at all"), QStringLiteral("Pellavo Juntas Tres")},
        {regular, QStringLiteral("Pellavo Juntas Quatro")},
        {regular, QStringLiteral("Pellavo Juntas Cinco")},
    };
    const std::vector<std::optional<QString>> problems = FontRegistry::addToEngine(faces);
    // One answer per face, in the order given, with an empty one meaning that the face was taken.
    // The size is checked first because the loops index into it.
    ASSERT_EQ(problems.size(), faces.size());
    for (const size_t good : {0u, 3u, 4u}) {
        EXPECT_EQ(problems[good], std::nullopt) << faces[good].second.toStdString();
        EXPECT_EQ(QFontInfo(QFont(faces[good].second)).family(), faces[good].second)
            << faces[good].second.toStdString() << ": the engine does not draw it under its name";
    }
    for (const size_t refused : {1u, 2u}) {
        ASSERT_TRUE(problems[refused].has_value()) << faces[refused].second.toStdString() << " taken";
        EXPECT_FALSE(problems[refused]->isEmpty()) << faces[refused].second.toStdString();
        // A refused face must leave no family behind in the engine either, or text could be sent
        // to a font that cannot draw.
        EXPECT_FALSE(QFontDatabase::families().contains(faces[refused].second)) << faces[refused].second.toStdString();
    }
}

// A face loaded under the program's own family name answers to that name, keeps
// its style, and carries its maker's copyright notice on into what it is embedded in.
TEST(FaceRenaming, ARenamedFaceTakesTheFamilyAndKeepsItsStyleAndCopyright)
{
    gui_app::ensureGuiApp();
    for (const char* asset : {"Carlito-Regular.ttf", "Caladea-BoldItalic.ttf", "DMSans-Bold.ttf"}) {
        SCOPED_TRACE(asset);
        const QByteArray source = AssetFontSource().load(QString::fromLatin1(asset));
        const QByteArray renamed = renameFontFace(source, QStringLiteral("Pellavo Ensaio"));
        const std::optional<QString> copyright = OpenTypeReader(source).read().copyright;
        // Without this check a source lacking a notice would make the comparison below pass with
        // nothing on both sides.
        ASSERT_TRUE(copyright && !copyright->isEmpty());
        EXPECT_EQ(OpenTypeReader(renamed).read().copyright, copyright);
        // Built straight from the bytes and not looked up by name, so the names read here are
        // those written into the renamed file.
        const QRawFont face(renamed, 12);
        ASSERT_TRUE(face.isValid());
        EXPECT_EQ(face.familyName(), QStringLiteral("Pellavo Ensaio"));
        EXPECT_EQ(face.styleName(), QRawFont(source, 12).styleName());
    }
}

TEST(FontFileCache, FindsAMadeFaceByItsSourceAndRecipeAndMakesItAgainWhenCut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder does not exist yet, so the cache has to create it on first use.
    const FontFileCache cache(dir.path() + QStringLiteral("/fonts"));
    const QByteArray source = AssetFontSource().load(QStringLiteral("Carlito-Regular.ttf"));
    int makes = 0;
    // Gives back a function that the cache calls only when it needs the face. The family is copied
    // into it, because the parameter is gone by the time it runs, and the counter is shared so
    // that each making is seen.
    const auto make = [&](const QString& family) {
        return [&makes, &source, family] {
            ++makes;
            return renameFontFace(source, family);
        };
    };
    // The file is found by the source bytes together with the recipe text, not by the family
    // inside the making function, so a caller has to change the recipe whenever the result would
    // differ.
    const QString path = cache.placeMade(source, QStringLiteral("A"), make(QStringLiteral("Família A")));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(makes, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), renameFontFace(source, QStringLiteral("Família A")));
    file.close();
    // Found again without making; another recipe or source is another file.
    EXPECT_EQ(cache.placeMade(source, QStringLiteral("A"), make(QStringLiteral("Família A"))), path);
    EXPECT_EQ(makes, 1);
    EXPECT_NE(cache.placeMade(source, QStringLiteral("B"), make(QStringLiteral("Família B"))), path);
    EXPECT_EQ(makes, 2);
    // A face cut short, with tables past its end, is made and written again.
    ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() - 100));
    EXPECT_EQ(cache.placeMade(source, QStringLiteral("A"), make(QStringLiteral("Família A"))), path);
    EXPECT_EQ(makes, 3);
    EXPECT_EQ(QFileInfo(path).size(), renameFontFace(source, QStringLiteral("Família A")).size());
    // A face that cannot be made is not written; an empty source asks nothing.
    EXPECT_THROW((void)cache.placeMade(QByteArray("not a face"), QStringLiteral("A"),
                                       [] { return renameFontFace(QByteArray("not a face"), QStringLiteral("X")); }),
                 FontFormatError);
    EXPECT_TRUE(cache.placeMade(QByteArray(), QStringLiteral("A"), make(QStringLiteral("X"))).isEmpty());
    EXPECT_EQ(makes, 3);
    // The folder can be read by its owner only: neither the group nor others have the read
    // permission.
    EXPECT_EQ(QFileInfo(cache.folder()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // A folder that cannot be made: the caller falls back to memory.
    QFile blocker(dir.path() + QStringLiteral("/blocked"));
    // An ordinary file now stands where the parent folder would have to be, so creating "fonts"
    // beneath it fails. The result is an empty path and not an exception.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(FontFileCache(blocker.fileName() + QStringLiteral("/fonts"))
                    .placeMade(source, QStringLiteral("A"), make(QStringLiteral("Família A")))
                    .isEmpty());
}

// The licences follow the order of the catalogue at its start, with Inter first, and Caladea
// closes the list. Each checked text opens with a line of family, version and licence name, and
// the body follows after the line break.
TEST(BundledFontLicensesTest, OneEntryPerFamilyWithHeadingAndText)
{
    const std::vector<BundledFontLicense> entries = BundledFontLicenses::collect();
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries.front().family, QStringLiteral("Inter"));
    EXPECT_TRUE(entries.front().text.startsWith(QStringLiteral("Inter 4.001 (SIL Open Font License 1.1)\n")));
    EXPECT_TRUE(entries.back().text.startsWith(QStringLiteral("Caladea 1.001 (Apache License 2.0)\n")));
    EXPECT_TRUE(entries.back().text.contains(QStringLiteral("Apache")));
}

} // namespace font_registry_test
