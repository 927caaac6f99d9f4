#include "render/fonts/fontconfig_matches.h"

#include "model/base/worker_pool.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <libdeflate.h>

#include <dlfcn.h>
#include <locale.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

namespace {

// fontconfig's own definitions, the ones after the program's in the lookup order.
struct FcReal {
    FcPattern* (*fontMatch)(FcConfig*, FcPattern*, FcResult*) = nullptr;
    FcPattern* (*fontSetMatch)(FcConfig*, FcFontSet**, int, FcPattern*, FcResult*) = nullptr;
    FcBool (*fontSetAdd)(FcFontSet*, FcPattern*) = nullptr;
    void (*fontSetDestroy)(FcFontSet*) = nullptr;
    FcFontSet* (*fontList)(FcConfig*, FcPattern*, FcObjectSet*) = nullptr;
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
        resolveFc(r.fontSetMatch, "FcFontSetMatch");
        resolveFc(r.fontSetAdd, "FcFontSetAdd");
        resolveFc(r.fontSetDestroy, "FcFontSetDestroy");
        resolveFc(r.fontList, "FcFontList");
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
    if (FcPatternObjectCount(a) != FcPatternObjectCount(b))
        return false;
    if (FcPatternObjectCount(a) == 0)
        return true; // FcPatternEqual calls two empty patterns different
    if (!FcPatternEqual(a, b))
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

// A large set match is scored in this many parts of at least this many fonts.
constexpr size_t kSetMatchParts = 4;
constexpr size_t kSetMatchPartFonts = 256;

// Enough for every face and size of a long export; past it, start again.
constexpr size_t kMaxAnswers = 4096;

struct MatchAnswer {
    FcPattern* asked = nullptr; // owned copies
    FcPattern* answer = nullptr;
    FcResult result = FcResultMatch;
};

// The current configuration's fonts by the hash of each value of one object (a file
// name, a family name as a match compares names), in the order a match visits them
// (system set, then application set), made for one generation; a lookup checks the
// values themselves. `unnamed`: the fonts without a value of the object.
struct FontIndexEntry {
    uint64_t hash = 0;
    int place = 0; // in the match's order
    FcPattern* font = nullptr;
};

struct FontIndex {
    bool made = false;
    uint64_t generation = 0;
    std::vector<FontIndexEntry> entries; // by hash, then place
    std::vector<FontIndexEntry> unnamed;
};

struct MatchMemo {
    std::mutex mutex;
    uint64_t generation = 0;
    std::unordered_multimap<FcChar32, MatchAnswer> answers;
    // A pattern before and after the configuration's substitutions (no result).
    std::unordered_multimap<FcChar32, MatchAnswer> substitutions;
    FontIndex byFile;
    FontIndex byFamily;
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

constexpr uint64_t kHashStart = 14695981039346656037ull; // FNV-1a
constexpr uint64_t kHashStep = 1099511628211ull;

uint64_t bytesHash(const char* bytes)
{
    uint64_t h = kHashStart;
    for (const char* c = bytes; *c; ++c)
        h = (h ^ uint8_t(*c)) * kHashStep;
    return h;
}

// Makes the index of the current configuration's fonts by `object` unless it is the
// current generation's. Under the memo's lock.
template <typename HashOf>
void ensureIndex(const MatchMemo& s, FontIndex& index, const char* object, HashOf hashOf)
{
    if (index.made && index.generation == s.generation)
        return;
    index.entries.clear();
    index.unnamed.clear();
    FcConfig* current = FcConfigGetCurrent();
    int place = 0;
    for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = current ? FcConfigGetFonts(current, name) : nullptr;
        for (int f = 0; set && f < set->nfont; ++f, ++place) {
            FcChar8* value = nullptr;
            int v = 0;
            for (; FcPatternGetString(set->fonts[f], object, v, &value) == FcResultMatch; ++v)
                index.entries.push_back({hashOf(value), place, set->fonts[f]});
            if (v == 0)
                index.unnamed.push_back({0, place, set->fonts[f]});
        }
    }
    std::sort(index.entries.begin(), index.entries.end(), [](const FontIndexEntry& a, const FontIndexEntry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.place < b.place;
    });
    index.made = true;
    index.generation = s.generation;
}

// Appends the index's fonts under `hash` that `holds` is true of (values that only
// share the hash are left out); whether there was one.
template <typename Holds>
bool collect(const FontIndex& index, uint64_t hash, Holds holds, std::vector<FontIndexEntry>& found)
{
    bool any = false;
    const auto from = std::lower_bound(index.entries.begin(), index.entries.end(), hash,
                                       [](const FontIndexEntry& e, uint64_t h) { return e.hash < h; });
    for (auto it = from; it != index.entries.end() && it->hash == hash; ++it) {
        if (holds(it->font)) {
            found.push_back(*it);
            any = true;
        }
    }
    return any;
}

// The fonts found, each once, in the match's order, each referenced (the caller
// destroys them).
std::vector<FcPattern*> referencedInOrder(std::vector<FontIndexEntry> found)
{
    std::sort(found.begin(), found.end(),
              [](const FontIndexEntry& a, const FontIndexEntry& b) { return a.place < b.place; });
    std::vector<FcPattern*> fonts;
    fonts.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        if (i > 0 && found[i].place == found[i - 1].place)
            continue;
        FcPatternReference(found[i].font);
        fonts.push_back(found[i].font);
    }
    return fonts;
}

bool hasFile(FcPattern* font, const char* file)
{
    FcChar8* value = nullptr;
    for (int v = 0; FcPatternGetString(font, FC_FILE, v, &value) == FcResultMatch; ++v) {
        if (std::strcmp(reinterpret_cast<const char*>(value), file) == 0)
            return true;
    }
    return false;
}

// The current configuration's fonts of that file or of none (which a comparison of
// files cannot rank below them), each referenced (the caller destroys them), in the
// match's order; empty when no font has that file. Under the memo's lock.
std::vector<FcPattern*> fontsOfFile(MatchMemo& s, const char* file)
{
    ensureIndex(s, s.byFile, FC_FILE, [](const FcChar8* path) { return bytesHash(reinterpret_cast<const char*>(path)); });
    std::vector<FontIndexEntry> found = s.byFile.unnamed;
    if (!collect(s.byFile, bytesHash(file), [file](FcPattern* font) { return hasFile(font, file); }, found))
        return {};
    return referencedInOrder(std::move(found));
}

// A family name as fontconfig's matches compare it: without blanks, in fontconfig's
// own case folding (the one its comparison walks, which folds ASCII letters alone
// in ASCII names).
std::string familyKey(const FcChar8* name)
{
    std::string kept;
    bool ascii = true;
    for (const FcChar8* c = name; *c; ++c) {
        if (*c == ' ')
            continue;
        ascii = ascii && *c < 0x80;
        kept.push_back(*c >= 'A' && *c <= 'Z' ? char(*c - 'A' + 'a') : char(*c));
    }
    if (ascii)
        return kept;
    FcChar8* folded = FcStrDowncase(reinterpret_cast<const FcChar8*>(kept.c_str()));
    if (!folded)
        return kept;
    std::string key(reinterpret_cast<const char*>(folded));
    FcStrFree(folded);
    return key;
}

// bytesHash(familyKey(name)), without making the key of an ASCII name.
uint64_t familyHash(const FcChar8* name)
{
    uint64_t h = kHashStart;
    for (const FcChar8* c = name; *c; ++c) {
        if (*c >= 0x80)
            return bytesHash(familyKey(name).c_str());
        if (*c != ' ')
            h = (h ^ uint8_t(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c)) * kHashStep;
    }
    return h;
}

bool hasFamilyKey(FcPattern* font, const std::string& key)
{
    FcChar8* family = nullptr;
    for (int v = 0; FcPatternGetString(font, FC_FAMILY, v, &family) == FcResultMatch; ++v) {
        if (familyKey(family) == key)
            return true;
    }
    return false;
}

// The family names a pattern asks for when family is all it asks for (as a font
// engine asks whether a fallback family has a character), or none.
std::vector<std::string> onlyFamiliesOf(const FcPattern* p)
{
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    if (FcPatternObjectCount(p) != 1 || !FcPatternIterIsValid(p, &it)
        || std::string(FcPatternIterGetObject(p, &it)) != FC_FAMILY)
        return {};
    std::vector<std::string> keys;
    for (int i = 0; i < FcPatternIterValueCount(p, &it); ++i) {
        FcValue value;
        if (FcPatternIterGetValue(p, &it, i, &value, nullptr) != FcResultMatch || value.type != FcTypeString
            || !value.u.s)
            return {};
        keys.push_back(familyKey(value.u.s));
    }
    return keys;
}

// The current configuration's fonts with one of those family names or with none,
// each referenced (the caller destroys them), in the match's order; empty when no
// font has one of the names. Under the memo's lock.
std::vector<FcPattern*> fontsOfFamilies(MatchMemo& s, const std::vector<std::string>& keys)
{
    ensureIndex(s, s.byFamily, FC_FAMILY, familyHash);
    std::vector<FontIndexEntry> found = s.byFamily.unnamed;
    bool named = false;
    for (const std::string& key : keys) {
        const auto holds = [&key](FcPattern* font) { return hasFamilyKey(font, key); };
        named = collect(s.byFamily, bytesHash(key.c_str()), holds, found) || named;
    }
    if (!named)
        return {};
    return referencedInOrder(std::move(found));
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
    int64_t recalled = 0;
};

// Never destroyed, as the memo.
PreparedQueries& preparedQueries()
{
    static PreparedQueries* s = new PreparedQueries;
    return *s;
}

std::string statusText(const struct stat& status)
{
    return std::to_string(status.st_ino) + ' ' + std::to_string(status.st_size) + ' '
        + std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec);
}

