#include "render/fonts/font_registry.h"

#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_file_cache.h"
#include "render/fonts/fontconfig_matches.h"

#include "model/base/worker_pool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace pellavo::render {

QString LoadedFontFace::toString() const
{
    return QStringLiteral("LoadedFontFace(") + runtimeFamily + QLatin1Char(')');
}

QString FontMatch::toString() const
{
    return QStringLiteral("FontMatch(") + requestedFamily + QStringLiteral(" → ") + family->name + QLatin1Char(' ')
        + fontFaceStyleName(style) + QStringLiteral(", ") + fontMatchKindName(kind) + QLatin1Char(')');
}

// What a change replaces whole. Faces are held by pointer, so a face looked up in
// one revision's tables is the same object in every later one (faces never go).
struct FontRegistry::Tables {
    std::unordered_map<QString, std::shared_ptr<const LoadedFontFace>> faces;
    std::unordered_map<QString, FontFamilyHandle> families;
    std::map<QString, QString> substitutes;
    int64_t revision = 0;
};

namespace {

// The innermost reading of this thread; each links to the one it was begun inside.
thread_local const void* t_innermostReading = nullptr;

} // namespace

FontRegistry::Reading::Reading(const FontRegistry& registry)
    : m_registry(&registry), m_outer(static_cast<const Reading*>(t_innermostReading))
{
    for (const Reading* outer = m_outer; outer; outer = outer->m_outer)
        if (outer->m_registry == &registry) {
            m_tables = outer->m_tables;
            break;
        }
    if (!m_tables) {
        const std::lock_guard lock(registry.m_publishing);
        m_tables = registry.m_tables;
    }
    t_innermostReading = this;
}

FontRegistry::Reading::~Reading()
{
    t_innermostReading = m_outer;
}

FontRegistry::FontRegistry() : m_tables(std::make_shared<const Tables>()) {}

FontRegistry::~FontRegistry() = default;

std::shared_ptr<const FontRegistry::Tables> FontRegistry::tables() const
{
    for (auto* reading = static_cast<const Reading*>(t_innermostReading); reading; reading = reading->m_outer)
        if (reading->m_registry == this)
            return reading->m_tables;
    const std::lock_guard lock(m_publishing);
    return m_tables;
}

template <class Change>
void FontRegistry::publish(Change&& change, bool newRevision)
{
    // Only this thread publishes, so the tables copied are the last published.
    auto next = std::make_shared<Tables>(*tables());
    change(*next);
    if (newRevision)
        ++next->revision;
    std::shared_ptr<const Tables> old;
    {
        const std::lock_guard lock(m_publishing);
        old = std::exchange(m_tables, std::move(next));
    }
    // The old tables go with their last reader, here or on its own thread.
}

FontRegistry& FontRegistry::shared()
{
    // Never destroyed: the process's faces (some 20 MiB) are the system's to take
    // back at its end, where freeing them one by one held up every exit.
    static FontRegistry* const registry = new FontRegistry;
    return *registry;
}

QString FontRegistry::runtimeFamily(const FontFamilyRef& family, FontFaceStyle style)
{
    return QStringLiteral("Pellavo ") + family.name + QLatin1Char(' ') + fontFaceStyleName(style);
}

std::optional<std::pair<FontFamilyHandle, FontMatchKind>> FontRegistry::builtInFor(const QString& name)
{
    if (FontFamilyHandle f = BundledFonts::find(name))
        return std::make_pair(f, FontMatchKind::exact);
    if (FontFamilyHandle f = BundledFonts::compatibleWith(name))
        return std::make_pair(f, FontMatchKind::metricCompatible);
    return std::nullopt;
}

FontMatch FontRegistry::match(const QString& family, bool bold, bool italic, const FontMatchOptions& options) const
{
    const FontFaceStyle style = fontFaceStyleOf(bold, italic);
    const QString key = familyKey(family);
    if (FontFamilyHandle f = BundledFonts::find(family))
        return {family, f, style, FontMatchKind::exact};
    const std::shared_ptr<const Tables> t = tables();
    const auto& families = t->families;
    if (const auto it = families.find(key); it != families.end())
        return {family, it->second, it->second->availableStyle(style), FontMatchKind::exact};
    if (options.useSubstitutes) {
        if (const auto it = t->substitutes.find(key); it != t->substitutes.end()) {
            FontFamilyHandle f = BundledFonts::find(it->second);
            if (!f)
                if (const auto named = families.find(familyKey(it->second)); named != families.end())
                    f = named->second;
            if (f)
                return {family, f, f->availableStyle(style), FontMatchKind::substitute};
        }
    }
    if (FontFamilyHandle f = BundledFonts::compatibleWith(family))
        return {family, f, style, FontMatchKind::metricCompatible};
    if (const std::optional<FontCategory> category = guessFontCategory(family))
        return {family, BundledFonts::fallbackFor(*category), style, FontMatchKind::substitute};
    // A family nothing here knows is drawn as the kind of face the system's font
    // matching gives it, as other programs on the machine draw it; the fallback
    // family stands in only when it is of that kind (a serif body font would draw a
    // sans design serif).
    const std::optional<FontCategory> kind = FontconfigMatches::categoryOf(family);
    if (options.fallbackFamily) {
        if (const auto builtIn = builtInFor(*options.fallbackFamily)) {
            if (!kind || builtIn->first->category == *kind)
                return {family, builtIn->first, style, FontMatchKind::substitute};
        } else if (const auto it = families.find(familyKey(*options.fallbackFamily)); it != families.end()) {
            if (!kind || it->second->category == *kind)
                return {family, it->second, it->second->availableStyle(style), FontMatchKind::substitute};
        }
    }
    return {family, BundledFonts::fallbackFor(kind.value_or(FontCategory::sans)), style, FontMatchKind::substitute};
}

