#include "render/fonts/fontconfig_matches.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

namespace {

// fontconfig's own definitions, the ones after the program's in the lookup order.
struct FcReal {
    FcPattern* (*fontMatch)(FcConfig*, FcPattern*, FcResult*) = nullptr;
    FcBool (*fontSetAdd)(FcFontSet*, FcPattern*) = nullptr;
    FcBool (*appFontAddFile)(FcConfig*, const FcChar8*) = nullptr;
    FcBool (*appFontAddDir)(FcConfig*, const FcChar8*) = nullptr;
    void (*appFontClear)(FcConfig*) = nullptr;
    FcBool (*buildFonts)(FcConfig*) = nullptr;
    FcBool (*setCurrent)(FcConfig*) = nullptr;
    FcBool (*initReinitialize)() = nullptr;
    FcBool (*initBringUptoDate)() = nullptr;
    FcBool (*parseAndLoad)(FcConfig*, const FcChar8*, FcBool) = nullptr;
    FcBool (*parseAndLoadFromMemory)(FcConfig*, const FcChar8*, FcBool) = nullptr;
    void (*setSysRoot)(FcConfig*, const FcChar8*) = nullptr;
    void (*fini)() = nullptr;
    FcPattern* (*freeTypeQuery)(const FcChar8*, unsigned int, FcBlanks*, int*) = nullptr;
    FcBool (*configSubstitute)(FcConfig*, FcPattern*, FcMatchKind) = nullptr;
};

template <typename F>
void resolveFc(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    if (!slot) {
        // Only reached when fontconfig's own is missing while its callers run.
        std::fprintf(stderr, "pellavo: fontconfig's %s not found\n", name);
        std::abort();
    }
}

const FcReal& fcReal()
{
    static const FcReal functions = [] {
        FcReal r;
        resolveFc(r.fontMatch, "FcFontMatch");
        resolveFc(r.fontSetAdd, "FcFontSetAdd");
        resolveFc(r.appFontAddFile, "FcConfigAppFontAddFile");
        resolveFc(r.appFontAddDir, "FcConfigAppFontAddDir");
        resolveFc(r.appFontClear, "FcConfigAppFontClear");
        resolveFc(r.buildFonts, "FcConfigBuildFonts");
        resolveFc(r.setCurrent, "FcConfigSetCurrent");
        resolveFc(r.initReinitialize, "FcInitReinitialize");
        resolveFc(r.initBringUptoDate, "FcInitBringUptoDate");
        resolveFc(r.parseAndLoad, "FcConfigParseAndLoad");
        resolveFc(r.parseAndLoadFromMemory, "FcConfigParseAndLoadFromMemory");
        resolveFc(r.setSysRoot, "FcConfigSetSysRoot");
        resolveFc(r.fini, "FcFini");
        resolveFc(r.freeTypeQuery, "FcFreeTypeQuery");
        resolveFc(r.configSubstitute, "FcConfigSubstitute");
        return r;
    }();
    return functions;
}

// Every value of every object, in order, with its binding: FcPatternEqual alone
// leaves bindings out, and a weak family matches differently from a strong one.
bool samePattern(const FcPattern* a, const FcPattern* b)
{
    if (!FcPatternEqual(a, b) || FcPatternObjectCount(a) != FcPatternObjectCount(b))
        return false;
    // Both hold their objects in the same order; past the last one an iterator
    // stays on it, so the count bounds the walk.
    FcPatternIter ia;
    FcPatternIter ib;
    FcPatternIterStart(a, &ia);
    FcPatternIterStart(b, &ib);
    for (int object = FcPatternObjectCount(a); object > 0; --object) {
        if (!FcPatternIterIsValid(a, &ia) || !FcPatternIterIsValid(b, &ib))
            return false;
        const int n = FcPatternIterValueCount(a, &ia);
        if (n != FcPatternIterValueCount(b, &ib))
            return false;
        for (int i = 0; i < n; ++i) {
            FcValue va;
            FcValue vb;
            FcValueBinding ba = FcValueBindingWeak;
            FcValueBinding bb = FcValueBindingWeak;
            if (FcPatternIterGetValue(a, &ia, i, &va, &ba) != FcResultMatch
                || FcPatternIterGetValue(b, &ib, i, &vb, &bb) != FcResultMatch || ba != bb || !FcValueEqual(va, vb))
                return false;
        }
        FcPatternIterNext(a, &ia);
        FcPatternIterNext(b, &ib);
    }
    return true;
}

// Enough for every face and size of a long export; past it, start again.
constexpr size_t kMaxAnswers = 4096;

struct MatchAnswer {
    FcPattern* asked = nullptr; // owned copies
    FcPattern* answer = nullptr;
    FcResult result = FcResultMatch;
};

// The current configuration's fonts by file, in the order a match visits them
// (system set, then application set), made for one generation.
struct FontsByFile {
    bool made = false;
    uint64_t generation = 0;
    std::unordered_map<std::string, std::vector<FcPattern*>> fonts;
};

struct MatchMemo {
    std::mutex mutex;
    uint64_t generation = 0;
    std::unordered_multimap<FcChar32, MatchAnswer> answers;
    // A pattern before and after the configuration's substitutions (no result).
    std::unordered_multimap<FcChar32, MatchAnswer> substitutions;
    FontsByFile byFile;
    FontconfigMatchCounts counts;

