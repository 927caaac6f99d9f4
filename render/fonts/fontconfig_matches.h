// The process's fontconfig matches, each searched once.
//
// Qt keeps its font engines per thread, and every engine it makes asks fontconfig
// for a match (over every installed face, 1–1.5 ms, under Qt's global font lock)
// to learn its hinting. The same face at the same size drawn on eight threads
// searched eight times. This object defines FcFontMatch in the program (exported,
// see pellavo_render in CMakeLists.txt, so Qt's calls reach it): a pattern asked
// of the current configuration before is answered with a copy of the first
// answer, the search itself is fontconfig's. Every call that can change an answer
// (fonts added or cleared, the configuration reloaded or replaced) is passed
// through here too and forgets every answer, so an answer is always the one
// fontconfig would give at that moment. Patterns are told apart by every value
// and its binding; a match in a configuration the caller names is not kept.
// A pattern that names one file (a font engine's, asking for its hinting) is
// matched by fontconfig among that file's fonts only, which gives the answer of
// the whole search: the file is what a match compares first. A pattern that names
// a family and nothing else (an engine asking whether a fallback family has a
// character) is matched among that family's fonts, for the same reason.
// FcConfigSubstitute, which every engine calls before its match, is answered the
// same way: a pattern given the current configuration's rules once is given a
// copy of the result.
// FcFontList is defined too: the engine's font database lists every installed
// face at its first text, and that listing is answered from one made ahead
// (listInstalledAhead). FcFontSetDestroy too: the engine lets that listing go
// under its font lock, and it is freed on a thread of its own.
// FcFontSetMatch is defined too: Pango matches each family, style and size of an
// SVG picture's text over the installed faces (2000 here, 1.5-2 ms), and the
// drawing waits for each in turn; a set that large is scored in parts on several
// threads, with the answer of the whole search.
#pragma once

#include "render/fonts/font_family.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pellavo::render {

struct FontconfigMatchCounts {
    int64_t asked = 0;    // FcFontMatch calls
    int64_t searched = 0; // of them, those handed to fontconfig
    int64_t byFile = 0;   // of those, matched among the fonts of the file the pattern names
    int64_t byFamily = 0; // of those, matched among the fonts of the family the pattern names alone
    int64_t forgotten = 0; // changes that forgot every answer
    int64_t queriesPrepared = 0; // faces queried ahead (queryAhead)
    int64_t queriesTaken = 0;    // of them, those an FcFreeTypeQuery was answered with
    int64_t queriesRecalled = 0; // of the prepared, those read from a record an earlier run kept
    int64_t substitutionsAsked = 0; // FcConfigSubstitute calls
    int64_t substituted = 0;        // of them, those handed to fontconfig
};

// FcFontSetMatch calls (a text library's, over a set of its own), and of them
// those whose set was scored in parts on several threads.
struct FontSetMatchCounts {
    int64_t asked = 0;
    int64_t split = 0;
};

// The installed faces listed ahead (listInstalledAhead) and what became of it.
struct FontListingCounts {
    int64_t made = 0;    // listings made ahead
    int64_t taken = 0;   // of them, those a listing was answered with
    int64_t refused = 0; // listings asked while one made ahead was held that was not of them
    int64_t freedAside = 0; // of those taken, those freed on a thread of their own once let go
};

class FontconfigMatches {
public:
    // True when the process's FcFontMatch is this one (the program exports it);
    // finds fontconfig's own functions, so that no worker does it first.
    static bool install();
    [[nodiscard]] static FontconfigMatchCounts counts();
    [[nodiscard]] static FontSetMatchCounts setMatchCounts();

    // Queries every face of a font file now, on the caller's thread, as the engine
    // does when the file is added to it (FcFreeTypeQuery, which the program also
    // defines): the next query of the file and face takes that answer, once, if
    // the file is still the same (device, inode, size, time). So that faces about
    // to be added can be read on other threads while the engine adds them one by
    // one under its lock.
    // With `record`, the answers are kept in that file for later runs, and taken
    // from it instead of querying while it is whole (its checksum), for this very
    // file (path, inode, size, time) and for the fontconfig and FreeType libraries
    // that made it; any other record is ignored and written again.
    static void queryAhead(const QByteArray& file, const QString& record = {});
    // Lists the current configuration's installed faces now, on the caller's
    // thread, as the engine's font database will at its first text (FcFontList
    // of every face, which the program also defines and which takes 5-7 ms of
    // the engine's 17-20 ms there, under its font lock): that listing then takes
    // this one, once, if it is of the same faces and objects and no call changed
    // the configuration's installed faces meanwhile, and lists the application's
    // faces alone. Loads the configuration first (FcInit) and then calls
    // `configured`, by which time a listing asked on another thread waits for
    // this one. Once per process; a later call lists nothing.
    static void listInstalledAhead(const std::function<void()>& configured = {});
    [[nodiscard]] static FontListingCounts listingCounts();

    // Starts loading the font configuration (its files and the installed faces'
    // caches: FcInit, 4-5 ms) on a thread of its own, which touches nothing of Qt,
    // so that it may be called first thing in main, before the application object.
    // Once per process; false when it did not start (a second call, no thread).
    static bool configureAhead();
    // The configuration loaded: waits for one loading ahead, else loads it here
    // (at once when it is loaded). Any thread.
    static void loadConfiguration();

    // Drops the answers no query took.
    static void forgetQueriesAhead();
    // Drops those of one file.
    static void forgetQueriesAhead(const QByteArray& file);

    // The kind of face the system's font matching gives a family: the generic
    // family (serif, sans-serif or monospace) the configuration's rules name for
    // it, which is what programs drawing through fontconfig draw it as when it is
    // not installed. None when the rules name none of the three. Each family is
    // asked once; any thread.
    [[nodiscard]] static std::optional<FontCategory> categoryOf(const QString& family);
};

} // namespace pellavo::render