// What a query's answer depends on besides the file: fontconfig's version and the
// fontconfig and FreeType libraries as installed, so that an upgrade of either
// reads every face again.
const std::string& queryRecordKey()
{
    static const std::string key = [] {
        std::string k = "pellavo face queries 1 fontconfig " + std::to_string(FcGetVersion());
        for (void* address : {reinterpret_cast<void*>(fcReal().freeTypeQuery), dlsym(RTLD_DEFAULT, "FT_Get_Next_Char")}) {
            Dl_info info{};
            struct stat status {};
            if (address && dladdr(address, &info) && info.dli_fname && ::stat(info.dli_fname, &status) == 0)
                k += std::string(" ") + info.dli_fname + ' ' + statusText(status);
            else
                k += " ?";
        }
        return k;
    }();
    return key;
}

// The record's first line: the libraries, the file and how many faces follow.
std::string recordHead(const QByteArray& file, const struct stat& status, int faces)
{
    return queryRecordKey() + " file " + file.toStdString() + ' ' + statusText(status) + " faces "
        + std::to_string(faces) + '\n';
}

QByteArray recordChecksum(const QByteArray& body)
{
    return QByteArray::number(libdeflate_crc32(0, body.constData(), size_t(body.size())), 16);
}

bool answersFile(FcPattern* answer, const QByteArray& file, unsigned int face)
{
    FcChar8* named = nullptr;
    int index = -1;
    return FcPatternGetString(answer, FC_FILE, 0, &named) == FcResultMatch && file == reinterpret_cast<const char*>(named)
        && FcPatternGetInteger(answer, FC_INDEX, 0, &index) == FcResultMatch && index == int(face);
}