    void clear()
    {
        for (auto* kept : {&answers, &substitutions}) {
            for (auto& [hash, a] : *kept) {
                FcPatternDestroy(a.asked);
                FcPatternDestroy(a.answer);
            }
            kept->clear();
        }
    }

    // Keeps an answer made outside the lock unless the configuration changed
    // meanwhile (or it is not to be kept); frees its copies otherwise.
    void keep(std::unordered_multimap<FcChar32, MatchAnswer>& into, uint64_t madeIn, FcChar32 hash, MatchAnswer made,
              bool keepable)
    {
        {
            const std::lock_guard lock(mutex);
            if (keepable && madeIn == generation) {
                if (into.size() >= kMaxAnswers)
                    clear();
                into.emplace(hash, made);
                return;
            }
        }
        if (made.asked)
            FcPatternDestroy(made.asked);
        if (made.answer)
            FcPatternDestroy(made.answer);
    }
};

// Never destroyed: fontconfig may be asked while statics go.
MatchMemo& matchMemo()
{
    static MatchMemo* s = new MatchMemo;
    return *s;
}

// Whether every value of p is bound strong or weak, the bindings a copy can be
// given (fontconfig adds "same" ones only itself).
bool copyableBindings(const FcPattern* p)
{
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    for (int object = FcPatternObjectCount(p); object > 0 && FcPatternIterIsValid(p, &it); --object) {
        for (int i = 0, n = FcPatternIterValueCount(p, &it); i < n; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingSame;
            if (FcPatternIterGetValue(p, &it, i, &value, &binding) != FcResultMatch
                || (binding != FcValueBindingStrong && binding != FcValueBindingWeak))
                return false;
        }
        FcPatternIterNext(p, &it);
    }
    return true;
}

// Makes p hold exactly what `from` holds (whose bindings are copyable): every
// object, value and binding, the values of an object in their order. False when
// fontconfig could not add one.
bool becomeCopyOf(FcPattern* p, const FcPattern* from)
{
    std::vector<std::string> objects;
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    for (int object = FcPatternObjectCount(p); object > 0 && FcPatternIterIsValid(p, &it); --object) {
        objects.emplace_back(FcPatternIterGetObject(p, &it));
        FcPatternIterNext(p, &it);
    }
    for (const std::string& object : objects)
        FcPatternDel(p, object.c_str());
    FcPatternIterStart(from, &it);
    for (int object = FcPatternObjectCount(from); object > 0 && FcPatternIterIsValid(from, &it); --object) {
        const char* name = FcPatternIterGetObject(from, &it);
        for (int i = 0, n = FcPatternIterValueCount(from, &it); i < n; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(from, &it, i, &value, &binding) != FcResultMatch)
                return false;
            const FcBool added = binding == FcValueBindingWeak ? FcPatternAddWeak(p, name, value, FcTrue)
                                                               : FcPatternAdd(p, name, value, FcTrue);
            if (!added)
                return false;
        }
        FcPatternIterNext(from, &it);
    }
    return true;
}

