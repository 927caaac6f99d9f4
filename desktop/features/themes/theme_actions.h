// The window's theme commands: a new presentation from the gallery, another
// library theme or another background for the open document. Dialogs only answer;
// what they answer becomes one named change of the active document (one undo
// step) or a request for a new tab. A command that finds no window, no theme
// library, no active document or nothing to change returns false and shows nothing.
#pragma once

#include "core/themes/theme_builder.h"
#include "model/base/future.h"
#include "model/base/ref.h"
#include "model/document/document_root.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo::core {
class AppThemes;
class WorkspaceBloc;
} // namespace pellavo::core

namespace pellavo::engine {
template <class T>
class Notifier;
}

namespace pellavo::model {
class Change;
class DocumentState;
class Fill;
} // namespace pellavo::model

namespace pellavo::desktop {

struct NewPresentationChoice;

// The active document tab as the theme commands see it.
struct ActiveThemeContext {
    model::DocumentState* document = nullptr;
    engine::Notifier<std::optional<QString>>* currentSlide = nullptr;
};

class ThemeActions : public QObject {
    Q_OBJECT
public:
    using Themes = std::function<std::shared_ptr<const core::AppThemes>()>;
    using Active = std::function<std::optional<ActiveThemeContext>()>;
    // The window, shown or not; dialogs open only while it shows.
    using ContextOf = std::function<QWidget*()>;

    ThemeActions(core::WorkspaceBloc* workspace, ContextOf contextOf, Themes themes, Active active,
                 QObject* parent = nullptr);

    // True when a new document was asked for.
    model::Future<bool> newPresentation(model::SlideSize initialSize = {12192000, 6858000});
    // True when a theme was applied.
    model::Future<bool> chooseTheme();
    // True when some slide's background changed.
    model::Future<bool> changeBackground();
    // The reference's locale is replaced by textLocale(). False for a theme the
    // library lacks or a change that changes nothing.
    bool applyTheme(const core::LibraryThemeRef& ref);
    [[nodiscard]] std::optional<core::LibraryThemeRef> currentTheme() const;
    // "pt_BR" without a window; else the locale of the window's texts ("en", "pt", "pt_BR").
    [[nodiscard]] QString textLocale() const;
    // Null fill: the slides show their layout's background. No ids: the current slide.
    bool applyBackground(const model::Ref<model::Fill>& fill, std::optional<QStringList> slideIds = std::nullopt);
    void createPresentation(const NewPresentationChoice& choice);

private:
    [[nodiscard]] QWidget* usableContext() const;
    void applyWithAnchors(const ActiveThemeContext& active, const model::Change& change);

    core::WorkspaceBloc* m_workspace;
    ContextOf m_contextOf;
    Themes m_themes;
    Active m_active;
};

} // namespace pellavo::desktop