// The answers a whole record of this file holds; none when it is missing, damaged
// or of another file or library.
std::vector<PreparedQuery> recalledQueries(const QByteArray& file, const struct stat& status, FcBlanks* blanks,
                                           const QString& record)
{
    QFile in(record);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = in.readAll();
    const qsizetype last = all.lastIndexOf('\n', all.size() - 2);
    if (last < 0 || !all.endsWith('\n') || all.mid(last + 1).chopped(1) != recordChecksum(all.left(last + 1)))
        return {};
    const QList<QByteArray> lines = all.left(last).split('\n');
    const int faces = int(lines.size()) - 1;
    if (faces < 1 || lines.front() + '\n' != QByteArray::fromStdString(recordHead(file, status, faces)))
        return {};
    std::vector<PreparedQuery> recalled;
    for (int face = 0; face < faces; ++face) {
        FcPattern* answer = FcNameParse(reinterpret_cast<const FcChar8*>(lines[face + 1].constData()));
        if (answer && !answersFile(answer, file, unsigned(face))) {
            FcPatternDestroy(answer);
            answer = nullptr;
        }
        if (!answer) {
            for (PreparedQuery& query : recalled)
                FcPatternDestroy(query.answer);
            return {};
        }
        recalled.push_back({file.toStdString(), unsigned(face), blanks, status, answer, faces});
    }
    return recalled;
}

