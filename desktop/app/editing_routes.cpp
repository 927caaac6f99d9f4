#include "desktop/app/editing_routes.h"

#include "core/format/object_formatter.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "core/app/workspace_tab_parts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_tool.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_intents.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/geometry/object_frame.h"
#include "ox_kit/theme/ox_theme.h"

#include <QApplication>

namespace pellavo::desktop {

namespace {

using C = AppCommand;
using engine::EditorCommand;

std::optional<EditorCommand> objectCommandOf(AppCommand command)
{
    switch (command) {
    case C::cut: return EditorCommand::cut;
    case C::copy: return EditorCommand::copy;
    case C::duplicate: return EditorCommand::duplicate;
    case C::selectAll: return EditorCommand::selectAll;
    case C::delete_: return EditorCommand::delete_;
    case C::group: return EditorCommand::group;
    case C::ungroup: return EditorCommand::ungroup;
    case C::lock: return EditorCommand::lock;
    case C::unlock: return EditorCommand::unlock;
    default: return std::nullopt;
    }
}

// Applies a text command where the text target takes it.
bool applyText(ObjectActions& actions, const engine::TextFormatCommand& command)
{
    engine::SlideTextEditing& text = engine::SlideTextEditing::of(actions.controller());
    if (!text.isActive(command))
        return false;
    text.runFormat(command);
    return true;
}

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
        if (maySlidesBeDeleted(tab))
            slides.deleteSlides();
        else
            tab.menus().keepOneNotice();
        return true;
    default: return false;
    }
}

bool focusInside(const core::TabFocusNode& node)
{
    QWidget* widget = node.widget();
    QWidget* focused = QApplication::focusWidget();
    return widget && focused && (focused == widget || widget->isAncestorOf(focused));
}

} // namespace

bool maySlidesBeDeleted(const TabEditor& tab)
{
    const QStringList targets = tab.slides().targetSlideIds();
    return !targets.isEmpty() && targets.size() < tab.slides().slideIds().size();
}

bool routeEditing(WorkspaceView& view, AppCommand command, ox::OxTargetPlatform platform)
{
    TabEditor* tab = view.activeEditor();
    if (!tab)
        return false;
    engine::SlideTextEditing& text = engine::SlideTextEditing::of(tab->controller());
    if (const auto session = text.session().value()) {
        if (textSessionTakes(*session, command, platform))
            return true;
        if (command == C::undo || command == C::redo || command == C::cut || command == C::copy
            || command == C::paste || command == C::selectAll || command == C::delete_)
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
    QWidget* context = tab->area() ? static_cast<QWidget*>(tab->area()) : view.window();
    return routeEditorCommand(*actions, command, context);
}

bool routeEditorCommand(ObjectActions& actions, AppCommand command, QWidget* context)
{
    if (const auto object = objectCommandOf(command))
        return actions.run(*object);
    switch (command) {
    case C::undo: (void)actions.controller().undo(); return true;
    case C::redo: (void)actions.controller().redo(); return true;
    case C::paste: actions.paste(); return true;
    case C::copyFormatting: return actions.copyFormat();
    case C::pasteFormatting: return actions.pasteFormat();
    case C::insertTextBox: return insertDefaultObject(actions, {.kind = engine::EditorToolKind::textBox});
    case C::insertImage: actions.insertImages(); return true;
    case C::resetFormatting: {
        const bool formatted = actions.formatter().resetAppearance();
        if (!applyText(actions, engine::ResetRuns{}))
            return formatted;
        return true;
    }
    case C::altText: return actions.editAltText(context);
    case C::bold: return applyText(actions, engine::ToggleRun{engine::RunToggle::bold});
    case C::italic: return applyText(actions, engine::ToggleRun{engine::RunToggle::italic});
    case C::underline: return applyText(actions, engine::ToggleRun{engine::RunToggle::underline});
    case C::textAlignLeft:
    case C::textAlignCenter:
    case C::textAlignRight:
    case C::textJustify: {
        model::ParagraphProps props;
        props.alignment = command == C::textAlignLeft ? model::ParagraphAlign::left
            : command == C::textAlignCenter           ? model::ParagraphAlign::center
            : command == C::textAlignRight            ? model::ParagraphAlign::right
                                                      : model::ParagraphAlign::justify;
        return applyText(actions, engine::FormatParagraphs{props});
    }
    case C::toggleRightPanel: {
        auto& visible = actions.services().rightPanelVisible;
        visible.set(!visible.value());
        return true;
    }
    default: return false;
    }
}

bool insertDefaultObject(ObjectActions& actions, const engine::EditorToolSpec& tool)
{
    engine::EditorController& editor = actions.controller();
    const auto [width, height] = editor.defaultSize(tool);
    const model::Vec2 centre = editor.insertionPoint();
    model::ObjectFrame frame;
    if (tool.kind == engine::EditorToolKind::line || tool.kind == engine::EditorToolKind::connector) {
        frame = model::ObjectFrame::between({centre.x - double(width) / 2, centre.y},
                                            {centre.x + double(width) / 2, centre.y});
    } else {
        frame = model::ObjectFrame{centre.x - double(width) / 2, centre.y - double(height) / 2, double(width),
                                   double(height)};
    }
    const std::optional<QString> id = editor.createFromTool(tool, frame);
    if (!id)
        return false;
    editor.selectIds({*id});
    return true;
}

} // namespace pellavo::desktop
