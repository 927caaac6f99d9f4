// What the chart, diagram, master and theme command groups of a proof run share:
// integers and escapes of their parameters, the active tab found anew on every
// call, the dialogs they press, the next frame and the figures of a timed series.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class QWidget;

namespace pellavo::core {
class WorkspaceTabParts;
}

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::ux {
class UxDialog;
}

namespace pellavo::desktop {

class PellavoWindow;
class TabEditor;

namespace featuredev {

// A decimal integer with an optional sign and nothing around it; none otherwise.
[[nodiscard]] std::optional<int> integer(const std::optional<QString>& text);
// Backslash-n becomes a line break (first), backslash-t a tab when `tabs`.
[[nodiscard]] QString unescaped(QString text, bool tabs);
[[nodiscard]] DevJson text(const QString& value);
[[nodiscard]] DevJson text(const std::optional<QString>& value);
// The keys of `first`, then those of `then` that it lacks, in their order.
[[nodiscard]] DevJson joined(DevJson first, const DevJson& then);
// The name of the step undo would revert, or null.
[[nodiscard]] DevJson undoName(const model::DocumentState& state);

// The window's active tab and its parts; none on the start view or while it loads.
[[nodiscard]] TabEditor* activeTab(PellavoWindow* window);
[[nodiscard]] core::WorkspaceTabParts* activeParts(PellavoWindow* window);

// The kit dialog a content widget sits in, or none.
[[nodiscard]] ux::UxDialog* dialogAround(QWidget* content);
// True while the route that shows the widget fades out after closing.
[[nodiscard]] bool closing(QWidget* content);
// Presses the dialog's primary action as its button would; false without one.
bool pressPrimary(ux::UxDialog* dialog);

// The end of the next frame, however long it takes.
[[nodiscard]] model::Future<void> nextFrame(QObject* owner, const DevFrameWaits& waits);

// The figures of a timed series: the times in microseconds sorted, and the
// indices of the median and the 90th percentile chosen by the caller.
[[nodiscard]] DevJson timedFigures(std::vector<double> micros, size_t medianAt, size_t p90At);

} // namespace featuredev
} // namespace pellavo::desktop