// The file a pattern names, when it names exactly one.
const char* onlyFileOf(const FcPattern* p)
{
    FcChar8* file = nullptr;
    FcChar8* second = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file
        || FcPatternGetString(p, FC_FILE, 1, &second) != FcResultNoId)
        return nullptr;
    return reinterpret_cast<const char*>(file);
}

// The current configuration's fonts of that file, each referenced (the caller
// destroys them), in the match's order; empty when none. Under the memo's lock.
std::vector<FcPattern*> fontsOfFile(MatchMemo& s, const char* file)
{
    if (!s.byFile.made || s.byFile.generation != s.generation) {
        s.byFile.fonts.clear();
        FcConfig* current = FcConfigGetCurrent();
        for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
            const FcFontSet* set = current ? FcConfigGetFonts(current, name) : nullptr;
            for (int f = 0; set && f < set->nfont; ++f) {
                FcChar8* path = nullptr;
                for (int v = 0; FcPatternGetString(set->fonts[f], FC_FILE, v, &path) == FcResultMatch; ++v) {
                    std::vector<FcPattern*>& list = s.byFile.fonts[reinterpret_cast<const char*>(path)];
                    if (list.empty() || list.back() != set->fonts[f])
                        list.push_back(set->fonts[f]);
                }
            }
        }
        s.byFile.made = true;
        s.byFile.generation = s.generation;
    }
    const auto it = s.byFile.fonts.find(file);
    if (it == s.byFile.fonts.end())
        return {};
    for (FcPattern* font : it->second)
        FcPatternReference(font);
    return it->second;
}

// A face file's query made ahead, for the file as it was then.
struct PreparedQuery {
    std::string file;
    unsigned int face = 0;
    FcBlanks* blanks = nullptr;
    struct stat status {};
    FcPattern* answer = nullptr; // owned
    int count = 0;
};

bool sameFileStatus(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

struct PreparedQueries {
    std::mutex mutex;
    std::vector<PreparedQuery> queries;
    int64_t prepared = 0;
    int64_t taken = 0;
};

// Never destroyed, as the memo.
PreparedQueries& preparedQueries()
{
    static PreparedQueries* s = new PreparedQueries;
    return *s;
}

// Around a change: answers found while it runs are not kept either.
template <typename Call>
auto forgettingAround(Call call)
{
    MatchMemo& s = matchMemo();
    {
        const std::lock_guard lock(s.mutex);
        ++s.generation;
        ++s.counts.forgotten;
        s.clear();
    }
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        const std::lock_guard lock(s.mutex);
        ++s.generation;
    } else {
        auto out = call();
        const std::lock_guard lock(s.mutex);
        ++s.generation;
        return out;
    }
}

} // namespace

bool FontconfigMatches::install()
{
    (void)fcReal();
    return reinterpret_cast<void*>(dlsym(RTLD_DEFAULT, "FcFontMatch")) == reinterpret_cast<void*>(&FcFontMatch)
        && reinterpret_cast<void*>(dlsym(RTLD_DEFAULT, "FcConfigSubstitute"))
        == reinterpret_cast<void*>(&FcConfigSubstitute);
}

FontconfigMatchCounts FontconfigMatches::counts()
{
    FontconfigMatchCounts counts;
    {
        MatchMemo& s = matchMemo();
        const std::lock_guard lock(s.mutex);
        counts = s.counts;
    }
    PreparedQueries& q = preparedQueries();
    const std::lock_guard lock(q.mutex);
    counts.queriesPrepared = q.prepared;
    counts.queriesTaken = q.taken;
    return counts;
}

