#include "render/fonts/system_fonts.h"

#include "model/base/queued_call.h"
#include "model/base/worker_pool.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_file_cache.h"

#include <QFontDatabase>
#include <QMetaObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <thread>

namespace pellavo::render {

namespace {

// Preview reads share two threads: a list of a thousand families asks for many
// at once, and as many threads reading and mapping megabytes at once starve the
// interface thread of the processor and of the process's memory map.
model::WorkerPool& previewReaders()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.fontpreview"), 2, 5000);
    return *pool;
}

} // namespace

SystemFonts::SystemFonts(FontRegistry& registry, QStringList folders, bool start, SystemFontScanLimits limits)
    : m_registry(registry), m_folders(std::move(folders)), m_limits(limits), m_context(std::make_unique<QObject>())
{
    // Made here, on the interface thread: the reads place their faces in it.
    (void)FontFileCache::shared();
    if (start)
        startScan();
}

SystemFonts::~SystemFonts() = default;

void SystemFonts::startScan()
{
    if (m_scanStarted)
        return;
    m_scanStarted = true;
    // The built-in names are copied for the worker, which reads only what it holds.
    QSet<QString> builtIn;
    for (const FontFamilyHandle& family : BundledFonts::all()) {
        builtIn.insert(fontFamilyKey(family->name));
        for (const QString& alias : family->aliases)
            builtIn.insert(fontFamilyKey(alias));
    }
    SystemFontScanner::scanInBackground(
        m_workers, m_folders, m_alive,
        [this](std::optional<SystemFontScanner::Scanned> scanned) {
            if (scanned) {
                m_catalog = std::move(scanned->catalog);
                m_scan = std::move(scanned->scan);
                m_state = SystemFontsState::ready;
            } else {
                m_catalog = SystemFontCatalog{};
                m_scan = SystemFontScan{};
                m_state = SystemFontsState::failed;
            }
            const auto waiting = std::move(m_catalogWaiting);
            m_catalogWaiting.clear();
            for (const auto& callback : waiting)
                callback(*m_catalog);
        },
        m_limits,
        // An installed copy of a built-in family never shadows it.
        [builtIn = std::move(builtIn)](const SystemFontFace& face) {
            return !builtIn.contains(fontFamilyKey(face.family));
        });
}

void SystemFonts::whenScanned(std::function<void(const SystemFontCatalog&)> callback)
{
    startScan();
    if (m_catalog) {
        QMetaObject::invokeMethod(
            m_context.get(), [this, callback = std::move(callback)] { callback(*m_catalog); }, Qt::QueuedConnection);
        return;
    }
    m_catalogWaiting.push_back(std::move(callback));
}