const LoadedFontFace* FontRegistry::loadedFace(const FontMatch& match) const
{
    return loadedFace(runtimeFamily(*match.family, match.style));
}

const LoadedFontFace* FontRegistry::loadedFace(const QString& runtimeFamily) const
{
    // The face outlives these tables: every later revision holds it too.
    const std::shared_ptr<const Tables> t = tables();
    const auto it = t->faces.find(runtimeFamily);
    return it == t->faces.end() ? nullptr : it->second.get();
}

FontFamilyHandle FontRegistry::familyOf(const QString& name) const
{
    if (FontFamilyHandle f = BundledFonts::find(name))
        return f;
    const std::shared_ptr<const Tables> t = tables();
    const auto it = t->families.find(familyKey(name));
    return it == t->families.end() ? nullptr : it->second;
}

bool FontRegistry::hasFamily(const QString& name) const
{
    return tables()->families.count(familyKey(name)) > 0;
}

std::vector<FontFamilyHandle> FontRegistry::families() const
{
    std::vector<FontFamilyHandle> out;
    std::set<const FontFamilyRef*> seen;
    for (const auto& [key, f] : tables()->families) {
        if (seen.insert(f.get()).second)
            out.push_back(f);
    }
    return out;
}

std::map<QString, QString> FontRegistry::substitutes() const
{
    return tables()->substitutes;
}

int64_t FontRegistry::revision() const
{
    return tables()->revision;
}

void FontRegistry::setSubstitutes(const std::map<QString, QString>& substitutes)
{
    std::map<QString, QString> next;
    for (const auto& [name, substitute] : substitutes) {
        const QString trimmed = substitute.trimmed();
        if (!trimmed.isEmpty())
            next[familyKey(name)] = trimmed;
    }
    if (next == tables()->substitutes)
        return;
    publish([&](Tables& t) { t.substitutes = std::move(next); });
    changed();
}

namespace {

// Threads besides the caller's that read the built-in faces and find their files.
constexpr size_t kBundledLoadHelpers = 7;

// The cache's file of the face renamed to `runtimeFamily`; the face is renamed only
// when no earlier run kept that file. Throws FontFormatError when it must be
// renamed and cannot be.
QString placeRenamed(const FontFileCache& cache, const QByteArray& bytes, const QString& runtimeFamily)
{
    const QString recipe = runtimeFamily + QStringLiteral("\n") + QString::number(kFaceRenamingVersion);
    return cache.placeMade(bytes, recipe, [&] { return renameFontFace(bytes, runtimeFamily); });
}

// The helper that has the engine list the installed faces (see listInstalledFaces).
// Never destroyed: joined before the application object goes (and by ProcessThreads).
model::WorkerPool& listingThreads()
{
    static model::WorkerPool* const threads = new model::WorkerPool(QStringLiteral("pellavo.fontlist"));
    return *threads;
}

void joinListing()
{
    listingThreads().join();
}

// The engine lists every installed face (about 2000, some 20 ms) under its font
// lock at the first text laid out, which would otherwise be a drawing thread of
// the first export or the window's first paint, with every other text user
// waiting. Listed on a helper once the built-in faces are in (their additions
// would wait for that lock), while the caller goes on: the window builds its
// parts, a driver opens its first deck. Once per process.
void listInstalledFaces()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // Post routines run as the application object goes, before its font database.
    qAddPostRoutine(joinListing);
    listingThreads().start([] {
        // The engine's own copy of the 2000 faces' names and styles (2 MiB).
        model::ProcessThreads::reserveHeap(size_t(3) << 20);
        (void)QFontDatabase::families();
    });
}

} // namespace

QString FontRegistry::placeFace(const QByteArray& bytes, const QString& runtimeFamily)
{
    const QString path = placeRenamed(FontFileCache::shared(), bytes, runtimeFamily);
    if (!path.isEmpty())
        FontconfigMatches::queryAhead(QFile::encodeName(path), FontFileCache::queriesOf(path));
    return path;
}