void FontconfigMatches::queryAhead(const QByteArray& file)
{
    struct stat status {};
    if (file.isEmpty() || ::stat(file.constData(), &status) != 0)
        return;
    // As the engine asks (its blanks are the configuration's, which fontconfig
    // no longer uses), every face of the file.
    FcBlanks* blanks = FcConfigGetBlanks(nullptr);
    const auto* name = reinterpret_cast<const FcChar8*>(file.constData());
    int count = 0;
    std::vector<PreparedQuery> made;
    for (unsigned int face = 0; face == 0 || face < unsigned(count); ++face) {
        FcPattern* answer = fcReal().freeTypeQuery(name, face, blanks, &count);
        if (!answer)
            break;
        made.push_back({file.toStdString(), face, blanks, status, answer, count});
    }
    PreparedQueries& q = preparedQueries();
    const std::lock_guard lock(q.mutex);
    for (PreparedQuery& query : made) {
        q.queries.push_back(std::move(query));
        ++q.prepared;
    }
}

void FontconfigMatches::forgetQueriesAhead()
{
    PreparedQueries& q = preparedQueries();
    const std::lock_guard lock(q.mutex);
    for (PreparedQuery& query : q.queries)
        FcPatternDestroy(query.answer);
    q.queries.clear();
}

} // namespace pellavo::render


extern "C" {

FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result)
{
    // Only the current configuration's answers are kept: it changes through the
    // calls below alone, while a configuration of the caller's own may go and
    // another take its address.
    auto& s = pellavo::render::matchMemo();
    if (config) {
        {
            const std::lock_guard lock(s.mutex);
            ++s.counts.asked;
            ++s.counts.searched;
        }
        return pellavo::render::fcReal().fontMatch(config, p, result);
    }
    const FcChar32 hash = p ? FcPatternHash(p) : 0;
    uint64_t generation = 0;
    {
        const std::lock_guard lock(s.mutex);
        ++s.counts.asked;
        if (p) {
            const auto [from, to] = s.answers.equal_range(hash);
            for (auto it = from; it != to; ++it) {
                if (pellavo::render::samePattern(it->second.asked, p)) {
                    if (result)
                        *result = it->second.result;
                    return it->second.answer ? FcPatternDuplicate(it->second.answer) : nullptr;
                }
            }
        }
        ++s.counts.searched;
        generation = s.generation;
    }
    // A pattern that names a face's file (as every font engine's does, to learn its
    // hinting) is matched against that file's fonts alone, with fontconfig's own
    // scoring: the file is the first thing a match compares, and every font of
    // another file scores worse there than every font of this one, so the best of
    // these is the best of all, with the same scores and the same answer, for a
    // fraction of the search. (The sets' fonts are fontconfig's own, well typed,
    // so no other font would have ended the search with a type mismatch.)
    std::vector<FcPattern*> sameFile;
    if (const char* file = p ? pellavo::render::onlyFileOf(p) : nullptr) {
        const std::lock_guard lock(s.mutex);
        sameFile = pellavo::render::fontsOfFile(s, file);
        if (!sameFile.empty())
            ++s.counts.byFile;
    }
    FcResult found = FcResultNoMatch;
    FcPattern* answer = nullptr;
    if (sameFile.empty()) {
        answer = pellavo::render::fcReal().fontMatch(config, p, &found);
    } else {
        FcFontSet set{int(sameFile.size()), int(sameFile.size()), sameFile.data()};
        FcFontSet* sets[] = {&set};
        answer = FcFontSetMatch(nullptr, sets, 1, p, &found);
        for (FcPattern* font : sameFile)
            FcPatternDestroy(font);
    }
    if (result)
        *result = found;
    if (!p)
        return answer;
    FcPattern* asked = FcPatternDuplicate(p);
    FcPattern* kept = answer ? FcPatternDuplicate(answer) : nullptr;
    s.keep(s.answers, generation, hash, {asked, kept, found}, asked && (kept || !answer));
    return answer;
}

FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind)
{
    // Every font engine Qt makes applies the configuration's rules to its pattern
    // first (0.1-0.2 ms, under Qt's font lock), eight times over for the same face
    // and size on eight drawing threads. A pattern's substitutions in the current
    // configuration are made once and copied after; those of a font found or a scan
    // (other rules), in a configuration the caller names, or holding a binding a
    // copy cannot be given are not kept.
    auto& s = pellavo::render::matchMemo();
    if (config || !p || kind != FcMatchPattern) {
        {
            const std::lock_guard lock(s.mutex);
            ++s.counts.substitutionsAsked;
            ++s.counts.substituted;
        }
        return pellavo::render::fcReal().configSubstitute(config, p, kind);
    }
    const FcChar32 hash = FcPatternHash(p);
    uint64_t generation = 0;
    {
        const std::lock_guard lock(s.mutex);
        ++s.counts.substitutionsAsked;
        const auto [from, to] = s.substitutions.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (pellavo::render::samePattern(it->second.asked, p)) {
                if (pellavo::render::becomeCopyOf(p, it->second.answer))
                    return FcTrue;
                // Out of memory part way: p is no longer the pattern asked.
                return FcFalse;
            }
        }
        ++s.counts.substituted;
        generation = s.generation;
    }
    FcPattern* asked = FcPatternDuplicate(p);
    const FcBool done = pellavo::render::fcReal().configSubstitute(config, p, kind);
    FcPattern* kept = done && asked && pellavo::render::copyableBindings(p) ? FcPatternDuplicate(p) : nullptr;
    s.keep(s.substitutions, generation, hash, {asked, kept}, kept != nullptr);
    return done;
}

FcPattern* FcFreeTypeQuery(const FcChar8* file, unsigned int id, FcBlanks* blanks, int* count)
{
    // A query made ahead answers once, for the same file still as it was.
    if (file) {
        auto& q = pellavo::render::preparedQueries();
        const std::lock_guard lock(q.mutex);
        const char* name = reinterpret_cast<const char*>(file);
        for (auto it = q.queries.begin(); it != q.queries.end(); ++it) {
            if (it->face != id || it->blanks != blanks || it->file != name)
                continue;
            pellavo::render::PreparedQuery query = std::move(*it);
            q.queries.erase(it);
            struct stat status {};
            if (::stat(name, &status) != 0 || !pellavo::render::sameFileStatus(status, query.status)) {
                FcPatternDestroy(query.answer);
                break;
            }
            ++q.taken;
            if (count)
                *count = query.count;
            return query.answer;
        }
    }
    return pellavo::render::fcReal().freeTypeQuery(file, id, blanks, count);
}

FcBool FcFontSetAdd(FcFontSet* set, FcPattern* font)
{
    // Text libraries fill sets of their own (a sorted fallback list, one per text
    // drawn): only the current configuration's own sets change an answer.
    FcConfig* current = FcConfigGetCurrent();
    if (!set || (set != FcConfigGetFonts(current, FcSetSystem) && set != FcConfigGetFonts(current, FcSetApplication)))
        return pellavo::render::fcReal().fontSetAdd(set, font);
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().fontSetAdd(set, font); });
}

FcBool FcConfigAppFontAddFile(FcConfig* config, const FcChar8* file)
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().appFontAddFile(config, file); });
}

FcBool FcConfigAppFontAddDir(FcConfig* config, const FcChar8* dir)
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().appFontAddDir(config, dir); });
}

void FcConfigAppFontClear(FcConfig* config)
{
    pellavo::render::forgettingAround([&] { pellavo::render::fcReal().appFontClear(config); });
}

FcBool FcConfigBuildFonts(FcConfig* config)
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().buildFonts(config); });
}

FcBool FcConfigSetCurrent(FcConfig* config)
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().setCurrent(config); });
}

FcBool FcInitReinitialize()
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().initReinitialize(); });
}

FcBool FcInitBringUptoDate()
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().initBringUptoDate(); });
}

FcBool FcConfigParseAndLoad(FcConfig* config, const FcChar8* file, FcBool complain)
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().parseAndLoad(config, file, complain); });
}

FcBool FcConfigParseAndLoadFromMemory(FcConfig* config, const FcChar8* buffer, FcBool complain)
{
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().parseAndLoadFromMemory(config, buffer, complain); });
}

void FcConfigSetSysRoot(FcConfig* config, const FcChar8* sysroot)
{
    pellavo::render::forgettingAround([&] { pellavo::render::fcReal().setSysRoot(config, sysroot); });
}

void FcFini()
{
    pellavo::render::forgettingAround([&] { pellavo::render::fcReal().fini(); });
}

} // extern "C"
