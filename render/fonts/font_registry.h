// The one process-wide answer to "which face draws this family, bold or not, italic
// or not, and how good is the match".
//
// Faces reach the paragraph engine only under engine family names of the program's
// own ("Pellavo <family> <style>", one face each), so no installed font is ever
// taken in their place. Matching is synchronous, loads nothing and never fails: a
// family no table knows resolves to a built-in family. Every change that can alter a
// match (a system family registered, substitutes replaced) raises `revision` and
// notifies listeners; holders of derived data (layout caches, missing-font lists)
// compare revisions. Changed on the interface thread only; another thread reads
// it only while it holds the gate shared, which each change takes exclusively.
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
#include <optional>
#include <shared_mutex>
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
public:
    FontRegistry() = default;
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
    [[nodiscard]] const std::map<QString, QString>& substitutes() const { return m_substitutes; }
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

    [[nodiscard]] int64_t revision() const { return m_revision; }
    // Held shared by a thread other than the interface thread for as long as it
    // reads the registry (a slide drawn, a page prepared).
    [[nodiscard]] std::shared_mutex& gate() const { return m_gate; }
    // Called after every change; answers an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Engine faces refused so far (built-in or system), for diagnostics.
    [[nodiscard]] const QStringList& loadProblems() const { return m_loadProblems; }

private:
    void changed();
    // Renames and hands the face to the engine; false when the engine refuses it.
    // `placed`: the face cache's answer for this face, when asked already (empty
    // when the cache has no folder).
    bool loadIntoEngine(const QByteArray& bytes, const QString& runtimeFamily,
                        const std::optional<QString>& placed = std::nullopt);

    std::unordered_map<QString, LoadedFontFace> m_faces;
    std::vector<QString> m_faceOrder;
    std::unordered_map<QString, FontFamilyHandle> m_families;
    std::map<QString, QString> m_substitutes;
    std::unique_ptr<BundledLoad> m_bundled;
    int64_t m_revision = 0;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
    QStringList m_loadProblems;
    mutable std::shared_mutex m_gate;
};

} // namespace pellavo::render
