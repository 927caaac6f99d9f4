// PDF import for a proof run, as the menu commands run it: a file opened as a
// new presentation, or one page of it put on the current slide; or the outcome of
// the last import, whoever started it.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>

namespace pellavo::core {
struct PdfImportOutcome;
}

namespace pellavo::desktop {

// {"slides", "emBranco", "motivo", "cancelado", "ms", "objeto"}.
[[nodiscard]] DevJson pdfOutcomeMap(const core::PdfImportOutcome& outcome);

class PdfImportDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
    };

    explicit PdfImportDevCommands(Services services, QObject* parent = nullptr);

    // "pdf".
    bool registerInto(DevRegistry& registry);

    model::Future<DevJson> pdf(const DevParams& p);

private:
    devgroup::Reach m_reach;
};

} // namespace pellavo::desktop
