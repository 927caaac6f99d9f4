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
// the whole search: the file is what a match compares first. FcConfigSubstitute,
// which every engine calls before its match, is answered the same way: a pattern
// given the current configuration's rules once is given a copy of the result.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace pellavo::render {

struct FontconfigMatchCounts {
    int64_t asked = 0;    // FcFontMatch calls
    int64_t searched = 0; // of them, those handed to fontconfig
    int64_t byFile = 0;   // of those, matched among the fonts of the file the pattern names
    int64_t forgotten = 0; // changes that forgot every answer
    int64_t queriesPrepared = 0; // faces queried ahead (queryAhead)
    int64_t queriesTaken = 0;    // of them, those an FcFreeTypeQuery was answered with
    int64_t substitutionsAsked = 0; // FcConfigSubstitute calls
    int64_t substituted = 0;        // of them, those handed to fontconfig
};

class FontconfigMatches {
public:
    // True when the process's FcFontMatch is this one (the program exports it);
    // finds fontconfig's own functions, so that no worker does it first.
    static bool install();
    [[nodiscard]] static FontconfigMatchCounts counts();

    // Queries every face of a font file now, on the caller's thread, as the engine
    // does when the file is added to it (FcFreeTypeQuery, which the program also
    // defines): the next query of the file and face takes that answer, once, if
    // the file is still the same (device, inode, size, time). So that faces about
    // to be added can be read on other threads while the engine adds them one by
    // one under its lock.
    static void queryAhead(const QByteArray& file);
    // Drops the answers no query took.
    static void forgetQueriesAhead();
};

} // namespace pellavo::render
