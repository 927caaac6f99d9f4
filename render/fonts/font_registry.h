// The one process-wide answer to "which face draws this family, bold or not, italic
// or not, and how good is the match".
//
// Faces reach the paragraph engine only under engine family names of the program's
// own ("Pellavo <family> <style>", one face each), so no installed font is ever
// taken in their place. Matching is synchronous, loads nothing and never fails: a
// family no table knows resolves to a built-in family. Every change that can alter a
// match (a system family registered, substitutes replaced) raises `revision` and
// notifies listeners; holders of derived data (layout caches, missing-font lists)
// compare revisions. Changed on the interface thread only. Each change publishes
// new tables whole; the old ones stay with whoever reads them: a thread drawing a
// slide reads through a Reading, which keeps the tables of its start to its end,
// so a change waits for no reader and a reader for no change, beyond the lock
// under which the one swaps and the other copies the tables' pointer.
#pragma once

#include "render/fonts/font_family.h"
#include "render/fonts/open_type_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

struct LoadedFontFace {
    FontFamilyHandle family;
    QString runtimeFamily; // the engine family it was loaded under
    QByteArray bytes;      // the standalone face as read (before renaming)
    OpenTypeInfo info;

    // "LoadedFontFace(Pellavo Inter regular)"
    [[nodiscard]] QString toString() const;
};

struct FontMatch {
    QString requestedFamily;
    FontFamilyHandle family; // never null
    FontFaceStyle style = FontFaceStyle::regular;
    FontMatchKind kind = FontMatchKind::exact;

    // Same requested name, the same family object, same style and kind.
    bool operator==(const FontMatch& o) const
    {
        return requestedFamily == o.requestedFamily && family == o.family && style == o.style && kind == o.kind;
    }
    // "FontMatch(Calibri → Carlito regular, metricCompatible)"
    [[nodiscard]] QString toString() const;
};

struct FontMatchOptions {
    std::optional<QString> fallbackFamily{}; // normally the theme's body font
    bool useSubstitutes = true;
};

// The outcome of loading the built-in faces, kept for the process.
struct BundledLoad {
    int loaded = 0;               // faces now in the registry
    QStringList problems;         // faces the engine refused (not registered)
    std::optional<QString> error; // the failure that stopped the load (missing asset, bad face)
};

class FontRegistry {
    struct Tables;

public:
    // The registry as it stood when the reading began, for every read made on this
    // thread until it ends: held by a thread other than the interface thread for as
    // long as it reads (a slide drawn, a page prepared), so that what it matches
    // stays one registry's answers whatever the interface thread changes meanwhile.
    // A reading of the same registry begun inside another keeps the outer one's.
    class Reading {
    public:
        explicit Reading(const FontRegistry& registry);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        friend class FontRegistry;
        const FontRegistry* m_registry;
        std::shared_ptr<const Tables> m_tables;
        const Reading* m_outer;
    };

    FontRegistry();
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // The process's registry. Needs a QGuiApplication before faces are loaded.
    [[nodiscard]] static FontRegistry& shared();

    [[nodiscard]] static QString familyKey(const QString& name) { return fontFamilyKey(name); }
    // "Pellavo " + family name + " " + style name.
    [[nodiscard]] static QString runtimeFamily(const FontFamilyRef& family, FontFaceStyle style);

    [[nodiscard]] FontMatch match(const QString& family, bool bold, bool italic,
                                  const FontMatchOptions& options = {}) const;
    [[nodiscard]] const LoadedFontFace* loadedFace(const FontMatch& match) const;
    [[nodiscard]] const LoadedFontFace* loadedFace(const QString& runtimeFamily) const;
    // Built-in by name or alias, else a registered family; null otherwise.
    [[nodiscard]] FontFamilyHandle familyOf(const QString& name) const;
    // Built-in by name or alias (exact), else by compatible name (metricCompatible).
    [[nodiscard]] static std::optional<std::pair<FontFamilyHandle, FontMatchKind>> builtInFor(const QString& name);
    // A system family registered under the name's key (built-ins do not count).
    [[nodiscard]] bool hasFamily(const QString& name) const;
    [[nodiscard]] std::vector<FontFamilyHandle> families() const;
    [[nodiscard]] std::map<QString, QString> substitutes() const;
    // Normalises keys, drops blank substitutes; a change only when the content differs.
    void setSubstitutes(const std::map<QString, QString>& substitutes);

    // Loads the built-in faces into the engine once per process and registry; later
    // calls return the first call's result object (the same address) and load nothing.
    const BundledLoad& loadBundled();

    // Registers a system family with its loaded faces (style → bytes and info) under
    // its own name and the requested names. False, changing nothing, for no faces or a
    // name that belongs to a built-in family. A face the engine refuses is left out.
    // `placed`: per style, placeFace's answer for that face, made ahead on another thread.
    bool registerSystemFamily(const FontFamilyHandle& family,
                              const std::map<FontFaceStyle, std::pair<QByteArray, OpenTypeInfo>>& faces,
                              const QStringList& requestedNames,
                              const std::map<FontFaceStyle, QString>& placed = {});

    // What loading a face into the engine first does with it, done ahead on any
    // thread: the face cache's file of the face renamed to `runtimeFamily` (empty
    // when the cache has no folder), found or made, and queried for the engine
    // (FontconfigMatches::queryAhead). Throws FontFormatError when the face must be
    // renamed and cannot be. The cache must have been made (FontFileCache::shared)
    // on the interface thread.
    [[nodiscard]] static QString placeFace(const QByteArray& bytes, const QString& runtimeFamily);

    // Renames a face to `family` and hands it to the engine, from the face cache's
    // file where it can (placed: placeFace's answer, when asked already), so that
    // a later run neither renames nor reads it again; the reason when the engine
    // refused it. For faces no registry holds too (the interface's own).
    [[nodiscard]] static std::optional<QString> addToEngine(const QByteArray& bytes, const QString& family,
                                                            const std::optional<QString>& placed = std::nullopt);
    // Each face as addToEngine, in order, their files found or made on helpers
    // first (a first start writes each); the reasons, one per face.
    [[nodiscard]] static std::vector<std::optional<QString>> addToEngine(
        const std::vector<std::pair<QByteArray, QString>>& faces);

    [[nodiscard]] int64_t revision() const;
    // Called after every change; answers an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Engine faces refused so far (built-in or system), for diagnostics.
    [[nodiscard]] const QStringList& loadProblems() const { return m_loadProblems; }

private:
    // The tables this thread reads: its reading's, else the last published.
    [[nodiscard]] std::shared_ptr<const Tables> tables() const;
    // Publishes tables made from the current ones by change; a new revision unless
    // told otherwise. Interface thread only.
    template <class Change>
    void publish(Change&& change, bool newRevision = true);
    // Tells the listeners.
    void changed();
    // Renames and hands the face to the engine; false when the engine refuses it.
    // `placed`: the face cache's answer for this face, when asked already (empty
    // when the cache has no folder).
    bool loadIntoEngine(const QByteArray& bytes, const QString& runtimeFamily,
                        const std::optional<QString>& placed = std::nullopt);

    // Swapped whole under m_publishing, which guards nothing but the pointer.
    std::shared_ptr<const Tables> m_tables;
    mutable std::mutex m_publishing;
    std::unique_ptr<BundledLoad> m_bundled;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
    QStringList m_loadProblems;
};

} // namespace pellavo::render
