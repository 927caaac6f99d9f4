// The one text editor of a slide editor: which shape's text is edited in place,
// where its box stands, and what the toolbars show.
//
// SlideTextEditing opens and closes the SlideTextEditSession on a shape (one at a
// time), is the session's host (layout, resolved body, blank body, the fit after
// each edit, refusals, closing), lays the edited body out in the shape's text box
// and fits the box to its text inside the edit's undo step. It takes the
// controller's activations once an edit area is attached, and closes the session
// when the selection, the slide or the edited object's state changes. It holds no
// document data: geometry is cached by the presentation it came from.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_format.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/entity/link_action.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"
#include "render/build/placement.h"
#include "render/text/text_layout_context.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
struct FieldContext;
enum class FieldKind : uint8_t;
class Presentation;
class ShapeObject;
class TableObject;
struct ResolvedBody;
} // namespace pellavo::model

namespace pellavo::render {
class BodyLayout;
class SlideTextLayouter;
struct TableGeometry;
} // namespace pellavo::render

namespace pellavo::engine {

class EditorController;
struct EditorActivation;

// The text a field shows (the application's provider; FieldContext::plain without one).
using FieldTextProvider = std::function<QString(model::FieldKind kind, const model::FieldContext& context)>;
// The field texts of the shown slide.
using FieldLookup = std::function<QString(model::FieldKind kind)>;

// The laid-out text box being edited; one per box and document revision.
struct TextBoxGeometry {
    model::Ref<model::ResolvedBody> body;
    std::shared_ptr<const render::BodyLayout> layout;
    model::Box box;              // the text rectangle inside the object, points
    model::Affine transform;     // text-box points to slide points
    std::optional<model::Affine> vertical; // the vertical-text rotation inside the box
    render::TextLayoutContext context;
    bool unscaled = true;
    bool mirrored = false;
};

// What the coordinator needs of the attached edit area.
class TextEditAreaLink {
public:
    virtual ~TextEditAreaLink() = default;
    virtual void focusText() = 0;
    virtual void focusCanvas() = 0;
    // The area's top-left corner in global coordinates.
    [[nodiscard]] virtual QPointF globalOrigin() const = 0;
    [[nodiscard]] virtual render::SlideTextLayouter* layouter() = 0;
    [[nodiscard]] virtual const FieldTextProvider& fieldText() = 0;
    // The session's layout size (points) and its layout-to-view transform.
    virtual void geometryChanged() {}
};

// A table on the shown slide laid out as shown: cell boxes and layouts in the
// table's local points, rows grown to their text.
struct LaidOutTable {
    std::shared_ptr<const render::TableGeometry> geometry;
    render::Placement placement;
    model::Ref<model::TableObject> table;
};

struct TextLinkRequest {
    QString objectId;
    int start = 0;
    int end = 0;
    QString text;
    std::optional<model::LinkAction> link;
    // Sets the chosen link on the text (none removes it), as SetLink would.
    std::function<void(const std::optional<model::LinkAction>& link)> apply;
};

class SlideTextEditing final : public TextSessionHost {
public:
    // The controller's coordinator, made on first use.
    [[nodiscard]] static SlideTextEditing& of(EditorController& controller);

    explicit SlideTextEditing(EditorController& controller);
    ~SlideTextEditing() override;
    SlideTextEditing(const SlideTextEditing&) = delete;
    SlideTextEditing& operator=(const SlideTextEditing&) = delete;

    [[nodiscard]] EditorController& controller() const { return m_controller; }
    [[nodiscard]] Notifier<std::shared_ptr<SlideTextEditSession>>& session() { return m_session; }
    [[nodiscard]] Notifier<TextFormat>& format() { return m_format; }
    std::function<void(const TextLinkRequest& request)> onLinkRequest;
    std::function<void(const model::LinkAction& link)> onOpenLink;
    // The clock of the sessions' bursts (the system clock when null).
    EditorClock* clock = nullptr;
    // When set, a session's platform input opens through it as the area focuses.
    TextInputPort* inputPort = nullptr;

    // Sessions open only while an area is attached; attaching takes the controller's
    // activations.
    void attachArea(TextEditAreaLink& area);
    void detachArea(TextEditAreaLink& area);
    [[nodiscard]] TextEditAreaLink* area() const { return m_area; }

    // Opens a session on a visible, unlocked shape. With at (slide EMU) a press
    // there selects the word under it (places the caret in an empty body); else
    // selectAll selects the whole text. The shape already edited is only focused.
    bool editObject(const QString& objectId, std::optional<model::Vec2> at = std::nullopt, bool selectAll = false);
    // Opens a session on the cell of a visible, unlocked table that owns (row,
    // column); at places the caret there. The cell already edited is only focused
    // (and selected whole with selectAll).
    bool editCell(const QString& tableId, int row, int column, std::optional<model::Vec2> at = std::nullopt,
                  bool selectAll = false);
    void close(bool toCanvas = false);

