// Parts the chart and diagram editors share: the warning notice under their
// panes, and their muted help lines.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace pellavo::ux {
class UxNoticeBar;
}

namespace pellavo::desktop {

// Shows the error in a dismissible warning notice at the column's end, replaces it
// when the text changes and removes it when there is none.
void syncEditorNotice(QWidget* owner, QVBoxLayout* column, ux::UxNoticeBar*& notice,
                      const std::optional<QString>& error, const std::function<void()>& dismiss, const QString& name);

// Plain, wrapped text in the palette's muted colour.
[[nodiscard]] QLabel* mutedHelpText(QWidget* parent, const QString& text = {});

} // namespace pellavo::desktop