// Keeps the answers for later runs, when each reads back as itself.
void keepQueries(const QByteArray& file, const struct stat& status, const std::vector<PreparedQuery>& made,
                 const QString& record)
{
    if (made.empty() || made.front().count != int(made.size()))
        return;
    QByteArray body = QByteArray::fromStdString(recordHead(file, status, int(made.size())));
    for (const PreparedQuery& query : made) {
        FcChar8* text = FcNameUnparse(query.answer);
        if (!text)
            return;
        const QByteArray line(reinterpret_cast<const char*>(text));
        FcStrFree(text);
        FcPattern* back = line.contains('\n') ? nullptr : FcNameParse(reinterpret_cast<const FcChar8*>(line.constData()));
        const bool same = back && FcPatternEqual(back, query.answer);
        if (back)
            FcPatternDestroy(back);
        if (!same)
            return;
        body += line + '\n';
    }
    body += recordChecksum(body) + '\n';
    // Renamed into place whole, but not flushed to the device: a record a crash
    // damaged fails its checksum and is made again, and a flush for each face
    // would cost a first start a third of a second.
    QFile out(record + QStringLiteral(".%1-%2.part").arg(::getpid()).arg(quintptr(&body), 0, 16));
    const bool written = out.open(QIODevice::WriteOnly) && out.write(body) == body.size() && out.flush();
    out.close();
    if (!written || ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(record).constData()) != 0)
        (void)out.remove();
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

// The installed faces' listing made ahead (FontconfigMatches::listInstalledAhead),
// for the one listing the engine's font database makes of them.
struct ListingAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    FcConfig* config = nullptr;       // the configuration listed, current then
    uint64_t systemGeneration = 0;    // of its installed faces
    FcPattern* pattern = nullptr;     // owned
    FcObjectSet* objects = nullptr;   // owned
    FcFontSet* installed = nullptr;   // owned until taken
    FontListingCounts counts;
};

// What the listing of some 2000 installed faces takes of its thread's heap (3 MiB).
constexpr size_t kListingHeap = size_t(4) << 20;

// The listing handed to the engine, until the engine lets it go (FcFontSetDestroy).
std::atomic<FcFontSet*> g_listingHandedOut{nullptr};

// The thread that frees the listing the engine let go of: the engine lets it go
// under its font lock, and freeing its 2000 faces there (2-3 ms) would hold up
// every text waiting for that lock. Never destroyed; joined before the font
// configuration goes (FcFini) and by ProcessThreads.
model::WorkerPool& listingFreeing()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.fcfree"), 1);
    return *pool;
}

ListingAhead& listingAhead()
{
    static ListingAhead* const ahead = new ListingAhead; // read by fontconfig's callers up to the end
    return *ahead;
}

// Raised around every call that can change a configuration's installed faces
// (not its application faces): a listing made ahead is of one generation.
std::atomic<uint64_t> g_systemGeneration{0};

template <typename Call>
auto changingInstalledAround(Call call)
{
    ++g_systemGeneration;
    struct After {
        ~After() { ++g_systemGeneration; }
    } after;
    return forgettingAround(std::move(call));
}

// The same objects, in any order: a listing's faces and their order do not
// depend on it (fontconfig keeps a set's objects in the order of their names'
// addresses, and a face's place in its table is of its values alone).
bool sameObjects(const FcObjectSet* a, const FcObjectSet* b)
{
    if (!a || !b || a->nobject != b->nobject)
        return false;
    const auto names = [](const FcObjectSet* set) {
        std::vector<std::string> out(set->objects, set->objects + set->nobject);
        std::sort(out.begin(), out.end());
        return out;
    };
    return names(a) == names(b);
}

// What the engine's font database lists (Qt 6.4's fontconfig database, populated
// whole at the first text): every face, with these objects.
void engineListing(FcPattern*& pattern, FcObjectSet*& objects)
{
    pattern = FcPatternCreate();
    objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX, FC_LANG,
                               FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH, FC_FAMILYLANG,
                               FC_CAPABILITY, static_cast<char*>(nullptr));
}