std::optional<QString> FontRegistry::addToEngine(const QByteArray& bytes, const QString& family,
                                                 const std::optional<QString>& placed)
{
    if (!QGuiApplication::instance())
        return QStringLiteral("sem aplicação gráfica");
    try {
        // From a file where the cache can hold one, so that the SVG renderer can
        // open the face the font configuration then lists. The file is found by
        // the face and its new name: a face renamed by an earlier run is neither
        // renamed nor written again.
        const QString path = placed ? *placed : placeFace(bytes, family);
        int id = path.isEmpty() ? -1 : QFontDatabase::addApplicationFont(path);
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).contains(family)) {
            // Not the face it should be (a file changed by hand): from memory instead.
            QFontDatabase::removeApplicationFont(id);
            id = -1;
        }
        if (!placed && !path.isEmpty())
            FontconfigMatches::forgetQueriesAhead(QFile::encodeName(path)); // one the engine did not take
        if (id < 0)
            id = QFontDatabase::addApplicationFontFromData(renameFontFace(bytes, family));
        if (id < 0)
            return QStringLiteral("o motor recusou a fonte");
        if (!QFontDatabase::applicationFontFamilies(id).contains(family))
            return QStringLiteral("o motor não encontrou a família");
    } catch (const FontFormatError& e) {
        return e.message();
    }
    return std::nullopt;
}

std::vector<std::optional<QString>> FontRegistry::addToEngine(const std::vector<std::pair<QByteArray, QString>>& faces)
{
    std::vector<std::optional<QString>> placed(faces.size());
    std::vector<std::optional<QString>> problems(faces.size());
    if (QGuiApplication::instance()) {
        (void)FontFileCache::shared(); // made here, not on a helper
        std::atomic<size_t> next{0};
        const auto place = [&] {
            for (size_t i = next++; i < faces.size(); i = next++) {
                try {
                    placed[i] = placeFace(faces[i].first, faces[i].second);
                } catch (const FontFormatError& e) {
                    problems[i] = e.message();
                }
            }
        };
        model::WorkerPool threads(QStringLiteral("pellavo.fontload"));
        // The font configuration, which the engine's first face would otherwise load, meanwhile.
        threads.start([] { FontconfigMatches::loadConfiguration(); });
        for (size_t t = 1; t < std::min<size_t>(4, faces.size()); ++t)
            threads.start(place);
        place();
    }
    for (size_t i = 0; i < faces.size(); ++i) {
        if (!problems[i])
            problems[i] = addToEngine(faces[i].first, faces[i].second, placed[i]);
        if (placed[i] && !placed[i]->isEmpty())
            FontconfigMatches::forgetQueriesAhead(QFile::encodeName(*placed[i])); // one the engine did not take
    }
    return problems;
}

bool FontRegistry::loadIntoEngine(const QByteArray& bytes, const QString& runtimeFamily,
                                  const std::optional<QString>& placed)
{
    const std::optional<QString> problem = addToEngine(bytes, runtimeFamily, placed);
    if (!problem)
        return true;
    m_loadProblems << runtimeFamily + QStringLiteral(": ") + *problem;
    return false;
}

