// The row of controls above a tab's slide editor: history and insert commands,
// then the arrange and format groups that fit the selection, then text controls.
// It rebuilds, once per turn of the event loop and after the paints that turn
// asked for, whenever the selection, its format, the history, the tool, the text
// format or the format painter's sample changes, unless what the row would show is
// what it shows (an undo that moves an object back changes no control). Controls
// carry their element keys as object names.
#pragma once

#include "desktop/features/context_toolbar/context_toolbar_model.h"
#include "model/base/future.h"
#include "ux_kit/toolbar/ux_toolbar.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace pellavo::engine {
struct TextFormat;
}

namespace pellavo::desktop {

class ObjectActions;

class ContextToolbar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ObjectActions* actions = nullptr;
        std::vector<ux::UxToolbarEntry> leading{};
        std::vector<ux::UxToolbarEntry> trailing{};
        std::vector<ux::UxToolbarEntry> idle{};
    };

    explicit ContextToolbar(Props props, QWidget* parent = nullptr);
    ~ContextToolbar() override;

    [[nodiscard]] ux::UxToolbar* toolbar() const { return m_toolbar; }
    [[nodiscard]] const std::vector<ToolbarControl>& controls() const { return m_controls; }
    [[nodiscard]] ContextToolbarMemory& memory() { return m_memory; }
    // Rebuilds now instead of on the next turn, whatever changed.
    void rebuild();
    // How many times the row's controls were made anew.
    [[nodiscard]] int rebuilds() const { return m_rebuilds; }
    // The font picker's choice applied to the text of the actions' selection: false,
    // with an error toast, when the family cannot be drawn; otherwise the runs take it
    // when the selection's text can be formatted. Completes on the context's thread.
    static model::Future<bool> applyFontFamily(QWidget* context, ObjectActions& actions, const QString& family);

private:
    struct Shown;

    void scheduleRebuild();
    // Rebuilds when the row would show something else than it shows.
    void rebuildIfChanged();
    void rebuildFrom(Shown now);
    [[nodiscard]] Shown shown();
    [[nodiscard]] std::vector<ux::UxToolbarEntry> entriesFor(ToolbarControl control);
    // Fill, outline, line width, dash, arrowheads, connector, shadow, opacity, corners.
    [[nodiscard]] std::vector<ux::UxToolbarEntry> lineEntries(ToolbarControl control,
                                                              const core::ObjectFormatState& state);
    // Change shape, the format painter and the picture's crop, replace and reset.
    [[nodiscard]] std::vector<ux::UxToolbarEntry> pictureEntries(ToolbarControl control,
                                                                 const core::ObjectFormatState& state,
                                                                 engine::EditorToolKind tool);
    [[nodiscard]] std::vector<ux::UxToolbarEntry> tableGroup();
    [[nodiscard]] std::vector<ux::UxToolbarEntry> textGroup();
    // Font and size; bold, italic, underline, strike and text colour; alignment, lists,
    // list level and line spacing.
    void addFontEntries(std::vector<ux::UxToolbarEntry>& out, const engine::TextFormat& format);
    void addRunEntries(std::vector<ux::UxToolbarEntry>& out, const engine::TextFormat& format);
    void addParagraphEntries(std::vector<ux::UxToolbarEntry>& out, const engine::TextFormat& format);
    // Cell fill, borders, border colour and width, cell alignment and table style.
    [[nodiscard]] std::vector<ux::UxToolbarEntry> tableFormatting();
    void openShapeGallery(QWidget* anchor, bool change);

    Props m_props;
    ux::UxToolbar* m_toolbar;
    ContextToolbarMemory m_memory;
    std::vector<ToolbarControl> m_controls;
    bool m_pending = false;
    int m_rebuilds = 0;
    std::unique_ptr<Shown> m_shown; // what the row was last built from
    std::vector<std::function<void()>> m_unlisten;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pellavo::desktop