// The listing of config for (pattern, objects) with its installed faces taken
// from the listing made ahead, when that is of this very listing and nothing
// changed them since; null otherwise. Waits for a listing still running. The
// listing made ahead is taken once.
FcFontSet* listWithInstalledAhead(FcConfig* config, FcPattern* pattern, FcObjectSet* objects)
{
    ListingAhead& a = listingAhead();
    FcFontSet* installed = nullptr;
    {
        std::unique_lock lock(a.mutex);
        if (!a.running && !a.installed)
            return nullptr;
        a.done.wait(lock, [&] { return !a.running; });
        const bool same = a.installed && a.config == config && a.systemGeneration == g_systemGeneration.load()
            && samePattern(a.pattern, pattern) && sameObjects(a.objects, objects);
        if (!same) {
            ++a.counts.refused;
            return nullptr;
        }
        installed = std::exchange(a.installed, nullptr);
        ++a.counts.taken;
    }
    // fontconfig lists the installed faces and the application's in one table;
    // the same listing of each alone, one after the other, holds the same faces
    // (no face is in both: the application's are files of its own).
    FcFontSet* application = FcConfigGetFonts(config, FcSetApplication);
    if (application) {
        FcFontSet* own = FcFontSetList(config, &application, 1, pattern, objects);
        if (!own) {
            FcFontSetDestroy(installed);
            return nullptr;
        }
        for (int i = 0; i < own->nfont; ++i) {
            FcPatternReference(own->fonts[i]);
            fcReal().fontSetAdd(installed, own->fonts[i]);
        }
        FcFontSetDestroy(own);
    }
    g_listingHandedOut.store(installed);
    return installed;
}

// Threads that score parts of a large font set at once (setMatchParts).
model::WorkerPool& setMatchHelpers()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.fcmatch"), kSetMatchParts - 1, 5000);
    return *pool;
}

std::atomic<int64_t> setMatchesAsked{0};
std::atomic<int64_t> setMatchesSplit{0};

// The first value of a font's file and index, as a match's answer copies them.
bool fileAndIndexOf(const FcPattern* p, const FcChar8*& file, int& index)
{
    FcChar8* found = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &found) != FcResultMatch || !found
        || FcPatternGetInteger(p, FC_INDEX, 0, &index) != FcResultMatch)
        return false;
    file = found;
    return true;
}

// FcFontSetMatch over a large set, its parts scored on several threads. The answer
// is the set's best font made ready for the pattern, the best being the first font
// of the lowest score. Each part's best is found by fontconfig in the part, and
// traced to the part's font of that file and index that is made ready into the same
// answer. The set's best is some part's best and no earlier font ties it, so
// fontconfig's match among the parts' bests, in the set's order, is the answer of
// the whole search. Null when a part's answer cannot be traced to its font, or a
// part has none (a value of the wrong type): the caller then searches the whole.
FcPattern* setMatchParts(FcConfig* config, const std::vector<FcPattern*>& fonts, FcPattern* p, FcResult* result)
{
    const size_t parts = std::min<size_t>(kSetMatchParts, fonts.size() / kSetMatchPartFonts);
    const size_t per = (fonts.size() + parts - 1) / parts;
    struct Part {
        FcFontSet set{};
        FcPattern* best = nullptr;
        FcResult result = FcResultNoMatch;
    };
    std::vector<Part> part(parts);
    for (size_t i = 0; i < parts; ++i) {
        const size_t from = i * per;
        const size_t count = std::min(per, fonts.size() - from);
        part[i].set = FcFontSet{int(count), int(count), const_cast<FcPattern**>(fonts.data() + from)};
    }
    const auto score = [&part, config, p](size_t i) {
        FcFontSet* sets[] = {&part[i].set};
        part[i].best = fcReal().fontSetMatch(config, sets, 1, p, &part[i].result);
    };
    // A part the pool drops as it ends breaks its promise unscored: then untraced.
    std::vector<std::future<void>> waits;
    for (size_t i = 1; i < parts; ++i) {
        auto done = std::make_shared<std::promise<void>>();
        waits.push_back(done->get_future());
        if (!setMatchHelpers().start([score, i, done] {
                score(i);
                done->set_value();
            })) {
            score(i);
            done->set_value();
        }
    }
    score(0);
    for (auto& wait : waits)
        wait.wait();
    std::vector<FcPattern*> bests;
    bool traced = true;
    for (Part& one : part) {
        FcPattern* font = nullptr;
        const FcChar8* file = nullptr;
        int index = 0;
        if (one.best && fileAndIndexOf(one.best, file, index)) {
            for (int f = 0; f < one.set.nfont && !font; ++f) {
                const FcChar8* candidateFile = nullptr;
                int candidateIndex = 0;
                if (!fileAndIndexOf(one.set.fonts[f], candidateFile, candidateIndex) || candidateIndex != index
                    || FcStrCmp(candidateFile, file) != 0)
                    continue;
                FcPattern* ready = FcFontRenderPrepare(config, p, one.set.fonts[f]);
                if (ready && FcPatternEqual(ready, one.best))
                    font = one.set.fonts[f];
                if (ready)
                    FcPatternDestroy(ready);
            }
        }
        if (one.best)
            FcPatternDestroy(one.best);
        if (font)
            bests.push_back(font);
        else
            traced = false;
    }
    if (!traced)
        return nullptr;
    FcFontSet set{int(bests.size()), int(bests.size()), bests.data()};
    FcFontSet* sets[] = {&set};
    return fcReal().fontSetMatch(config, sets, 1, p, result);
}

} // namespace

