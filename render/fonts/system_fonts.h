// Installed fonts made usable without making start-up wait for them.
//
// The folder scan starts in a background worker when the service is created (or at
// the first catalogue request); a system family is read and registered only when
// something asks for it. Each face is read in a one-shot worker (previews on two
// shared threads) that receives a path and a face index and sends back the bytes and
// what the OpenType reader found; only the interface thread touches the registry and
// the service's maps. Requests for the same family share one load, so a face is read
// once however many documents ask.
// Answers arrive as queued calls on the interface thread, never synchronously.
#pragma once

#include "render/fonts/font_registry.h"
#include "render/fonts/system_font_scanner.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

enum class SystemFontsState : uint8_t { scanning, ready, failed };

class SystemFonts {
public:
    static constexpr int64_t kMaxFaceBytes = 50331648;    // 48 MiB: larger faces are never loaded
    static constexpr int64_t kMaxPreviewBytes = 12582912; // 12 MiB: larger faces are never previewed
    static constexpr int kCatalogWaitMs = 5000;
    // Engine registrations of previews run at most this long per turn of the loop.
    static constexpr int kRegistrationBudgetMs = 4;

    using Done = std::function<void(bool)>;

    // `startScan` false: the first catalogue request starts it (the audience window).
    SystemFonts(FontRegistry& registry, QStringList folders, bool startScan = true, SystemFontScanLimits limits = {});
    ~SystemFonts();

    // The catalogue once the scan ended (the empty one when it failed).
    void whenScanned(std::function<void(const SystemFontCatalog&)> callback);
    // Whether the family can now be matched exactly: at once for built-in and
    // registered families, else after trying to load it.
    void ensureLoaded(const QString& family, Done done);
    // Loads the installed families among the names; true when at least one was loaded.
    void loadFamilies(const QStringList& names, Done done);
    // An engine family in which the picker can draw the family's own name, or none.
    void preview(const SystemFontFamily& family, std::function<void(std::optional<QString>)> done);

    [[nodiscard]] SystemFontsState state() const { return m_state; }
    [[nodiscard]] const std::optional<SystemFontScan>& scan() const { return m_scan; }
    // The catalogue once the scan ended; none before.
    [[nodiscard]] const std::optional<SystemFontCatalog>& catalog() const { return m_catalog; }
    [[nodiscard]] bool hasFailed(const QString& name) const { return m_failed.contains(fontFamilyKey(name)); }
    // Faces read from disk so far (for tests and diagnostics).
    [[nodiscard]] int faceReads() const { return m_faceReads; }

    struct FaceRead {
        QByteArray bytes;
        OpenTypeInfo info;
        // FontRegistry::placeFace's answer, when the read made it (not for previews).
        std::optional<QString> placed;
    };
    // Reads one face of a file as a standalone font, refusing it when it is larger
    // than `maxBytes` as it is now on disk. Throws on any failure. Any thread.
    [[nodiscard]] static FaceRead readFace(const QString& path, int index, int64_t maxBytes);

private:
    struct Load {
        bool finished = false;
        bool result = false;
        std::vector<Done> waiting;
    };
    void startScan();
    void loadFamily(const SystemFontFamily& family, const QString& askedBy, Done done);
    void drainRegistrations();
    // `runtimeFamily`: the engine family the face is to be loaded under, so that the
    // worker also does what loading it first does with the bytes.
    void readFaceInBackground(const QString& path, int index, int64_t maxBytes, const QString& runtimeFamily,
                              std::function<void(std::optional<FaceRead>)> done);

    FontRegistry& m_registry;
    QStringList m_folders;
    SystemFontScanLimits m_limits;
    std::unique_ptr<QObject> m_context; // receives queued answers on the interface thread
    // Expires with the service: a worker's answer arriving later is dropped.
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    bool m_scanStarted = false;
    std::optional<SystemFontCatalog> m_catalog;
    std::optional<SystemFontScan> m_scan;
    SystemFontsState m_state = SystemFontsState::scanning;
    std::vector<std::function<void(const SystemFontCatalog&)>> m_catalogWaiting;
    std::unordered_map<QString, std::shared_ptr<Load>> m_loads;
    struct Preview {
        bool finished = false;
        std::optional<QString> family;
        std::vector<std::function<void(std::optional<QString>)>> waiting;
    };
    std::unordered_map<QString, std::shared_ptr<Preview>> m_previews;
    QSet<QString> m_failed;
    std::deque<std::function<void()>> m_registrations;
    bool m_draining = false;
    int m_faceReads = 0;
    model::WorkerPool m_workers{QStringLiteral("pellavo.fonts.read")}; // last: the scan and the reads are joined first
};

} // namespace pellavo::render
