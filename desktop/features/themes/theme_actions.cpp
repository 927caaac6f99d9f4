/*
 * Turns theme commands into one change on the active document or a new-presentation event for the
 * workspace. The window, the theme library and the active document are asked for through callbacks
 * on every command, so nothing about them is kept between calls. Commands with a dialog check that
 * they can run, open it, and finish in a continuation once it answers. That continuation looks the
 * active document up again, so a change lands on the document active at the answer, not the one
 * active when the dialog opened.
 */
#include "desktop/features/themes/theme_actions.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/themes/app_themes.h"
#include "core/a11y_check/readable_theme.h"
#include "desktop/features/themes/background_change.h"
#include "desktop/features/themes/background_dialog.h"
#include "desktop/features/themes/new_presentation_dialog.h"
#include "desktop/features/themes/theme_picker_dialog.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/notifier.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/style/fill.h"

#include <QPointer>
#include <QWidget>

namespace pellavo::desktop {

namespace {

// The active document's context; without one, a context with no document.
ActiveThemeContext activeOf(const ThemeActions::Active& active)
{
    // Calling an empty std::function throws, so an unset callback is treated here like a window
    // with no open document.
    if (!active)
        return {};
    return active().value_or(ActiveThemeContext{});
}

} // namespace

// The callbacks are only stored here, and the workspace is a plain pointer this object never
// deletes.
ThemeActions::ThemeActions(core::WorkspaceBloc* workspace, ContextOf contextOf, Themes themes, Active active,
                           QObject* parent)
    : QObject(parent), m_workspace(workspace), m_contextOf(std::move(contextOf)), m_themes(std::move(themes)),
      m_active(std::move(active))
{
}

// A hidden window counts as none, which makes the dialog commands answer false instead of opening
// over it. textLocale() skips this check on purpose.
QWidget* ThemeActions::usableContext() const
{
    QWidget* context = m_contextOf ? m_contextOf() : nullptr;
    return context && context->isVisible() ? context : nullptr;
}

QString ThemeActions::textLocale() const
{
    // The language the window's texts speak, hidden or not (its menus are built before
    // it shows): its QLocale can say another ("pt" reads as pt_BR, a window without a
    // language as the system's).
    QWidget* context = m_contextOf ? m_contextOf() : nullptr;
    return context ? appLocaleNameOf(context) : QStringLiteral("pt_BR");
}

// Worked out from the document's present state on each call, so it follows every change;
// chooseTheme() passes it to the picker as the theme in use.
std::optional<core::LibraryThemeRef> ThemeActions::currentTheme() const
{
    const ActiveThemeContext active = activeOf(m_active);
    if (!active.document)
        return std::nullopt;
    return core::LibraryThemeRef::fromPresentation(active.document->current());
}

// The caller has already checked that the document is not null. The slide may be missing, and the
// anchor then names none. Before and after share one anchor because neither a theme nor a
// background moves the view to another slide.
void ThemeActions::applyWithAnchors(const ActiveThemeContext& active, const model::Change& change)
{
    std::optional<QString> slide = active.currentSlide ? active.currentSlide->value() : std::nullopt;
    const model::ViewAnchor anchor{slide, {}};
    active.document->apply(change, {.anchorBefore = anchor, .anchorAfter = anchor});
}

bool ThemeActions::applyTheme(const core::LibraryThemeRef& ref)
{
    const ActiveThemeContext active = activeOf(m_active);
    if (!active.document)
        return false;
    const auto themes = m_themes ? m_themes() : nullptr;
    if (!themes || !themes->library().themeById(ref.themeId))
        return false;
    const core::LibraryThemeRef asked{ref.themeId, ref.variant, textLocale()};
    // Held by reference, so everything that reads it must come before the change is applied below.
    const model::Presentation& presentation = active.document->current();
    const core::ThemeBundle bundle = themes->bundleFor(presentation, asked);
    const auto ids = model::RandomIdSource::unseeded();
    const auto change = core::ReadableTheme::applyTheme(presentation, bundle, *ids);
    if (!change)
        return false;
    applyWithAnchors(active, *change);
    return true;
}

bool ThemeActions::applyBackground(const model::Ref<model::Fill>& fill, std::optional<QStringList> slideIds)
{
    const ActiveThemeContext active = activeOf(m_active);
    if (!active.document)
        return false;
    // A given list is used as it is, even when empty; only a missing one falls back to the current
    // slide. With slide "b" current, no list gives {"b"}, while an empty list stays empty. The
    // result then depends on whether backgroundChange() finds anything to change.
    QStringList ids;
    if (slideIds) {
        ids = *slideIds;
    } else if (active.currentSlide && active.currentSlide->value()) {
        ids = {*active.currentSlide->value()};
    }
    const auto change = backgroundChange(active.document->current(), ids, fill);
    if (!change)
        return false;
    applyWithAnchors(active, *change);
    return true;
}

// For a template choice the themeId is not read. presentationFromTemplate() throws for an unknown
// template and nothing here catches it, so no event is added in that case.
void ThemeActions::createPresentation(const NewPresentationChoice& choice)
{
    const auto themes = m_themes ? m_themes() : nullptr;
    if (!themes || !m_workspace)
        return;
    const QString locale = textLocale();
    auto event = std::make_shared<core::WorkspaceNewRequested>();
    event->size = choice.size;
    // True only for a deck made from a template; one made from a plain theme leaves it false.
    event->unsavedFromStart = choice.templateId.has_value();
    if (choice.templateId)
        event->presentation = std::make_shared<const model::Presentation>(
            presentationFromTemplate(*themes, *choice.templateId, locale, choice.size, choice.variant));
    else
        event->presentation = std::make_shared<const model::Presentation>(
            themes->newPresentation(locale, choice.size, choice.themeId, choice.variant));
    m_workspace->add(event);
}

model::Future<bool> ThemeActions::newPresentation(model::SlideSize initialSize)
{
    QWidget* context = usableContext();
    const auto themes = m_themes ? m_themes() : nullptr;
    if (!context || !themes)
        return model::Future<bool>::ready(false);
    // The dialog answers later, when this object may be gone; the QPointer then reads null and the
    // answer is dropped.
    QPointer<ThemeActions> self(this);
    return showNewPresentationDialog(context, initialSize, themes)
        .then(this, [self](const std::optional<NewPresentationChoice>& choice) {
            if (!self || !choice)
                return false;
            self->createPresentation(*choice);
            return true;
        });
}

model::Future<bool> ThemeActions::chooseTheme()
{
    QWidget* context = usableContext();
    const auto themes = m_themes ? m_themes() : nullptr;
    const ActiveThemeContext active = activeOf(m_active);
    if (!context || !themes || !active.document)
        return model::Future<bool>::ready(false);
    const auto root = active.document->current().find<model::DocumentRoot>(model::Presentation::rootId());
    // Used when the deck has no root to ask: a 16:9 size, the same one newPresentation() takes by
    // default.
    const model::SlideSize size = root ? root->slideSize() : model::SlideSize{12192000, 6858000};
    QPointer<ThemeActions> self(this);
    return showThemePicker(context, currentTheme(), size, themes)
        .then(this, [self](const std::optional<core::LibraryThemeRef>& ref) {
            // Checked left to right, so a cancelled picker never reaches applyTheme(). Its result
            // is passed on: picking a theme that changes nothing gives false.
            return self && ref && self->applyTheme(*ref);
        });
}

model::Future<bool> ThemeActions::changeBackground()
{
    QWidget* context = usableContext();
    const ActiveThemeContext active = activeOf(m_active);
    // A current slide is required even though the answer may cover every slide, because the dialog
    // is opened on that slide.
    if (!context || !active.document || !active.currentSlide || !active.currentSlide->value())
        return model::Future<bool>::ready(false);
    QPointer<ThemeActions> self(this);
    return showBackgroundDialog(context, active.document->current(), *active.currentSlide->value())
        .then(this, [self](const std::optional<BackgroundChoice>& choice) {
            if (!self || !choice)
                return false;
            std::optional<QStringList> ids;
            if (choice->applyToAll) {
                // Read again rather than captured, so slides added or removed while the dialog was
                // open are taken into account.
                const ActiveThemeContext now = activeOf(self->m_active);
                if (!now.document)
                    return false;
                const auto root = now.document->current().find<model::DocumentRoot>(model::Presentation::rootId());
                // Without a root this is an empty list, not a missing one, so "apply to all" never
                // shrinks to the current slide.
                ids = root ? root->slideIds() : QStringList{};
            }
            return self->applyBackground(choice->fill, ids);
        });
}

} // namespace pellavo::desktop