FontSetMatchCounts FontconfigMatches::setMatchCounts()
{
    return {setMatchesAsked.load(), setMatchesSplit.load()};
}

std::optional<FontCategory> FontconfigMatches::categoryOf(const QString& family)
{
    // Families come from documents; the memo is dropped whole past this many.
    constexpr size_t kMaxFamilies = 4096;
    static std::mutex mutex;
    static std::unordered_map<QString, std::optional<FontCategory>> known;
    const QString key = fontFamilyKey(family);
    {
        const std::lock_guard lock(mutex);
        if (const auto it = known.find(key); it != known.end())
            return it->second;
    }
    std::optional<FontCategory> answer;
    if (FcPattern* pattern = FcPatternCreate()) {
        const QByteArray name = key.toUtf8();
        if (FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()))
            && FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
            FcChar8* value = nullptr;
            for (int i = 0; !answer && FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
                const char* generic = reinterpret_cast<const char*>(value);
                if (std::strcmp(generic, "serif") == 0)
                    answer = FontCategory::serif;
                else if (std::strcmp(generic, "sans-serif") == 0)
                    answer = FontCategory::sans;
                else if (std::strcmp(generic, "monospace") == 0)
                    answer = FontCategory::mono;
            }
        }
        FcPatternDestroy(pattern);
    }
    const std::lock_guard lock(mutex);
    if (known.size() >= kMaxFamilies)
        known.clear();
    known.emplace(key, answer);
    return answer;
}

namespace {

// The configuration loading ahead (FontconfigMatches::configureAhead).
struct ConfiguredAhead {
    std::atomic<bool> started{false};
    std::promise<void> loaded;
    std::shared_future<void> done = loaded.get_future().share();
};

ConfiguredAhead& configuredAhead()
{
    static ConfiguredAhead* const ahead = new ConfiguredAhead; // its thread may outlive main
    return *ahead;
}

} // namespace

bool FontconfigMatches::configureAhead()
{
    ConfiguredAhead& c = configuredAhead();
    if (c.started.exchange(true))
        return false;
    try {
        // Detached: a process that never asks for fonts (a usage error) ends without it.
        std::thread([&c, starter = model::currentProcessor()] {
            // Off the processor of the thread that goes on with the start (the
            // application object, the window), which would otherwise wait for
            // this whole load.
            (void)model::keepOffProcessor(starter);
            pthread_setname_np(pthread_self(), "pellavo.fcinit");
            // Numbers in the configuration's files are read as the C locale reads
            // them, as fontconfig reads them under any locale; a locale of this
            // thread's own, since the application object sets the process's
            // meanwhile.
            const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
            if (c_locale)
                uselocale(c_locale);
            (void)FcInit();
            if (c_locale) {
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(c_locale);
            }
            c.loaded.set_value();
        }).detach();
    } catch (const std::system_error&) {
        c.loaded.set_value(); // loaded where it is first needed
        return false;
    }
    return true;
}