    [[nodiscard]] std::optional<QString> targetId() const;
    [[nodiscard]] std::optional<TableCellTextTarget> cellTarget() const;
    // The selected shapes carrying text, leaves of groups, in selection order; with
    // blank, those whose body holds no text instead.
    [[nodiscard]] std::vector<std::pair<model::Ref<model::ShapeObject>, model::Ref<model::ResolvedBody>>>
    textTargets(bool blank = false);
    // The blank placeholders among them while a master or layout is shown: with no
    // prompt of their own (as the other office program writes them), they take the
    // character formats their slides' text will inherit.
    [[nodiscard]] std::vector<std::pair<model::Ref<model::ShapeObject>, model::Ref<model::ResolvedBody>>>
    blankPlaceholderTargets();
    [[nodiscard]] std::shared_ptr<const TextBoxGeometry> boxGeometry();
    // The geometry of any shape on the shown slide (not cached).
    [[nodiscard]] std::shared_ptr<const TextBoxGeometry> objectGeometry(const QString& objectId);
    [[nodiscard]] model::Affine viewTransform() const;
    [[nodiscard]] std::optional<model::Affine> textTransform();
    [[nodiscard]] render::TextLayoutContext layoutContext(const model::ResolvedBody& body);
    void pushGeometry();
    // The table's grid as the slide shows it; none without an area or a layout.
    [[nodiscard]] std::optional<LaidOutTable> tableLayout(const QString& tableId);
    // Recomputes what the toolbars show (the open session's format, the selected
    // cells' or the selected shapes').
    void refreshFormat() { refreshCurrent(); }

    // --- Format commands ---------------------------------------------------------------
    // Applies a command to the open session's selection, else to the whole text of
    // the selected shapes (after a running drag, to the selection then).
    void runFormat(const TextFormatCommand& command);
    // Whether the command can apply now; menus and toolbars enable by it.
    [[nodiscard]] bool isActive(const TextFormatCommand& command);
    // The command on the whole text of each selected shape as one undo step.
    void formatObjects(const TextFormatCommand& command);
    // Hands the application's link dialog the text to link and its current link.
    void requestLink();

    // Fits a shape to its text after an edit under the edit's token: a shrinking
    // body gets a new stored scale, a growing one a larger frame.
    void fitText(const QString& objectId, const model::GestureToken& token);
    // Grows the rows of the table to their laid-out text under the edit's token and
    // name (the table's frame with them); rows never shrink.
    void fitRows(const QString& tableId, const model::GestureToken& token,
                 model::EditName name = model::EditName::typing);

    // --- Session host --------------------------------------------------------------------
    std::shared_ptr<const render::BodyLayout> layoutFor(const SlideTextEditSession& session) override;
    model::Ref<model::ResolvedBody> resolvedBodyFor(const SlideTextEditSession& session) override;
    model::Ref<model::TextBody> blankBodyFor(const SlideTextEditSession& session) override;
    std::optional<model::ViewAnchor> anchorFor(const SlideTextEditSession& session) override;
    void fitAfterEdit(SlideTextEditSession& session, const model::GestureToken& token) override;
    void reportRefusal(const std::exception& error) override;
    void requestLinkFor(SlideTextEditSession& session) override;
    void closeFrom(SlideTextEditSession& session, bool toCanvas) override;
    bool tabInCell(SlideTextEditSession& session, int step) override;
    EditorClipboardPort* clipboardFor(const SlideTextEditSession& session) override;

private:
    bool onActivation(const EditorActivation& activation);
    bool openSession(const QString& objectId, TextEditTarget target, std::optional<model::Vec2> at, bool selectAll,
                     bool pressWord);
    [[nodiscard]] std::shared_ptr<const TextBoxGeometry> cellGeometry(const TableCellTextTarget& target);
    // The provider's texts for the shown slide (none off a slide); slideNumber gets
    // the slide's own number.
    [[nodiscard]] FieldLookup fieldLookup(int* slideNumber = nullptr);
    void onDocument();
    void onSelection();
    void refreshCurrent();
    void dropEmptyBox(const QString& objectId);
    [[nodiscard]] bool isCurrent(const SlideTextEditSession& session) const;
    void grow(const QString& objectId, const TextBoxGeometry& geometry, const model::GestureToken& token);
    void shrink(const QString& objectId, const TextBoxGeometry& geometry, const model::GestureToken& token);

    EditorController& m_controller;
    Notifier<std::shared_ptr<SlideTextEditSession>> m_session;
    std::shared_ptr<SlideTextEditSession> m_retired;
    Notifier<TextFormat> m_format;
    TextEditAreaLink* m_area = nullptr;
    int64_t m_openedAt = -1;
    int64_t m_geometryRevision = -1; // the document revision the geometry was made at
    render::SlideTextLayouter* m_geometryLayouter = nullptr;
    std::shared_ptr<const TextBoxGeometry> m_geometry;
    std::optional<LaidOutTable> m_table; // the last table laid out, by revision and layouter
    int64_t m_tableRevision = -1;
    render::SlideTextLayouter* m_tableLayouter = nullptr;
    NotifierListenerId m_formatListener = 0;
    std::vector<std::pair<ChangeListeners*, NotifierListenerId>> m_listeners;
};

} // namespace pellavo::engine
