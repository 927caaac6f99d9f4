// Putting an audio or video file on the shown slide, and the entries that open a
// media object's options.
//
// An insert reads the file after its size check, takes its bytes in, probes them
// with the desktop media service for a size and a poster frame, draws a
// placeholder poster when no frame could be taken, and inserts the media object
// with its items as one step. Every refusal is one error toast and inserts
// nothing; a clip that does not play here is still inserted, with an info notice.
#pragma once

#include "model/base/future.h"
#include "model/media/media_format.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo::ux {
enum class UxToastKind;
}

namespace pellavo::desktop {

class AppLocalizations;
class ObjectActions;

// What the developer mode reads of the inserts since start.
struct MediaInsertDiagnostics {
    int inserted = 0;
    QString lastNotice;
    bool posterFromFrame = false;
    QString lastProbeStatus; // "sem-tocador" when no probe was made
};

class MediaCommands {
public:
    static constexpr int64_t kMaxBytes = 1073741824;

    explicit MediaCommands(ObjectActions& actions) : m_actions(actions) {}

    // The file dialog, then insertFile; none when cancelled.
    model::Future<std::optional<QString>> insertMedia();
    model::Future<std::optional<QString>> insertFile(const QString& path);
    model::Future<std::optional<QString>> insertBytes(const QByteArray& bytes, const QString& path);
    // A dark picture with a light loudspeaker (audio) or play button (video), as PNG.
    [[nodiscard]] static QByteArray placeholderPoster(model::MediaKind kind, int height, int width);
    // The placeholder's size: audio 256 × 256; video 360 high and as wide as its
    // aspect (16:9 without a usable size), from 120 to 1280.
    [[nodiscard]] static std::pair<int, int> placeholderSize(model::MediaKind kind, std::optional<std::pair<int, int>> video);
    void notify(const std::function<QString(const AppLocalizations&)>& message, ux::UxToastKind kind);

    [[nodiscard]] static const MediaInsertDiagnostics& diagnostics();
    // Whether the tab's editor shows a slide, which the entries and the button need.
    [[nodiscard]] static bool canInsert(ObjectActions* actions);
    static const QStringList& extensions();

private:
    ObjectActions& m_actions;
};

} // namespace pellavo::desktop