void FontconfigMatches::loadConfiguration()
{
    ConfiguredAhead& c = configuredAhead();
    if (c.started.load())
        c.done.wait();
    (void)FcInit();
}

void FontconfigMatches::listInstalledAhead(const std::function<void()>& configured)
{
    ListingAhead& a = listingAhead();
    bool list = false;
    {
        const std::lock_guard lock(a.mutex);
        list = !a.running && a.counts.made == 0;
        a.running = a.running || list;
    }
    // From here on a listing asked waits for this one.
    if (list)
        model::ProcessThreads::reserveHeap(kListingHeap);
    loadConfiguration();
    if (configured)
        configured();
    if (!list)
        return;
    FcConfig* config = FcConfigGetCurrent();
    const uint64_t generation = g_systemGeneration.load();
    FcPattern* pattern = nullptr;
    FcObjectSet* objects = nullptr;
    engineListing(pattern, objects);
    FcFontSet* system = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    FcFontSet* installed = system ? FcFontSetList(config, &system, 1, pattern, objects) : FcFontSetCreate();
    {
        const std::lock_guard lock(a.mutex);
        a.config = config;
        a.systemGeneration = generation;
        a.pattern = pattern;
        a.objects = objects;
        a.installed = installed;
        a.running = false;
        ++a.counts.made;
    }
    a.done.notify_all();
}

FontListingCounts FontconfigMatches::listingCounts()
{
    ListingAhead& a = listingAhead();
    const std::lock_guard lock(a.mutex);
    return a.counts;
}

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
    counts.queriesRecalled = q.recalled;
    return counts;
}

void FontconfigMatches::queryAhead(const QByteArray& file, const QString& record)
{
    struct stat status {};
    if (file.isEmpty() || ::stat(file.constData(), &status) != 0)
        return;
    // As the engine asks (its blanks are the configuration's, which fontconfig
    // no longer uses), every face of the file.
    FcBlanks* blanks = FcConfigGetBlanks(nullptr);
    // Reading a record back costs a quarter of a query (the charset and languages
    // are parsed, not computed from the face's glyphs) and reads nothing of the face.
    std::vector<PreparedQuery> made = record.isEmpty() ? std::vector<PreparedQuery>()
                                                       : recalledQueries(file, status, blanks, record);
    const bool recalled = !made.empty();
    if (!recalled) {
        const auto* name = reinterpret_cast<const FcChar8*>(file.constData());
        int count = 0;
        for (unsigned int face = 0; face == 0 || face < unsigned(count); ++face) {
            FcPattern* answer = fcReal().freeTypeQuery(name, face, blanks, &count);
            if (!answer)
                break;
            made.push_back({file.toStdString(), face, blanks, status, answer, count});
        }
        if (!record.isEmpty())
            keepQueries(file, status, made, record);
    }
    PreparedQueries& q = preparedQueries();
    const std::lock_guard lock(q.mutex);
    for (PreparedQuery& query : made) {
        q.queries.push_back(std::move(query));
        ++q.prepared;
        q.recalled += recalled ? 1 : 0;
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

void FontconfigMatches::forgetQueriesAhead(const QByteArray& file)
{
    PreparedQueries& q = preparedQueries();
    const std::lock_guard lock(q.mutex);
    const std::string name = file.toStdString();
    const auto kept = std::remove_if(q.queries.begin(), q.queries.end(), [&](PreparedQuery& query) {
        if (query.file != name)
            return false;
        FcPatternDestroy(query.answer);
        return true;
    });
    q.queries.erase(kept, q.queries.end());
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
    // A pattern that asks for a family alone (as an engine asks of each fallback
    // family whether it has a character) is matched, in the same way, among the
    // fonts of that family: the family is the first thing such a pattern has to
    // compare, and every font of another family scores worse there. Fonts that
    // name no family are kept among them, since the comparison skips them.
    std::vector<FcPattern*> candidates;
    if (p) {
        if (const char* file = pellavo::render::onlyFileOf(p)) {
            const std::lock_guard lock(s.mutex);
            candidates = pellavo::render::fontsOfFile(s, file);
            if (!candidates.empty())
                ++s.counts.byFile;
        } else if (const std::vector<std::string> families = pellavo::render::onlyFamiliesOf(p);
                   !families.empty()) {
            const std::lock_guard lock(s.mutex);
            candidates = pellavo::render::fontsOfFamilies(s, families);
            if (!candidates.empty())
                ++s.counts.byFamily;
        }
    }
    FcResult found = FcResultNoMatch;
    FcPattern* answer = nullptr;
    if (candidates.empty()) {
        answer = pellavo::render::fcReal().fontMatch(config, p, &found);
    } else {
        FcFontSet set{int(candidates.size()), int(candidates.size()), candidates.data()};
        FcFontSet* sets[] = {&set};
        // fontconfig's own: a file's or a family's few fonts gain nothing from parts.
        answer = pellavo::render::fcReal().fontSetMatch(nullptr, sets, 1, p, &found);
        for (FcPattern* font : candidates)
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

FcPattern* FcFontSetMatch(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* p, FcResult* result)
{
    // A text library's match over the installed faces (Pango's, for each family,
    // style and size of an SVG picture's text, which the drawing waits for).
    ++pellavo::render::setMatchesAsked;
    std::vector<FcPattern*> fonts;
    if (p && sets) {
        for (int s = 0; s < nsets; ++s)
            for (int f = 0; sets[s] && f < sets[s]->nfont; ++f)
                fonts.push_back(sets[s]->fonts[f]);
    }
    if (fonts.size() >= 2 * pellavo::render::kSetMatchPartFonts) {
        FcResult found = FcResultNoMatch;
        if (FcPattern* answer = pellavo::render::setMatchParts(config, fonts, p, &found)) {
            ++pellavo::render::setMatchesSplit;
            if (result)
                *result = found;
            return answer;
        }
    }
    return pellavo::render::fcReal().fontSetMatch(config, sets, nsets, p, result);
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
    if (set == FcConfigGetFonts(current, FcSetSystem))
        return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().fontSetAdd(set, font); });
    return pellavo::render::forgettingAround([&] { return pellavo::render::fcReal().fontSetAdd(set, font); });
}

FcFontSet* FcFontList(FcConfig* config, FcPattern* p, FcObjectSet* os)
{
    FcConfig* listed = config ? config : FcConfigGetCurrent();
    if (FcFontSet* answer = pellavo::render::listWithInstalledAhead(listed, p, os))
        return answer;
    return pellavo::render::fcReal().fontList(config, p, os);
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
    return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().buildFonts(config); });
}

