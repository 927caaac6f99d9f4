/*
 * Sends an editing command of the active tab to the area that should handle it. `routeEditing`
 * tries the speaker notes when they hold the focus, then an open text session, then the slide
 * panel or sorter, and last the object actions. Each helper answers whether it took the command,
 * and a false answer lets the routing go on, except where a text area holds back its own commands.
 */
#include "desktop/app/editing_routes.h"

#include "core/format/object_formatter.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "core/app/workspace_tab_parts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_tool.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_body_editor.h"
#include "engine/text_edit/text_intents.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/geometry/object_frame.h"
#include "ox_kit/theme/ox_theme.h"

#include <QApplication>

namespace pellavo::desktop {

namespace {

using C = AppCommand;

// Undo and redo pass on the session's own answer, so they may count as not taken; cut, copy, paste
// and select all count as taken whatever the session did with them.
bool textSessionTakes(engine::SlideTextEditSession& session, AppCommand command, ox::OxTargetPlatform platform)
{
    switch (command) {
    case C::undo: return session.undo();
    case C::redo: return session.redo();
    case C::cut: (void)session.cut(); return true;
    case C::copy: (void)session.copy(); return true;
    case C::paste: session.paste(); return true;
    case C::selectAll: session.selectAll(); return true;
    // As the Backspace key on Apple platforms, as the Delete key elsewhere.
    case C::delete_:
        return session.handleIntent({.kind = engine::TextIntentKind::deleteCharacter,
                                     .forward = !ox::isApplePlatform(platform)});
    default: return false;
    }
}

// Undo and redo are not taken here, so with the focus in the panel they go on to the object
// actions.
bool slidePanelTakes(TabEditor& tab, AppCommand command)
{
    SlidePanelController& slides = tab.slides();
    switch (command) {
    case C::cut: slides.cut(); return true;
    case C::copy: slides.copy(); return true;
    case C::paste: slides.paste(); return true;
    case C::duplicate: slides.duplicate(); return true;
    case C::selectAll: slides.selectAll(); return true;
    case C::delete_:
        // A refused deletion still counts as taken; otherwise the command would go on to the
        // object actions.
        if (maySlidesBeDeleted(tab))
            slides.deleteSlides();
        else
            tab.menus().keepOneNotice();
        return true;
    default: return false;
    }
}

// The focus may sit on the widget itself or on any descendant; a null widget or no focused widget
// gives false.
bool focusInside(const QWidget* widget)
{
    QWidget* focused = QApplication::focusWidget();
    return widget && focused && (focused == widget || widget->isAncestorOf(focused));
}

bool focusInside(const core::TabFocusNode& node)
{
    return focusInside(node.widget());
}

// These are the seven commands `textSessionTakes` knows; the two lists must stay in step, or a
// command the text declined could reach the slide's objects.
bool isTextCommand(AppCommand command)
{
    return command == C::undo || command == C::redo || command == C::cut || command == C::copy ||
           command == C::paste || command == C::selectAll || command == C::delete_;
}

} // namespace

bool maySlidesBeDeleted(const TabEditor& tab)
{
    // With 3 slides, 2 targets may be deleted and 3 may not, so one slide remains.
    const QStringList targets = tab.slides().targetSlideIds();
    return !targets.isEmpty() && targets.size() < tab.slides().slideIds().size();
}

bool routeEditing(WorkspaceView& view, AppCommand command, ox::OxTargetPlatform platform)
{
    TabEditor* tab = view.activeEditor();
    if (!tab)
        return false;
    engine::SlideTextEditing& text = engine::SlideTextEditing::of(tab->controller());
    // The keyboard in the speaker notes: their words, never the slide's objects.
    if (const NotesArea* notes = tab->notes(); notes && focusInside(notes->editor())) {
        if (textSessionTakes(notes->editor()->session(), command, platform))
            return true;
        // An undo the notes had nothing for stops here instead of undoing something on the slide.
        // Commands that are not text commands, such as duplicate, go on.
        if (isTextCommand(command))
            return false;
    }
    // An open session is asked wherever the focus is, so it comes before the panel even when the
    // panel has the focus.
    if (const auto session = text.session().value()) {
        if (textSessionTakes(*session, command, platform))
            return true;
        if (isTextCommand(command))
            return false;
    }
    const core::WorkspaceTabParts& parts = tab->parts();
    if (focusInside(*parts.slidePanelFocus) || focusInside(*parts.sorterFocus)) {
        if (slidePanelTakes(*tab, command))
            return true;
    }
    ObjectActions* actions = tab->objectActions();
    if (!actions)
        return false;
    // Without an editing area, the window serves as the context widget.
    QWidget* context = tab->area() ? static_cast<QWidget*>(tab->area()) : view.window();
    return actions->handle(command, context);
}

} // namespace pellavo::desktop
