// The application's messages at a widget: those of its window's language, or
// English where no window scope reaches (a headless run, a detached widget).
#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::engine {
class EditorLabels;
}

namespace pellavo::desktop {

class AppLocalizations;

[[nodiscard]] std::shared_ptr<const AppLocalizations> appTextsOf(const QWidget* context);
[[nodiscard]] std::shared_ptr<const AppLocalizations> englishAppTexts();
// The core library's messages (shape names, undo labels, effect and transition names) the same way.
[[nodiscard]] std::shared_ptr<const core::PellavoCoreLocalizations> coreTextsOf(const QWidget* context);
// The editor's placeholder prompts in those messages, for previews of pages.
[[nodiscard]] std::shared_ptr<const engine::EditorLabels> editorLabelsOf(const QWidget* context);
// The locale name of those messages ("pt_BR", "de"), "en" where none reaches.
[[nodiscard]] QString appLocaleNameOf(const QWidget* context);

} // namespace pellavo::desktop