FcBool FcConfigSetCurrent(FcConfig* config)
{
    return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().setCurrent(config); });
}

FcBool FcInitReinitialize()
{
    return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().initReinitialize(); });
}

FcBool FcInitBringUptoDate()
{
    return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().initBringUptoDate(); });
}

FcBool FcConfigParseAndLoad(FcConfig* config, const FcChar8* file, FcBool complain)
{
    return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().parseAndLoad(config, file, complain); });
}

FcBool FcConfigParseAndLoadFromMemory(FcConfig* config, const FcChar8* buffer, FcBool complain)
{
    return pellavo::render::changingInstalledAround([&] { return pellavo::render::fcReal().parseAndLoadFromMemory(config, buffer, complain); });
}

void FcConfigSetSysRoot(FcConfig* config, const FcChar8* sysroot)
{
    pellavo::render::changingInstalledAround([&] { pellavo::render::fcReal().setSysRoot(config, sysroot); });
}

void FcFini()
{
    // A listing still being freed holds values of the configuration about to go.
    pellavo::render::listingFreeing().join();
    pellavo::render::changingInstalledAround([&] { pellavo::render::fcReal().fini(); });
}

void FcFontSetDestroy(FcFontSet* set)
{
    // The engine's listing, let go under its font lock, is freed on a thread of
    // its own; every other set here.
    FcFontSet* handedOut = set;
    if (set && pellavo::render::g_listingHandedOut.compare_exchange_strong(handedOut, nullptr)
        && pellavo::render::listingFreeing().start([set] {
               pellavo::render::fcReal().fontSetDestroy(set);
               pellavo::render::ListingAhead& a = pellavo::render::listingAhead();
               const std::lock_guard lock(a.mutex);
               ++a.counts.freedAside;
           }))
        return;
    pellavo::render::fcReal().fontSetDestroy(set);
}

} // extern "C"
