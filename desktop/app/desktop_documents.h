// The document service start-up hands to the window: open requests from the
// command line, later launches and the system wait in a queue until the main
// window installs its opener, then go straight through. Also the two document
// settings the workspace needs at start (autosave to the file, reopening the
// last tabs), and the picture of the first slide a saved package carries.
#pragma once

#include "render/backends/resolved_picture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::desktop {

class DesktopPreferences;

struct DocumentSettingsValues {
    bool autosaveToFile = false;
    bool reopenLastTabs = true;
    bool operator==(const DocumentSettingsValues&) const = default;
};

// "desktop_autosave_to_file" is on only as "true"; "desktop_reopen_last_tabs"
// off only as "false".
[[nodiscard]] DocumentSettingsValues loadDocumentSettings(DesktopPreferences& preferences);

class DesktopDocuments {
public:
    using Opener = std::function<void(const QStringList& paths)>;

    // An empty list is ignored.
    void requestOpen(const QStringList& paths);
    // Hands the waiting requests over in arrival order, then every later one;
    // none queues again.
    void installOpener(Opener opener);
    [[nodiscard]] bool hasOpener() const { return bool(m_opener); }
    [[nodiscard]] const std::vector<QStringList>& waiting() const { return m_queue; }

private:
    Opener m_opener;
    std::vector<QStringList> m_queue;
};

// The first visible slide (the first slide when all are hidden) drawn within
// 256 x 256 at its proportions: JPEG for "pptx", PNG otherwise. None without a
// slide.
[[nodiscard]] std::optional<QByteArray> makeThumbnail(const model::Presentation& presentation, const QString& format,
                                                    const render::PictureResolver& pictures = {});

} // namespace pellavo::desktop