const BundledLoad& FontRegistry::loadBundled()
{
    if (m_bundled)
        return *m_bundled;
    m_bundled = std::make_unique<BundledLoad>();
    (void)FontconfigMatches::install();
    // Reading the faces and finding (or making) their renamed files is done on
    // several threads; handing them to the engine, in catalogue order, on this one.
    struct Face {
        FontFamilyHandle family;
        FontFaceStyle style = FontFaceStyle::regular;
        QString name;
        QByteArray bytes;
        std::optional<OpenTypeInfo> info;
        std::optional<QString> placed;  // the face cache's answer, once asked
        std::optional<QString> problem; // renaming refused the face: the others go on
        std::exception_ptr error;       // reading failed: the load stops at this face
    };
    std::vector<Face> faces;
    const std::shared_ptr<const Tables> before = tables();
    for (const FontFamilyHandle& family : BundledFonts::all()) {
        for (const FontFaceStyle style : kFontFaceStyles) {
            const QString n = runtimeFamily(*family, style);
            if (!before->faces.count(n))
                faces.push_back(Face{family, style, n, {}, std::nullopt, std::nullopt, std::nullopt, nullptr});
        }
    }
    const AssetFontSource assets;
    const bool engine = QGuiApplication::instance() != nullptr;
    (void)FontFileCache::shared(); // made here, not on a helper
    std::atomic<size_t> next{0};
    const auto prepare = [&] {
        for (size_t i = next++; i < faces.size(); i = next++) {
            Face& face = faces[i];
            try {
                face.bytes = assets.load(face.family->faces.at(face.style));
                face.info = OpenTypeReader(face.bytes).read();
            } catch (...) {
                face.error = std::current_exception();
                continue;
            }
            if (!engine)
                continue; // loading into the engine says why not
            try {
                // Renamed, in the face cache, and what the engine reads of it when added, read here.
                face.placed = placeFace(face.bytes, face.name);
            } catch (const FontFormatError& e) {
                face.problem = e.message();
                continue;
            }
        }
    };
    {
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t helpers = std::min({cores - 1, kBundledLoadHelpers, faces.size() / 4});
        model::WorkerPool threads(QStringLiteral("pellavo.fontload"));
        // The font configuration (6 ms: its files and the installed faces' caches),
        // which the engine's first face would otherwise load, meanwhile; then the
        // listing of the installed faces the engine's database makes at its first
        // text, on the listing's helper, which this load does not wait for.
        std::future<void> configured;
        if (engine) {
            auto loaded = std::make_shared<std::promise<void>>();
            configured = loaded->get_future();
            const bool started = listingThreads().start(
                [loaded] { FontconfigMatches::listInstalledAhead([&loaded] { loaded->set_value(); }); });
            if (!started) {
                FontconfigMatches::loadConfiguration();
                loaded->set_value();
            }
        }
        for (size_t t = 0; t < helpers; ++t)
            threads.start(prepare);
        prepare();
        threads.join();
        if (configured.valid())
            configured.wait();
    }
    std::vector<std::shared_ptr<const LoadedFontFace>> loaded;
    try {
        for (Face& face : faces) {
            if (face.error)
                std::rethrow_exception(face.error);
            if (face.problem)
                m_loadProblems << face.name + QStringLiteral(": ") + *face.problem;
            if (face.problem || !loadIntoEngine(face.bytes, face.name, face.placed)) {
                m_bundled->problems << m_loadProblems.back();
                continue;
            }
            loaded.push_back(std::make_shared<const LoadedFontFace>(
                LoadedFontFace{face.family, face.name, std::move(face.bytes), std::move(*face.info)}));
            ++m_bundled->loaded;
        }
    } catch (const std::exception& e) {
        m_bundled->error = QString::fromUtf8(e.what());
    }
    // No revision: the built-in faces change no match.
    publish(
        [&](Tables& t) {
            for (auto& face : loaded)
                t.faces.emplace(face->runtimeFamily, std::move(face));
        },
        false);
    FontconfigMatches::forgetQueriesAhead();
    if (engine)
        listInstalledFaces();
    return *m_bundled;
}

bool FontRegistry::registerSystemFamily(const FontFamilyHandle& family,
                                        const std::map<FontFaceStyle, std::pair<QByteArray, OpenTypeInfo>>& faces,
                                        const QStringList& requestedNames,
                                        const std::map<FontFaceStyle, QString>& placed)
{
    // A query made ahead that the engine does not take (a face left out) is let go.
    const auto forgetAhead = [&placed] {
        for (const auto& [style, path] : placed) {
            if (!path.isEmpty())
                FontconfigMatches::forgetQueriesAhead(QFile::encodeName(path));
        }
    };
    if (!family || faces.empty() || BundledFonts::find(family->name)) {
        forgetAhead();
        return false;
    }
    int usable = 0;
    const std::shared_ptr<const Tables> before = tables();
    std::vector<std::shared_ptr<const LoadedFontFace>> loaded;
    for (const auto& [style, face] : faces) {
        const QString n = runtimeFamily(*family, style);
        if (before->faces.count(n)) {
            ++usable;
            continue;
        }
        const auto ahead = placed.find(style);
        if (!loadIntoEngine(face.first, n,
                            ahead == placed.end() ? std::nullopt : std::optional<QString>(ahead->second)))
            continue;
        loaded.push_back(std::make_shared<const LoadedFontFace>(LoadedFontFace{family, n, face.first, face.second}));
        ++usable;
    }
    forgetAhead();
    // A family none of whose faces the engine took would match exactly and draw with
    // whatever the engine picks instead: leave it unregistered.
    if (usable == 0)
        return false;
    QStringList names{family->name};
    for (const QString& name : requestedNames) {
        if (!names.contains(name))
            names << name;
    }
    publish([&](Tables& t) {
        for (auto& face : loaded)
            t.faces.emplace(face->runtimeFamily, std::move(face));
        for (const QString& name : names) {
            if (!BundledFonts::find(name))
                t.families[familyKey(name)] = family;
        }
    });
    changed();
    return true;
}

int FontRegistry::addListener(std::function<void()> listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void FontRegistry::removeListener(int id)
{
    m_listeners.erase(id);
}

void FontRegistry::changed()
{
    // A listener may remove itself: walk a copy.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener();
}

} // namespace pellavo::render