void SystemFonts::ensureLoaded(const QString& family, Done done)
{
    if (BundledFonts::find(family) || m_registry.hasFamily(family)) {
        QMetaObject::invokeMethod(m_context.get(), [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
        return;
    }
    loadFamilies({family}, [this, family, done = std::move(done)](bool) { done(m_registry.hasFamily(family)); });
}

void SystemFonts::loadFamilies(const QStringList& names, Done done)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString key = fontFamilyKey(name);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (BundledFonts::find(name) || m_registry.hasFamily(name) || m_failed.contains(key))
            continue;
        kept << name;
    }
    if (kept.isEmpty()) {
        QMetaObject::invokeMethod(m_context.get(), [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    auto shared = std::make_shared<Done>(std::move(done));
    // A catalogue not ready in time answers false; the scan goes on for later calls.
    QTimer::singleShot(kCatalogWaitMs, m_context.get(), [answered, shared] {
        if (!*answered) {
            *answered = true;
            (*shared)(false);
        }
    });
    whenScanned([this, kept, answered, shared](const SystemFontCatalog& catalog) {
        if (*answered)
            return;
        std::vector<std::pair<SystemFontFamily, QString>> found;
        for (const QString& name : kept) {
            const auto it = catalog.byKey.find(fontFamilyKey(name));
            if (it != catalog.byKey.end())
                found.emplace_back(it->second, name);
        }
        if (found.empty()) {
            *answered = true;
            (*shared)(false);
            return;
        }
        auto pending = std::make_shared<size_t>(found.size());
        auto any = std::make_shared<bool>(false);
        for (const auto& [family, name] : found) {
            loadFamily(family, name, [answered, shared, pending, any](bool loaded) {
                *any = *any || loaded;
                if (--*pending == 0 && !*answered) {
                    *answered = true;
                    (*shared)(*any);
                }
            });
        }
    });
}

void SystemFonts::loadFamily(const SystemFontFamily& family, const QString& askedBy, Done done)
{
    const QString key = fontFamilyKey(family.name);
    if (const auto it = m_loads.find(key); it != m_loads.end()) {
        const std::shared_ptr<Load> load = it->second;
        if (load->finished) {
            const bool result = load->result;
            QMetaObject::invokeMethod(m_context.get(), [done = std::move(done), result] { done(result); },
                                      Qt::QueuedConnection);
        } else {
            load->waiting.push_back(std::move(done));
        }
        return;
    }
    auto load = std::make_shared<Load>();
    load->waiting.push_back(std::move(done));
    m_loads.emplace(key, load);

    struct Gather {
        std::map<FontFaceStyle, std::pair<QByteArray, OpenTypeInfo>> faces;
        std::map<FontFaceStyle, QString> placed;
        size_t pending = 0;
    };
    auto gather = std::make_shared<Gather>();
    const auto finish = [this, family, askedBy, load, gather, key] {
        bool result = false;
        if (gather->faces.empty()) {
            m_failed.insert(key);
            m_failed.insert(fontFamilyKey(askedBy));
        } else {
            FontFamilyRef ref;
            ref.name = family.name;
            ref.role = FontFamilyRole::system;
            ref.category = family.category;
            for (const auto& [style, bytes] : gather->faces) {
                const SystemFontFace& face = family.faces.at(style);
                ref.faces[style] = face.path + QLatin1Char('#') + QString::number(face.index);
            }
            result = m_registry.registerSystemFamily(model::makeRef<FontFamilyRef>(std::move(ref)), gather->faces,
                                                     {askedBy}, gather->placed);
        }
        load->finished = true;
        load->result = result;
        const auto waiting = std::move(load->waiting);
        load->waiting.clear();
        for (const Done& d : waiting)
            d(result);
    };
    for (const auto& [style, face] : family.faces) {
        if (face.size > kMaxFaceBytes)
            continue;
        ++gather->pending;
    }
    if (gather->pending == 0) {
        QMetaObject::invokeMethod(m_context.get(), finish, Qt::QueuedConnection);
        return;
    }
    FontFamilyRef named;
    named.name = family.name;
    for (const auto& [style, face] : family.faces) {
        if (face.size > kMaxFaceBytes)
            continue;
        const FontFaceStyle s = style;
        readFaceInBackground(face.path, face.index, kMaxFaceBytes, FontRegistry::runtimeFamily(named, s),
                             [gather, s, finish](std::optional<FaceRead> read) {
                                 if (read) {
                                     gather->faces[s] = {std::move(read->bytes), std::move(read->info)};
                                     if (read->placed)
                                         gather->placed[s] = std::move(*read->placed);
                                 }
                                 if (--gather->pending == 0)
                                     finish();
                             });
    }
}

void SystemFonts::preview(const SystemFontFamily& family, std::function<void(std::optional<QString>)> done)
{
    const QString key = fontFamilyKey(family.name);
    if (const auto it = m_previews.find(key); it != m_previews.end()) {
        const std::shared_ptr<Preview> p = it->second;
        if (p->finished) {
            const std::optional<QString> value = p->family;
            QMetaObject::invokeMethod(m_context.get(), [done = std::move(done), value] { done(value); },
                                      Qt::QueuedConnection);
        } else {
            p->waiting.push_back(std::move(done));
        }
        return;
    }
    auto p = std::make_shared<Preview>();
    p->waiting.push_back(std::move(done));
    m_previews.emplace(key, p);
    const auto finish = [p](std::optional<QString> value) {
        p->finished = true;
        p->family = value;
        const auto waiting = std::move(p->waiting);
        p->waiting.clear();
        for (const auto& w : waiting)
            w(value);
    };
    if (const FontFamilyHandle registered = m_registry.familyOf(family.name);
        registered && registered->role == FontFamilyRole::system) {
        const QString name = FontRegistry::runtimeFamily(*registered, FontFaceStyle::regular);
        QMetaObject::invokeMethod(m_context.get(), [finish, name] { finish(name); }, Qt::QueuedConnection);
        return;
    }
    const SystemFontFace& face = family.representative();
    if (face.size > kMaxPreviewBytes) {
        QMetaObject::invokeMethod(m_context.get(), [finish] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QString name = family.name;
    const QString engineFamily = QStringLiteral("Pellavo prévia ") + name;
    // The face is read, checked and renamed on its own thread; the interface thread
    // only hands the renamed bytes to the engine, a few per turn of the event loop.
    ++m_faceReads;
    std::weak_ptr<const void> alive = m_alive;
    // The fonts may go while a read runs: the answer is posted through a target
    // that hears of that.
    const model::QueuedTarget context(m_context.get());
    const auto queue = [this](std::function<void()> registration) {
        m_registrations.push_back(std::move(registration));
        drainRegistrations();
    };
    (void)previewReaders().start([path = face.path, index = face.index, name, engineFamily, alive, context, queue, finish]() {
        auto renamed = std::make_shared<std::optional<QByteArray>>();
        try {
            const FaceRead read = readFace(path, index, kMaxPreviewBytes);
            // The picker never draws a family's name in a face that lacks its letters.
            if (read.info.coverage.coversText(name))
                *renamed = renameFontFace(read.bytes, engineFamily);
        } catch (...) {
            // A face that does not read or rename (FontFileError, FontFormatError,
            // no memory) has no preview; nothing may leave the reader's thread.
            renamed->reset();
        }
        // The bytes go with the posted call: the interface thread reads them and lets
        // them go, and this thread keeps no share to drop afterwards.
        (void)context.post([alive, queue, finish, renamed = std::move(renamed), engineFamily] {
            if (alive.expired())
                return;
            if (!*renamed) {
                finish(std::nullopt);
                return;
            }
            queue([finish, renamed, engineFamily] {
                const int id = QFontDatabase::addApplicationFontFromData(**renamed);
                // Opening the face for the engine is left to whoever draws with it:
                // the next registration would drop an engine opened here anyway.
                const bool ok = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(engineFamily);
                finish(ok ? std::optional<QString>(engineFamily) : std::nullopt);
            });
        });
    });
}

void SystemFonts::drainRegistrations()
{
    if (m_draining || m_registrations.empty())
        return;
    m_draining = true;
    std::weak_ptr<const void> alive = m_alive;
    QTimer::singleShot(0, m_context.get(), [this, alive] {
        if (alive.expired())
            return;
        m_draining = false;
        // A turn registers faces for about a quarter of a frame, then lets the
        // interface paint before the next ones.
        QElapsedTimer budget;
        budget.start();
        while (!m_registrations.empty() && budget.elapsed() < kRegistrationBudgetMs) {
            auto next = std::move(m_registrations.front());
            m_registrations.pop_front();
            next();
        }
        drainRegistrations();
    });
}

SystemFonts::FaceRead SystemFonts::readFace(const QString& path, int index, int64_t maxBytes)
{
    FileFontReader reader(path);
    const std::vector<SfntFace> faces = Sfnt::faces(reader);
    const auto it = std::find_if(faces.begin(), faces.end(), [index](const SfntFace& f) { return f.index == index; });
    if (it == faces.end())
        throw FontFormatError(QStringLiteral("o arquivo mudou"));
    // The file may have changed since the scan measured it: check the size again now.
    const int64_t size = it->inCollection ? Sfnt::faceSize(*it) : reader.length();
    if (size > maxBytes)
        throw FontFormatError(QStringLiteral("a face passou do tamanho permitido"));
    FaceRead read;
    read.bytes = Sfnt::faceBytes(reader, *it);
    read.info = OpenTypeReader(read.bytes).read();
    return read;
}

void SystemFonts::readFaceInBackground(const QString& path, int index, int64_t maxBytes, const QString& runtimeFamily,
                                       std::function<void(std::optional<FaceRead>)> done)
{
    ++m_faceReads;
    std::weak_ptr<const void> alive = m_alive;
    const bool engine = QGuiApplication::instance() != nullptr;
    m_workers.start([path, index, maxBytes, runtimeFamily, engine, alive,
                                                           done = std::move(done)]() mutable {
        auto result = std::make_shared<std::optional<FaceRead>>();
        try {
            *result = readFace(path, index, maxBytes);
        } catch (...) {
            // A face that does not read (FontFileError, FontFormatError, no memory)
            // is answered as none; nothing may leave the worker's thread.
            result->reset();
        }
        // Renaming the face, writing it to the face cache and querying it for the
        // engine are done here, beside the other faces' reads; the interface thread
        // then only hands the file to the engine. A face that cannot be renamed is
        // left to the registry, which says why.
        if (*result && engine) {
            try {
                (*result)->placed = FontRegistry::placeFace((*result)->bytes, runtimeFamily);
            } catch (const FontFormatError&) {
                (*result)->placed.reset();
            }
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // Handed over whole: nothing of the call stays here to be let go on
            // this thread after the caller's has run.
            (void)model::postQueued(app, [alive = std::move(alive), done = std::move(done), result = std::move(result)] {
                if (!alive.expired())
                    done(std::move(*result));
            });
        }
    });
}

} // namespace pellavo::render
