/*
 * Turns the editor's current state into one row of toolbar controls and sends what the user does
 * there back as editor commands. Listeners on the selection, history, tool, text, table and format
 * sample lead to scheduleRebuild(), which waits for the paint, takes a snapshot of what the
 * controls depend on and compares it with the last one. If they differ, rebuildFrom() asks
 * entriesFor() for builders, control by control, and hands the whole list to the UxToolbar.
 * Greyed, lit and shown values are mostly fixed when the row is made, so what they depend on has
 * to be in the snapshot. The colours and shape last chosen live in m_memory and survive each
 * rebuild.
 */
#include "desktop/features/context_toolbar/context_toolbar.h"

#include "core/shortcuts/shortcut_table.h"
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/media/media_commands.h"
#include "desktop/features/tables/table_insert_picker.h"
#include "desktop/features/tables/table_tools.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/features/shapes_images/shape_gallery_panel.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "engine/editor/editor_controller.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"
#include "render/frames/after_paints.h"
#include "model/style/fill.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <array>
#include <tuple>

namespace pellavo::desktop {

using Icon = ox::OxIcons;
using engine::EditorCommand;
using ux::UxToolbarEntry;
namespace values = ToolbarValues;

namespace {

// Gives the buttons the key combination that belongs to an action, looked up for the Linux desktop
// whatever platform the program runs on. It only supplies what the button is given as its
// shortcut; the action that a press runs is passed separately.
std::optional<ux::UxActivator> shortcutOf(core::ShortcutAction action)
{
    return core::ShortcutTable::forAction(action).activatorFor(ox::OxTargetPlatform::linuxDesktop);
}

// Wraps a callable as a deferred builder. The widget does not exist until build is called, by
// which time the function that made the entry has returned, so a callable passed here must copy
// its locals, and what it holds by pointer or reference must still be alive then.
template <class Make>
UxToolbarEntry entry(Make make)
{
    return UxToolbarEntry{.build = std::function<QWidget*()>(std::move(make))};
}

// Sets the identity of a control and hands the same widget back, so a builder can create, name and
// return it in one expression. With an empty label the accessible name stays as the widget has it.
QWidget* named(QWidget* widget, const QString& key, const QString& label)
{
    widget->setObjectName(key);
    if (!label.isEmpty())
        widget->setAccessibleName(label);
    return widget;
}

// A null colour becomes an empty optional, which the colour buttons take as having no colour to
// show. Callers rely on that for mixed selections and for casts that failed, and so need no null
// test of their own.
std::optional<ox::OxColor> oxOf(const model::Ref<model::FixedColor>& colour)
{
    if (!colour)
        return std::nullopt;
    return ox::OxColor::fromArgb(displayColorOf(*colour).rgba());
}

// Reads the theme's swatches at the moment of the call. The colour buttons call it inside their
// builders, so a rebuilt row picks up a changed theme; Shown::swatches is what makes such a change
// cause the rebuild.
std::vector<ox::OxColor> oxSwatches(engine::EditorController& controller)
{
    std::vector<ox::OxColor> out;
    for (const QColor& c : swatchColors(themeSwatchesOf(controller)))
        out.push_back(ox::OxColor::fromArgb(c.rgba()));
    return out;
}

// The number is written by formatDecimal for the given widget, then a space and the translated
// unit. The result is meant for display and is not parsed back: the lists carry the plain number
// in the item's QVariant.
QString pointsText(const QWidget* context, double points)
{
    return formatDecimal(context, points) + QStringLiteral(" ") + appTextsOf(context)->pointsUnit();
}

// A button of the row; no action greys it out.
UxToolbarEntry toolbarButton(QString key, Icon icon, QString tip, std::function<void()> onPressed, bool selected = false,
                             std::optional<ux::UxActivator> shortcut = std::nullopt)
{
    // Copies of the key, icon, tip and action go into the builder, since the parameters are gone
    // when it runs. The tip doubles as the accessible name.
    return entry([=] {
        return named(new ux::UxToolbarButton({.icon = icon,
                                              .tooltip = tip,
                                              .shortcut = shortcut,
                                              .selected = selected,
                                              .onPressed = onPressed}),
                     key, tip);
    });
}

// The command's action, or none where it cannot run now.
std::function<void()> commandAction(ObjectActions* actions, EditorCommand c)
{
    // The test is made once, when the row is made, and the button stays enabled or greyed until
    // the next rebuild. That is why a command used here also has to stand in kRowCommands, whose
    // results the snapshot compares.
    if (!actions->canRun(c))
        return {};
    return [actions, c] { actions->run(c); };
}

// A menu button of editor commands, those that cannot run now greyed out.
UxToolbarEntry commandMenu(ObjectActions* actions, QString key, QString tip,
                           std::vector<std::pair<EditorCommand, std::pair<QString, Icon>>> list)
{
    // The command travels as an int in the item's QVariant and is cast back when chosen, so no
    // table from item to command is needed. As in commandAction(), canRun() is asked while the row
    // is made and not when the menu opens.
    std::vector<ux::UxToolbarMenuButton::Item> items;
    for (const auto& [c, label] : list)
        items.push_back({QVariant(int(c)), label.first, label.second, actions->canRun(c)});
    // The first item serves as the menu button's value, so the list must not be empty: front() on
    // an empty vector is undefined. For the align menu, for example, the value is alignLeft
    // because that pair comes first.
    return entry([=] {
        return named(new ux::UxToolbarMenuButton({.items = items,
                                                  .value = items.front().value,
                                                  .onSelected =
                                                      [actions](const QVariant& v) {
                                                          actions->run(EditorCommand(v.toInt()));
                                                      },
                                                  .tooltip = tip}),
                     key, tip);
    });
}

// A list box of the row; `shown` names a value that is not among the items.
UxToolbarEntry toolbarDropdown(QString key, QString tip, std::vector<ux::UxDropdownItem> items,
                               std::optional<QVariant> value, QString shown, double width,
                               std::function<void(const QVariant&)> onChanged)
{
    // An empty value together with a non-empty `shown` covers a selection whose value the list
    // does not offer; both empty leaves the box without a value. The width is scaled inside the
    // builder, when the widget is made.
    return entry([=] {
        return named(new ux::UxToolbarDropdown({.value = value,
                                                .items = items,
                                                .onChanged = onChanged,
                                                .tooltip = tip,
                                                .fallbackLabel = shown,
                                                .width = scaledWidth(width)}),
                     key, tip);
    });
}

// The size box: an editable list whose typed text is read as the size rules say.
class FontSizeValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Never answers Invalid, which would make the line edit refuse the keystroke and block
    // half-typed sizes. Intermediate lets the user go on typing, while QLineEdit holds back
    // returnPressed until the text is Acceptable, so Enter does not submit text that
    // parseFontSize() cannot read.
    State validate(QString& input, int&) const override
    {
        if (input.trimmed().isEmpty())
            return Intermediate;
        return values::parseFontSize(input) ? Acceptable : Intermediate;
    }
};

// The family a theme font stands for on the shown page: what the text is drawn
// in, so the font box names it instead of staying empty.
std::optional<QString> themeFontFamily(engine::EditorController& controller, model::ThemeFontSlot slot)
{
    // Goes from the shown slide to its master and from there to the theme. A missing link on the
    // way, such as no slide, an id the deck does not know, no theme or an empty latin name, gives
    // no family, and the font box then has no value.
    const std::optional<QString> page = controller.slideId().value();
    if (!page)
        return std::nullopt;
    const model::Presentation& deck = controller.document().current();
    const model::EntityRef entity = deck[*page];
    // The lookups may throw when an id in the deck leads nowhere. The toolbar is made from
    // listeners and paint callbacks, so a damaged deck must end as an unnamed font here and not as
    // an exception that leaves the rebuild half done.
    try {
        const auto master = entity ? deck.masterFor(*entity) : nullptr;
        const auto theme = master ? deck.themeOf(*master) : nullptr;
        if (!theme)
            return std::nullopt;
        const auto& font = slot == model::ThemeFontSlot::heading ? theme->headingFont() : theme->bodyFont();
        if (!font || font->latin.isEmpty())
            return std::nullopt;
        return font->latin;
    } catch (const std::exception&) {
        return std::nullopt; // a dangling layout or theme id names no font
    }
}

// Every editor command a control of the row offers or greys out.
constexpr std::array kRowCommands{
    EditorCommand::alignLeft,     EditorCommand::alignCenter,  EditorCommand::alignRight,
    EditorCommand::alignTop,      EditorCommand::alignMiddle,  EditorCommand::alignBottom,
    EditorCommand::distributeHorizontally, EditorCommand::distributeVertically,
    EditorCommand::group,         EditorCommand::ungroup,      EditorCommand::bringToFront,
    EditorCommand::bringForward,  EditorCommand::sendBackward, EditorCommand::sendToBack};

} // namespace

// What the row's controls are made from. Only the presence of an undo and a redo
// shows (the buttons carry no label), and no control shows where the selection is.
struct ContextToolbar::Shown {
    // The controls in row order. A difference here alone, such as a table being selected, is
    // enough to make the row again.
    std::vector<ToolbarControl> controls;
    // The format of the selection, without its frame: shown() clears that field, so moving or
    // resizing an object does not make two snapshots differ.
    core::ObjectFormatState state;
    engine::SelectionSummary summary;
    engine::EditorToolSpec tool;
    bool hasSlide = false;
    bool canUndo = false;
    bool canRedo = false;
    // One flag for each entry of kRowCommands, in that order, so two snapshots can be compared
    // position by position.
    std::vector<bool> runnable;
    bool canPasteFormat = false;
    // Held by shared pointer and therefore compared by identity: a newly copied sample counts as a
    // change even if its contents equal the old one.
    std::shared_ptr<const core::FormatSample> sample;
    // Also compared by identity, so going from one text session straight to another rebuilds the
    // row even when the text format is the same.
    std::shared_ptr<engine::SlideTextEditSession> textSession;
    engine::TextFormat textFormat;
    // Whether run formatting can be applied at all. The font, size and colour controls depend on
    // it, and it can change while textFormat stays equal.
    bool textFormattable = false;
    engine::TableEditState table;
    int64_t tableRevision = 0; // the table group shows the table's style and borders
    std::vector<QColor> swatches;
    // The families behind the two theme fonts. Text that uses a theme font keeps the same
    // textFormat when the theme's font changes, so without these the font box would go on naming
    // the old family.
    std::optional<QString> headingFont;
    std::optional<QString> bodyFont;
    // Copies of the toolbar's memory. The text colour button takes its remembered colour while it
    // is being built, so a new lastTextColor reaches it through a rebuild.
    model::Ref<model::ColorValue> lastFill;
    model::Ref<model::ColorValue> lastStroke;
    model::Ref<model::ColorValue> lastTextColor;
    QString lastShape;

    // Defaulted, so a new field takes part in the comparison without further work. The reverse
    // needs care: a control that starts to show something not held in this struct keeps its old
    // look until some other field changes.
    bool operator==(const Shown&) const = default;
};

// props.actions must not be null, since it is dereferenced here and kept for the toolbar's whole
// life. The inner UxToolbar starts empty; the row comes from the rebuild() at the end, once the
// listeners are in place.
ContextToolbar::ContextToolbar(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("context-toolbar"));
    const auto t = appTextsOf(parent);
    setAccessibleName(t->toolbarLabel());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new ux::UxToolbar({}, t->toolbarMoreTools(), QMargins(6, 4, 6, 4), this);
    layout->addWidget(m_toolbar);
    ObjectActions& actions = *m_props.actions;
    engine::EditorController& controller = actions.controller();
    auto& text = engine::SlideTextEditing::of(controller);
    // Adds a listener and at once stores the closure that removes it, so the two cannot drift
    // apart when a source is added. Both closures refer to the source by reference: the editor
    // objects behind them must outlive this toolbar.
    const auto listen = [this](engine::ChangeListeners& source) {
        const auto id = source.addListener([this] { scheduleRebuild(); });
        m_unlisten.push_back([&source, id] { source.removeListener(id); });
    };
    // One edit may notify several of these sources. They all end in scheduleRebuild(), which
    // merges them, so adding a source costs at most one more comparison and not a second rebuild.
    listen(actions.state());
    listen(controller.history());
    listen(controller.toolSpec());
    listen(controller.summary());
    listen(text.format());
    listen(actions.services().formatSample);
    listen(engine::SlideTableEditing::of(controller).state());
    // The table group shows the table's style and the tab's remembered border, which
    // a table edit changes without changing the format state or the undo label.
    const auto revision = controller.revision().addListener([this] {
        // m_controls is the row as last built. Without a table group in it, a new revision
        // schedules nothing, so ordinary edits do not pay for a snapshot; the arrival of the table
        // group itself is noticed through the other listeners.
        if (std::find(m_controls.begin(), m_controls.end(), ToolbarControl::tableGroup) != m_controls.end())
            scheduleRebuild();
    });
    m_unlisten.push_back([&controller, revision] { controller.revision().removeListener(revision); });
    // A change of language goes to rebuild() and not to rebuildIfChanged(): Shown holds no
    // translated texts, so the comparison would find the two snapshots equal and keep the old
    // labels.
    followLanguage(this, [this] { rebuild(); });
    rebuild();
}

// The listeners capture a bare `this`, so they have to be removed here; the sources live on and
// would otherwise call into a destroyed toolbar.
ContextToolbar::~ContextToolbar()
{
    *m_alive = false;
    for (const auto& unlisten : m_unlisten)
        unlisten();
}

// Merges a burst of notifications into one comparison after the paint. If an edit changes the
// summary, the format state and the history, the first call sets m_pending and queues the
// callback, the other two return at once, and the row is compared a single time.
void ContextToolbar::scheduleRebuild()
{
    if (m_pending)
        return;
    m_pending = true;
    // After the paint that shows the change: the row is not what a key waits to see.
    render::runAfterPaints(this, [this] {
        // The flag is tested again because a direct rebuild(), as after a change of language, may
        // have run in between and cleared it. The snapshot is then already fresh and this callback
        // has nothing to do.
        if (m_pending)
            rebuildIfChanged();
    });
}

// Collects what the controls depend on without touching a widget, so it can be called just to
// compare. The values are read afresh from the engine and m_memory; nothing is taken over from the
// previous snapshot.
ContextToolbar::Shown ContextToolbar::shown()
{
    ObjectActions& actions = *m_props.actions;
    engine::EditorController& controller = actions.controller();
    auto& text = engine::SlideTextEditing::of(controller);
    Shown now;
    now.state = actions.state().value();
    now.summary = controller.summary().value();
    // Composed first, because the choice of controls gets the format state with its frame still
    // set and because the table part further down looks at the resulting list.
    now.controls = composeContextToolbar({.summary = now.summary,
                                          .state = &now.state,
                                          .tableSelected = actions.isTableSelected(),
                                          .hasIdle = !m_props.idle.empty()});
    // Must come after composeContextToolbar(), which was given a pointer to this state. From here
    // on the frame would only make snapshots differ during a drag, and no control shows it.
    now.state.frame.reset();
    now.tool = controller.toolSpec().value();
    now.hasSlide = controller.slideId().value().has_value();
    now.canUndo = controller.history().value().undo.has_value();
    now.canRedo = controller.history().value().redo.has_value();
    // A command that a control offers but that is missing from kRowCommands would not be noticed
    // here, and its button could stay greyed or enabled after canRun() has changed.
    for (EditorCommand command : kRowCommands)
        now.runnable.push_back(actions.canRun(command));
    now.canPasteFormat = actions.canPasteFormat();
    now.sample = actions.services().formatSample.value();
    now.textSession = text.session().value();
    now.textFormat = text.format().value();
    // FormatRuns with no properties set changes nothing; it serves as a question, whether the
    // selection's text could take run formatting at all. The same probe is used by the text
    // controls and by applyFontFamily().
    now.textFormattable = text.isActive(engine::FormatRuns{});
    now.table = engine::SlideTableEditing::of(controller).state().value();
    // Without a table group tableRevision stays 0, so two snapshots taken before and after an
    // unrelated edit can still be equal. With the group shown, every new revision makes them
    // differ and the table's controls are made again.
    if (std::find(now.controls.begin(), now.controls.end(), ToolbarControl::tableGroup) != now.controls.end())
        now.tableRevision = controller.revision().value();
    now.swatches = swatchColors(themeSwatchesOf(controller));
    now.headingFont = themeFontFamily(controller, model::ThemeFontSlot::heading);
    now.bodyFont = themeFontFamily(controller, model::ThemeFontSlot::body);
    now.lastFill = m_memory.lastFill;
    now.lastStroke = m_memory.lastStroke;
    now.lastTextColor = m_memory.lastTextColor;
    now.lastShape = m_memory.lastShape;
    return now;
}

// Used for the scheduled path. m_pending is cleared before the comparison, so the next
// notification can schedule again whether or not the row turns out to have changed.
void ContextToolbar::rebuildIfChanged()
{
    m_pending = false;
    Shown now = shown();
    // m_shown is null until the first build, and that case counts as changed. Leaving an equal row
    // alone keeps its widgets, including an open list or a half-typed font size, in place.
    if (m_shown && *m_shown == now)
        return;
    rebuildFrom(std::move(now));
}

// Builds without comparing, for the constructor and for changes that Shown does not record.
void ContextToolbar::rebuild()
{
    rebuildFrom(shown());
}

// The single place where the row is replaced. It clears m_pending too, so a callback that is still
// queued finds the work done and returns.
void ContextToolbar::rebuildFrom(Shown now)
{
    m_pending = false;
    m_shown = std::make_unique<Shown>(std::move(now));
    // Kept beside the snapshot for the revision listener, which has to know whether the row now on
    // screen has a table group.
    m_controls = m_shown->controls;
    std::vector<UxToolbarEntry> items;
    // A control can give no entry, one or many: the table group adds its menus, buttons and
    // formatting boxes in a run. The order of the controls and of the entries within each is the
    // order on screen.
    for (ToolbarControl control : m_controls)
        for (auto& item : entriesFor(control))
            items.push_back(std::move(item));
    m_toolbar->setItems(std::move(items));
    // Counts rows actually built; a comparison that finds nothing new leaves it alone.
    ++m_rebuilds;
}

// Serves both the insert button and the change-shape button. With `change` false the gallery marks
// the shape last drawn and offers its full set; with `change` true it marks the selection's own
// preset, if there is one, and is limited to the shapes that swappable() allows.
void ContextToolbar::openShapeGallery(QWidget* anchor, bool change)
{
    ObjectActions* actions = m_props.actions;
    const auto t = appTextsOf(this);
    const auto state = actions->state().value();
    const std::optional<QString> selected = change ? state.preset : std::optional<QString>(m_memory.lastShape);
    auto shapes = change ? std::optional(core::ShapeGallery::swappable()) : std::nullopt;
    // The gallery answers later, perhaps after the toolbar has been destroyed. The weak pointer
    // expires together with m_alive, and the callback checks it before it touches a member.
    const std::weak_ptr<bool> alive = m_alive;
    showShapeGallery(anchor, selected, change ? t->changeShape() : t->shape(), shapes)
        .whenDone(this, [this, alive, change, actions](const auto& done) {
            // Two levels can be empty: the future may hold no value, and the value itself may be
            // an empty choice. Both are folded into one empty optional, and nothing happens then.
            const auto picked = done.value() ? *done.value() : std::nullopt;
            if (!picked || alive.expired())
                return;
            // Swapping the shape of existing objects leaves m_memory.lastShape alone, so the
            // insert gallery goes on marking the shape last picked for drawing.
            if (change) {
                actions->formatter().changeShape(picked->preset);
                return;
            }
            m_memory.lastShape = picked->preset;
            // Choosing a shape to insert only sets the drawing tool; the document is not edited
            // here.
            actions->controller().setTool(values::toolFor(picked->preset));
        });
}

// Maps one control to its builders. The state, the tool and whether there is a slide are read here
// and copied into the lambdas, so the widgets describe the moment the row was made; the actions
// ask the engine again where a newer answer matters.
std::vector<UxToolbarEntry> ContextToolbar::entriesFor(ToolbarControl control)
{
    using C = ToolbarControl;
    ObjectActions* actions = m_props.actions;
    engine::EditorController& controller = actions->controller();
    const auto t = appTextsOf(this);
    const core::ObjectFormatState state = actions->state().value();
    const bool hasSlide = controller.slideId().value().has_value();
    const auto tool = controller.toolSpec().value().kind;
    QPointer<ContextToolbar> self = this;

    switch (control) {
    case C::undo:
        // An empty function greys the button. The history listener and Shown::canUndo see to it
        // that the row is made again when the first undo step appears or the last one is used up;
        // redo works the same way.
        return {toolbarButton(QStringLiteral("toolbar-undo"), Icon::undo, t->toolbarUndo(),
                       controller.history().value().undo ? std::function<void()>([actions] { actions->undo(); }) : nullptr,
                       false, shortcutOf(core::ShortcutAction::undo))};
    case C::redo:
        return {toolbarButton(QStringLiteral("toolbar-redo"), Icon::redo, t->toolbarRedo(),
                       controller.history().value().redo ? std::function<void()>([actions] { actions->redo(); }) : nullptr,
                       false, shortcutOf(core::ShortcutAction::redo))};
    // The caller's own entries are copied into each new row, so their build functions are used
    // again after every rebuild and must make a new widget each time instead of handing out one
    // they keep.
    case C::leading: return m_props.leading;
    case C::trailing: return m_props.trailing;
    case C::idle: return m_props.idle;
    case C::separator: return {ux::UxToolbar::separator()};
    case C::textBox:
        // Pressing only switches the tool. The button is lit as long as that tool is active, which
        // works because the tool is part of the snapshot and its change is listened to.
        return {toolbarButton(QStringLiteral("toolbar-text-box"), Icon::textFixedSize, t->textBox(),
                       hasSlide ? std::function<void()>([&controller] {
                           controller.setTool({.kind = engine::EditorToolKind::textBox});
                       })
                                : nullptr,
                       tool == engine::EditorToolKind::textBox)};
    case C::shape: {
        // The gallery button stands for three tools, so it stays lit while any of shape, line or
        // connector is active and not just for the plain shape tool.
        const bool drawing = tool == engine::EditorToolKind::shape || tool == engine::EditorToolKind::line
                             || tool == engine::EditorToolKind::connector;
        return {entry([=] {
            // The button has to exist before its action, because the action needs it as the anchor
            // of the gallery. It is therefore made without one and given complete properties a
            // second time, with icon, tooltip and lit state repeated. Without a slide the second
            // step is skipped and the button stays greyed.
            auto* b = new ux::UxToolbarButton({.icon = Icon::shapes, .tooltip = t->shape(), .selected = drawing});
            QPointer<QWidget> anchor = b;
            if (hasSlide)
                b->setButtonProps({.icon = Icon::shapes,
                                   .tooltip = t->shape(),
                                   .onPressed =
                                       [self, anchor] {
                                           // Both pointers are weak: a press handler can outlive
                                           // the toolbar or, after a rebuild, its own button, and
                                           // the gallery needs both.
                                           if (self && anchor)
                                               self->openShapeGallery(anchor, false);
                                       },
                                   .selected = drawing});
            return named(b, QStringLiteral("toolbar-shape"), t->shape());
        })};
    }
    case C::picture:
        return {toolbarButton(QStringLiteral("toolbar-picture"), Icon::image, t->toolbarInsertPicture(),
                       hasSlide ? std::function<void()>([actions] { actions->insertImages(); }) : nullptr)};
    case C::table:
        return {entry([=] {
            // Made in the same two steps as the shape button, but without testing for a slide
            // first. The button stays enabled and the slide is looked for at the press, so a slide
            // that arrived since the row was built is found.
            auto* b = new ux::UxToolbarButton({.icon = Icon::layoutGrid, .tooltip = t->insertTable()});
            QPointer<QWidget> anchor = b;
            b->setButtonProps({.icon = Icon::layoutGrid,
                               .tooltip = t->insertTable(),
                               .onPressed =
                                   [actions, anchor] {
                                       if (anchor && actions->controller().slideId().value())
                                           showTablePicker(anchor, *actions);
                                   }});
            return named(b, QStringLiteral("toolbar-table"), t->insertTable());
        })};
    case C::media:
        // Asked when pressed: the row is not rebuilt when the first slide arrives.
        return {toolbarButton(QStringLiteral("toolbar-media"), Icon::video, t->mediaInsertTooltip(), [actions] {
            if (MediaCommands::canInsert(actions))
                (void)MediaCommands(*actions).insertMedia();
        })};
    case C::align:
        // The order of this list is the order of the menu, and its first pair is also the button's
        // value, see commandMenu().
        return {commandMenu(actions, QStringLiteral("toolbar-align"), t->align(),
                     {{EditorCommand::alignLeft, {t->alignLeft(), Icon::alignLeft}},
                      {EditorCommand::alignCenter, {t->alignCenter(), Icon::alignCenterH}},
                      {EditorCommand::alignRight, {t->alignRight(), Icon::alignRight}},
                      {EditorCommand::alignTop, {t->alignTop(), Icon::alignTop}},
                      {EditorCommand::alignMiddle, {t->alignMiddle(), Icon::alignMiddleV}},
                      {EditorCommand::alignBottom, {t->alignBottom(), Icon::alignBottom}}})};
    case C::distribute:
        return {commandMenu(actions, QStringLiteral("toolbar-distribute"), t->distributeMenu(),
                     {{EditorCommand::distributeHorizontally, {t->distributeHorizontally(), Icon::distributeH}},
                      {EditorCommand::distributeVertically, {t->distributeVertically(), Icon::distributeV}}})};
    case C::group:
        return {toolbarButton(QStringLiteral("toolbar-group"), Icon::groupObjects, t->group(), commandAction(actions, EditorCommand::group),
                       false, shortcutOf(core::ShortcutAction::group))};
    case C::ungroup:
        return {toolbarButton(QStringLiteral("toolbar-ungroup"), Icon::ungroupObjects, t->ungroup(),
                       commandAction(actions, EditorCommand::ungroup), false, shortcutOf(core::ShortcutAction::ungroup))};
    case C::order:
        // The commands run from front to back in the menu. A new entry here also needs its command
        // in kRowCommands, or the greyed state may not follow the selection.
        return {commandMenu(actions, QStringLiteral("toolbar-order"), t->order(),
                     {{EditorCommand::bringToFront, {t->bringToFront(), Icon::bringToFront}},
                      {EditorCommand::bringForward, {t->bringForward(), Icon::bringForward}},
                      {EditorCommand::sendBackward, {t->sendBackward(), Icon::sendBackward}},
                      {EditorCommand::sendToBack, {t->sendToBack(), Icon::sendToBack}}})};
    case C::fill:
    case C::stroke:
    case C::lineWidth:
    case C::dash:
    case C::startArrow:
    case C::endArrow:
    case C::connectorKind:
    case C::shadow:
    case C::opacity:
    // The ten controls above share the remembered line and fill colours and the format state, so
    // they are made in one place. A control added to this list also needs its case in
    // lineEntries(), whose default gives an empty result.
    case C::cornerRadius: return lineEntries(control, state);
    case C::changeShape:
    case C::formatPainter:
    case C::crop:
    case C::replacePicture:
    case C::resetPicture: return pictureEntries(control, state, tool);
    case C::tableGroup: return tableGroup();
    case C::textGroup: return textGroup();
    }
    // Reached by a value that none of the cases names; it adds nothing to the row.
    return {};
}

// Builds the fill, line and effect controls. What a control shows comes from `state`, as it was
// when the row was made, while actions that depend on the present format read actions->state()
// again at the press.
std::vector<UxToolbarEntry> ContextToolbar::lineEntries(ToolbarControl control, const core::ObjectFormatState& state)
{
    using C = ToolbarControl;
    ObjectActions* actions = m_props.actions;
    engine::EditorController& controller = actions->controller();
    const auto t = appTextsOf(this);
    // The callbacks keep this pointer and both read and write through it. It points to a member,
    // so it is valid exactly as long as the toolbar, and the remembered colours are shared by all
    // controls of the row.
    ContextToolbarMemory* memory = &m_memory;
    switch (control) {
    case C::fill: {
        // Only a solid fill has one colour to show. Other kinds, and a selection without a common
        // kind, leave the button without a colour.
        const auto shown = state.fillKind == core::FillKind::solid ? oxOf(state.fillColor) : std::nullopt;
        return {entry([=, &controller] {
            // A press applies the remembered fill, and picking a colour replaces what is
            // remembered. begin() and end() on the formatter bracket the changes that arrive while
            // a colour is being chosen, so they have to be called as a pair.
            return named(new ux::UxToolbarColorButton(
                             {.icon = Icon::fillColor,
                              .tooltip = t->formatFill(),
                              .color = shown,
                              .onPressed = [actions, memory] {
                                  actions->formatter().setFill(model::ColorFill::make(memory->lastFill));
                              },
                              .onChanged =
                                  [actions, memory, &controller](std::optional<ox::OxColor> picked) {
                                      // An empty choice is the "no fill" entry. The remembered
                                      // colour is kept, so a press on the button afterwards brings
                                      // the last real fill back.
                                      if (!picked) {
                                          actions->formatter().setFill(model::NoFill::instance());
                                          return;
                                      }
                                      // Stored before it is applied, so the memory and the
                                      // document hold the same colour value. The swatches are read
                                      // again here, which matches the choice against the theme as
                                      // it is now.
                                      memory->lastFill = colorValueOf(picked->toQColor(), themeSwatchesOf(controller));
                                      actions->formatter().setFill(model::ColorFill::make(memory->lastFill));
                                  },
                              .noneLabel = t->fillNoFill(),
                              .swatches = oxSwatches(controller),
                              .onChangeStart = [actions] { actions->formatter().begin(); },
                              .onChangeEnd = [actions] { actions->formatter().end(); }}),
                         QStringLiteral("toolbar-fill"), t->formatFill());
        })};
    }
    case C::stroke: {
        // lineOn is optional, and an empty optional compared with true gives false. Lines that are
        // off and a selection without a common answer therefore both show no colour.
        const auto shown = state.lineOn == true ? oxOf(state.strokeColor) : std::nullopt;
        // For a selection made up of connectors the "no outline" entry is left out of the list.
        const bool connectors = state.allConnectors;
        return {entry([=, &controller] {
            return named(new ux::UxToolbarColorButton(
                             {.icon = Icon::strokeColor,
                              .tooltip = t->outline(),
                              .color = shown,
                              .onPressed = [actions, memory] {
                                  values::applyStroke(actions->formatter(), actions->state().value(), *memory);
                              },
                              .onChanged =
                                  [actions, memory, &controller](std::optional<ox::OxColor> picked) {
                                      // A null colour passes on the choice of no outline. The
                                      // state is fetched at the moment of the choice and not taken
                                      // from `state`, because the selection's stroke may have
                                      // changed since the row was built.
                                      values::pickStroke(actions->formatter(), actions->state().value(), *memory,
                                                         picked ? colorValueOf(picked->toQColor(),
                                                                               themeSwatchesOf(controller))
                                                                : nullptr);
                                  },
                              .noneLabel = connectors ? std::nullopt : std::optional(t->strokeNoOutline()),
                              .swatches = oxSwatches(controller),
                              .onChangeStart = [actions] { actions->formatter().begin(); },
                              .onChangeEnd = [actions] { actions->formatter().end(); }}),
                         QStringLiteral("toolbar-stroke"), t->outline());
        })};
    }
    case C::lineWidth: {
        std::vector<ux::UxDropdownItem> items;
        for (double w : values::kLineWidths)
            items.push_back({QVariant(w), pointsText(this, w)});
        // Two questions about one value: lineWidthItem() gives the entry to mark and
        // lineWidthShown() the width to write when no entry can be marked. Opacity and corner
        // radius below follow the same pattern.
        const auto item = values::lineWidthItem(state);
        const auto shown = values::lineWidthShown(state);
        return {toolbarDropdown(QStringLiteral("toolbar-line-width"), t->widthLabel(), items,
                         item ? std::optional(QVariant(*item)) : std::nullopt, shown ? pointsText(this, *shown) : QString(),
                         76, [actions, memory](const QVariant& v) {
                             values::applyLineWidth(actions->formatter(), actions->state().value(), *memory,
                                                    v.toDouble());
                         })};
    }
    case C::dash: {
        // The labels belong to values::kDashes by position, so both must keep the same order, and
        // kDashes may hold no more than these seven: the loop runs over its size and would read
        // past the end of the labels.
        const QString labels[] = {t->dashSolid(),  t->dashDotted(),  t->dashShortDash(), t->dashDashed(),
                                  t->dashDashDot(), t->dashLongDash(), t->dashLongDashDot()};
        std::vector<ux::UxDropdownItem> items;
        for (size_t i = 0; i < values::kDashes.size(); ++i)
            items.push_back({QVariant(int(values::kDashes[i])), labels[i]});
        const auto value = state.dash ? std::optional(QVariant(int(*state.dash))) : std::nullopt;
        return {toolbarDropdown(QStringLiteral("toolbar-dash"), t->dash(), items, value, QString(), 132,
                         [actions](const QVariant& v) {
                             // Only the dash is filled in before the properties go to the
                             // formatter, so this control says nothing about colour or width.
                             auto stroke = std::make_shared<model::StrokeProps>();
                             stroke->dash = model::Dash(model::DashPreset(v.toInt()));
                             actions->formatter().setStroke(stroke);
                         })};
    }
    case C::startArrow:
    case C::endArrow: {
        const bool start = control == C::startArrow;
        // The position in this array is the number of the arrow type, since the item's int is cast
        // straight to model::ArrowType. Picking entry 2, labelled stealth, sets ArrowType(2);
        // reordering the labels or the enum alone would apply a different head from the one named.
        const QString labels[] = {t->arrowNone(), t->arrowTriangle(), t->arrowStealth(),
                                  t->arrowDiamond(), t->arrowOval(), t->arrowOpen()};
        std::vector<ux::UxDropdownItem> items;
        for (int i = 0; i < 6; ++i)
            items.push_back({QVariant(i), labels[i]});
        const auto common = start ? state.startArrow : state.endArrow;
        return {toolbarDropdown(start ? QStringLiteral("toolbar-start-arrow") : QStringLiteral("toolbar-end-arrow"),
                         start ? t->startArrowhead() : t->endArrowhead(), items,
                         common ? std::optional(QVariant(int(*common))) : std::nullopt, QString(), 104,
                         [actions, start](const QVariant& v) {
                             const auto type = model::ArrowType(v.toInt());
                             // Only the end this box stands for gets a value. The other argument
                             // stays empty, so changing the start does not pass on a head for the
                             // end.
                             actions->formatter().setArrows(start ? std::optional(type) : std::nullopt,
                                                            start ? std::nullopt : std::optional(type));
                         })};
    }
    case C::connectorKind: {
        std::vector<ux::UxDropdownItem> items{{QVariant(int(model::ConnectorKind::straight)), t->connectorStraight()},
                                              {QVariant(int(model::ConnectorKind::elbow)), t->connectorElbow()},
                                              {QVariant(int(model::ConnectorKind::curved)), t->connectorCurved()}};
        // A selection without one common kind has an empty optional here, and the box then marks
        // no entry.
        const auto value = state.connectorKind ? std::optional(QVariant(int(*state.connectorKind))) : std::nullopt;
        return {toolbarDropdown(QStringLiteral("toolbar-connector-kind"), t->connectorLineType(), items, value, QString(), 104,
                         [actions](const QVariant& v) {
                             actions->formatter().setConnectorKind(model::ConnectorKind(v.toInt()));
                         })};
    }
    case C::shadow: {
        // An unknown or mixed answer counts as off, so the button is unlit and its tip offers to
        // add a shadow. The press decides by the state at that time, through toggleShadow().
        const bool on = state.shadowOn == true;
        return {toolbarButton(QStringLiteral("toolbar-shadow"), Icon::dropShadow, on ? t->shadowRemove() : t->shadowAdd(),
                       [actions] { values::toggleShadow(actions->formatter(), actions->state().value()); }, on)};
    }
    case C::opacity: {
        std::vector<ux::UxDropdownItem> items;
        for (int p : values::kOpacities)
            items.push_back({QVariant(p), t->percentValue(p)});
        const auto item = values::opacityItem(state);
        const auto shown = values::opacityShown(state);
        // The list works in whole percent and the formatter in fractions: an entry of 50 becomes
        // 50 / 100.0 = 0.5. The divisor must stay a double, or whole-number division would turn
        // everything below 100 into 0.
        return {toolbarDropdown(QStringLiteral("toolbar-opacity"), t->opacityLabel(), items,
                         item ? std::optional(QVariant(*item)) : std::nullopt, shown ? t->percentValue(*shown) : QString(),
                         76, [actions](const QVariant& v) { actions->formatter().setOpacity(v.toInt() / 100.0); })};
    }
    case C::cornerRadius: {
        std::vector<ux::UxDropdownItem> items;
        for (int p : values::kCornerRadii)
            items.push_back({QVariant(p), pointsText(this, p)});
        const auto item = values::cornerItem(state);
        const auto shown = values::cornerShown(state);
        return {toolbarDropdown(QStringLiteral("toolbar-corner-radius"), t->cornerRadius(), items,
                         item ? std::optional(QVariant(*item)) : std::nullopt, shown ? pointsText(this, *shown) : QString(),
                         76, [actions](const QVariant& v) {
                             // The list holds points and the formatter takes the model's unit. The
                             // cast comes before the multiplication, so the product is worked out
                             // in 64 bits and not in int.
                             actions->formatter().setCornerRadius(int64_t(v.toInt()) * values::kPoint);
                         })};
    }
    default: return {};
    }
}

// Builds the controls for swapping a shape, copying formats and working on pictures. The active
// tool is passed in because the crop button is lit by it and not by the format state.
std::vector<UxToolbarEntry> ContextToolbar::pictureEntries(ToolbarControl control, const core::ObjectFormatState& state,
                                                           engine::EditorToolKind tool)
{
    using C = ToolbarControl;
    ObjectActions* actions = m_props.actions;
    const auto t = appTextsOf(this);
    QPointer<ContextToolbar> self = this;
    switch (control) {
    case C::changeShape:
        return {entry([=] {
            // Made in two steps for the same reason as the insert button: the press handler needs
            // the finished button as its anchor.
            auto* b = new ux::UxToolbarButton({.icon = Icon::polygon, .tooltip = t->changeShape()});
            QPointer<QWidget> anchor = b;
            b->setButtonProps({.icon = Icon::polygon, .tooltip = t->changeShape(), .onPressed = [self, anchor] {
                                   if (self && anchor)
                                       self->openShapeGallery(anchor, true);
                               }});
            return named(b, QStringLiteral("toolbar-change-shape"), t->changeShape());
        })};
    case C::formatPainter: {
        // One button with two jobs. If the held sample can be pasted on the selection, it pastes;
        // otherwise it copies. Its tip and shortcut change with the job, while the light shows
        // that a sample is held, so a lit button can still be one that copies.
        const bool paste = actions->canPasteFormat();
        const bool held = actions->services().formatSample.value() != nullptr;
        return {toolbarButton(QStringLiteral("toolbar-format-painter"), Icon::formatPainter,
                       paste ? t->pasteFormatting() : t->copyFormatting(),
                       paste ? std::function<void()>([actions] { actions->pasteFormat(); })
                             : std::function<void()>([actions] { actions->copyFormat(); }),
                       held,
                       shortcutOf(paste ? core::ShortcutAction::pasteFormatting : core::ShortcutAction::copyFormatting))};
    }
    case C::crop: {
        // A second press leaves cropping by setting a default tool specification. Cropping works
        // on one object, so with none or several selected the button is greyed.
        const bool cropping = tool == engine::EditorToolKind::crop;
        return {toolbarButton(QStringLiteral("toolbar-crop"), Icon::crop, t->crop(),
                       state.ids.size() == 1 ? std::function<void()>([actions, cropping] {
                           if (cropping)
                               actions->controller().setTool({});
                           else
                               actions->crop();
                       })
                                             : nullptr,
                       cropping)};
    }
    case C::replacePicture:
        return {toolbarButton(QStringLiteral("toolbar-replace-picture"), Icon::imageReplace, t->pictureToolbarReplace(),
                       [actions] { actions->replaceImage(); })};
    case C::resetPicture:
        return {toolbarButton(QStringLiteral("toolbar-reset-picture"), Icon::reset, t->pictureToolbarReset(),
                       [actions] { actions->formatter().resetImage(); })};
    default: return {};
    }
}

// Insert and delete, merge and split, then the cells' formatting.
std::vector<UxToolbarEntry> ContextToolbar::tableGroup()
{
    using T = engine::TableCommand;
    const auto t = appTextsOf(this);
    // Taken as a pointer so that the builders can copy it; a reference to a local would be gone by
    // the time they run. The engine's table editing object has to outlive the row.
    auto* table = &engine::SlideTableEditing::of(m_props.actions->controller());
    // Unlike commandMenu(), this one is told which command is the button's value, so that the
    // value need not be the first entry: the insert menu lists insertRowAbove first but carries
    // insertRowBelow.
    const auto tableMenu = [table](QString key, QString tip, T face, std::vector<std::tuple<T, QString, Icon>> list) {
        std::vector<ux::UxToolbarMenuButton::Item> items;
        // Whether a command can run is settled for this row. Moving to other cells is followed
        // through the table state's listener, and edits through the revision.
        for (const auto& [c, label, icon] : list)
            items.push_back({QVariant(int(c)), label, icon, table->canRun(c)});
        return entry([=] {
            return named(new ux::UxToolbarMenuButton(
                             {.items = items,
                              .value = QVariant(int(face)),
                              .onSelected = [table](const QVariant& v) { table->run(T(v.toInt())); },
                              .tooltip = tip}),
                         key, tip);
        });
    };
    const auto tableButton = [table](QString key, Icon icon, QString tip, T c) {
        return entry([=] {
            return named(new ux::UxToolbarButton(
                             {.icon = icon,
                              .tooltip = tip,
                              .onPressed = table->canRun(c) ? std::function<void()>([table, c] { table->run(c); })
                                                            : nullptr}),
                         key, tip);
        });
    };
    std::vector<UxToolbarEntry> row{tableMenu(QStringLiteral("toolbar-table-insert"), t->tableInsertAction(), T::insertRowBelow,
                      {{T::insertRowAbove, t->insertRowAbove(), Icon::rowInsertAbove},
                       {T::insertRowBelow, t->insertRowBelow(), Icon::rowInsertBelow},
                       {T::insertColumnLeft, t->insertColumnLeft(), Icon::columnInsertLeft},
                       {T::insertColumnRight, t->insertColumnRight(), Icon::columnInsertRight}}),
            tableMenu(QStringLiteral("toolbar-table-delete"), t->deleteAction(), T::deleteRows,
                      {{T::deleteRows, t->deleteRows(), Icon::rowDelete},
                       {T::deleteColumns, t->deleteColumns(), Icon::columnDelete},
                       {T::deleteTable, t->deleteTable(), Icon::trashCan}}),
            tableButton(QStringLiteral("toolbar-table-merge"), Icon::mergeCells, t->mergeCells(), T::merge),
            tableButton(QStringLiteral("toolbar-table-split"), Icon::splitCells, t->splitCells(), T::split)};
    // The formatting entries come after the structural ones; they are moved over, which keeps
    // their order.
    for (auto& item : tableFormatting())
        row.push_back(std::move(item));
    return row;
}

// Makes the controls for cell fill, borders, text position and table style. They show the
// remembered border settings as they were when the row was made, while the presses that reuse a
// setting fetch lastBorder() again.
std::vector<UxToolbarEntry> ContextToolbar::tableFormatting()
{
    ObjectActions* actions = m_props.actions;
    engine::EditorController& controller = actions->controller();
    const auto t = appTextsOf(this);
    const TableBorderMemory last = TableTools::lastBorder(*actions);
    // Copied into the callbacks, so a picked colour is matched against the same swatches that the
    // button offers. A changed theme changes Shown::swatches, and a new row then brings new
    // copies.
    const auto swatches = themeSwatchesOf(controller);
    std::vector<ox::OxColor> shownSwatches;
    for (const QColor& c : swatchColors(swatches))
        shownSwatches.push_back(ox::OxColor::fromArgb(c.rgba()));
    // Only a fixed colour can be shown directly. The cast gives null for another kind of colour
    // value, as it does for null, and oxOf() turns that into no colour.
    const auto fixed = [](const model::Ref<model::ColorValue>& c) {
        return oxOf(std::dynamic_pointer_cast<const model::FixedColor>(c));
    };
    std::vector<UxToolbarEntry> out;
    out.push_back(entry([=] {
        return named(new ux::UxToolbarColorButton(
                         {.icon = Icon::fillColor,
                          .tooltip = t->cellFill(),
                          .color = fixed(last.fill),
                          .onPressed = [actions] { (void)TableTools::setFill(*actions, TableTools::lastBorder(*actions).fill); },
                          .onChanged =
                              [actions, swatches](std::optional<ox::OxColor> picked) {
                                  (void)TableTools::setFill(*actions, picked ? colorValueOf(picked->toQColor(), swatches)
                                                                             : nullptr);
                              },
                          .menuTooltip = t->chooseCellFill(),
                          .noneLabel = t->noFill(),
                          .swatches = shownSwatches}),
                     QStringLiteral("toolbar-table-fill"), t->cellFill());
    }));
    std::vector<ux::UxToolbarMenuButton::Item> targets;
    for (model::TableBorderTarget target : kTableBorderTargets)
        targets.push_back({QVariant(int(target)), tableBorderTargetLabel(*t, target), tableBorderTargetIcon(target)});
    // The extra last entry stands for having no target. It carries -1 so that it can travel in the
    // same int as the real targets, and the callback turns a negative number back into an empty
    // optional.
    targets.push_back({QVariant(-1), tableBorderTargetLabel(*t, std::nullopt), tableBorderTargetIcon(std::nullopt)});
    out.push_back(entry([=] {
        return named(new ux::UxToolbarMenuButton({.items = targets,
                                                  .value = QVariant(int(last.target)),
                                                  .onSelected =
                                                      [actions](const QVariant& v) {
                                                          const int i = v.toInt();
                                                          (void)TableTools::applyBorders(
                                                              *actions, i < 0 ? std::nullopt
                                                                              : std::optional(model::TableBorderTarget(i)));
                                                      },
                                                  .split = true,
                                                  .tooltip = t->borders()}),
                     QStringLiteral("toolbar-table-borders"), t->borders());
    }));
    out.push_back(entry([=] {
        return named(new ux::UxToolbarColorButton(
                         {.icon = Icon::borderOuter,
                          .tooltip = t->borderColor(),
                          .color = fixed(last.borderColor),
                          .onPressed =
                              [actions] {
                                  (void)TableTools::applyBorders(*actions, TableTools::lastBorder(*actions).target);
                              },
                          .onChanged =
                              [actions, swatches](std::optional<ox::OxColor> picked) {
                                  // This button has no "none" entry, so an empty choice is
                                  // ignored. Taking borders away is left to the target menu.
                                  if (picked)
                                      (void)TableTools::setBorderColor(*actions,
                                                                       colorValueOf(picked->toQColor(), swatches));
                              },
                          .menuTooltip = t->borderColor(),
                          .swatches = shownSwatches}),
                     QStringLiteral("toolbar-table-border-color"), t->borderColor());
    }));
    std::vector<ux::UxDropdownItem> widths;
    for (double w : TableTools::kBorderWidths)
        widths.push_back({QVariant(w), borderWidthLabel(this, w)});
    // If the remembered width has no counterpart on offer, both the marked value and the fallback
    // label stay empty.
    const auto offered = offeredBorderWidth(last.borderWidth);
    const QString widthShown = offered ? borderWidthLabel(this, *offered) : QString();
    out.push_back(entry([=] {
        return named(new ux::UxToolbarDropdown(
                         {.value = offered ? std::optional(QVariant(*offered)) : std::nullopt,
                          .items = widths,
                          .onChanged = [actions](const QVariant& v) { (void)TableTools::setBorderWidth(*actions, v.toDouble()); },
                          .tooltip = t->borderWidth(),
                          .fallbackLabel = widthShown,
                          .width = scaledWidth(84)}),
                     QStringLiteral("toolbar-table-border-width"), t->borderWidth());
    }));
    // Kept as a pointer for the two menus below, whose callbacks act on the table as it is when an
    // entry is chosen.
    auto* editing = &TableTools::editing(*actions);
    std::vector<ux::UxToolbarMenuButton::Item> anchors;
    for (model::TextAnchor anchor : kCellAnchors)
        anchors.push_back({QVariant(int(anchor)), cellAnchorLabel(*t, anchor), cellAnchorIcon(anchor)});
    out.push_back(entry([=] {
        return named(new ux::UxToolbarMenuButton(
                         {.items = anchors,
                          .value = QVariant(int(model::TextAnchor::top)),
                          .onSelected =
                              [editing](const QVariant& v) {
                                  (void)TableCells::setAnchor(*editing, model::TextAnchor(v.toInt()));
                              },
                          .tooltip = t->alignmentInCell()}),
                     QStringLiteral("toolbar-table-anchor"), t->alignmentInCell());
    }));
    std::vector<ux::UxToolbarMenuButton::Item> looks;
    for (model::TableLook look : kTableLooks)
        looks.push_back({QVariant(int(look)), tableLookLabel(*t, look), Icon::styles});
    // A pair of look and accent, or nothing when the table has no built-in style. In that case the
    // menu's value falls back to the medium look, and choosing a look uses the first accent.
    const auto builtIn = TableCells::builtInStyle(*editing);
    out.push_back(entry([=] {
        return named(new ux::UxToolbarMenuButton(
                         {.items = looks,
                          .value = QVariant(int(builtIn ? builtIn->first : model::TableLook::medium)),
                          .onSelected =
                              [editing](const QVariant& v) {
                                  // The accent of the style as it is at the moment of the choice.
                                  const auto now = TableCells::builtInStyle(*editing);
                                  (void)TableCells::setStyle(*editing, model::TableLook(v.toInt()),
                                                             now ? now->second : model::ThemeColorRole::accent1);
                              },
                          .tooltip = t->tableStyle()}),
                     QStringLiteral("toolbar-table-style"), t->tableStyle());
    }));
    return out;
}

// Gets the font first and formats afterwards, because making it available can take time. It needs
// no toolbar object, only a widget, the actions and the family. The result says whether the font
// became available: true is also given when, by then, there was no text left to format.
model::Future<bool> ContextToolbar::applyFontFamily(QWidget* context, ObjectActions& actions, const QString& family)
{
    engine::SlideTextEditing* text = &engine::SlideTextEditing::of(actions.controller());
    // The callback works on a copy of this promise, which completes the future returned below.
    // Each path through the callback has to complete it, or whoever waits on that future would
    // wait for ever.
    model::Promise<bool> applied;
    ensureFontAvailable(context, family, actions.services().toasts)
        .whenDone(context, [text, family, applied](const model::Future<bool>& done) mutable {
            // A missing value and an explicit false both mean that the font is not there, and the
            // text is left as it was.
            if (!done.value() || !*done.value()) {
                applied.complete(false);
                return;
            }
            // Asked again here: the selection may have changed while the font was being fetched,
            // and the answer from before the wait no longer counts.
            if (text->isActive(engine::FormatRuns{})) {
                model::RunProps props;
                props.latinFont = model::FontRef(model::NamedFont{family});
                text->runFormat(engine::FormatRuns{props});
            }
            applied.complete(true);
        });
    return applied.future();
}


namespace {

// What a text control's button runs: nothing while the selection's text cannot take the command.
std::function<void()> formatRunner(engine::SlideTextEditing* text, const engine::TextFormatCommand& c)
{
    // Tested while the button is being built, and the empty function greys it. The command is
    // copied into the action because `c` refers to a variable of the caller.
    if (!text->isActive(c))
        return {};
    return [text, c] { text->runFormat(c); };
}

} // namespace

// Reads the text format once and passes it to the three parts, so the font, run and paragraph
// controls of one row all describe the same moment.
std::vector<UxToolbarEntry> ContextToolbar::textGroup()
{
    const engine::TextFormat format = engine::SlideTextEditing::of(m_props.actions->controller()).format().value();
    std::vector<UxToolbarEntry> out;
    addFontEntries(out, format);
    addRunEntries(out, format);
    addParagraphEntries(out, format);
    return out;
}

void ContextToolbar::addFontEntries(std::vector<UxToolbarEntry>& out, const engine::TextFormat& format)
{
    engine::EditorController& controller = m_props.actions->controller();
    auto* text = &engine::SlideTextEditing::of(controller);
    const auto t = appTextsOf(this);
    QPointer<ContextToolbar> self = this;
    const bool canFormat = text->isActive(engine::FormatRuns{});

    // A named font gives its own name. The other kind is read as a theme font and resolved through
    // the theme of the shown slide. Text without one common latin font leaves this empty.
    std::optional<QString> family;
    if (format.run.latinFont) {
        if (const auto* named = format.run.latinFont->find<model::NamedFont>())
            family = named->name;
        else
            family = themeFontFamily(controller, format.run.latinFont->as<model::ThemeFont>().slot);
    }
    out.push_back(entry([=] {
        // Left empty when the text cannot be formatted. The picker is still built and still names
        // the current family.
        std::function<void(const QString&)> onChanged;
        if (canFormat)
            onChanged = [self](const QString& picked) {
                // The picker may answer after the toolbar has gone, so the weak pointer is tested
                // before the actions are reached through it.
                if (self)
                    (void)applyFontFamily(self, *self->m_props.actions, picked);
            };
        return named(new FontPickerButton({.value = family,
                                           .tooltip = t->textToolbarFont(),
                                           .onChanged = onChanged,
                                           .width = 132,
                                           .key = QStringLiteral("toolbar-font")}),
                     QStringLiteral("toolbar-font"), t->textToolbarFont());
    }));

    const QString sizeText = values::fontSizeText(format.run.size);
    out.push_back(entry([=] {
        auto* box = new QComboBox();
        box->setEditable(true);
        for (int size : values::kFontSizes)
            box->addItem(QString::number(size));
        // The box is the validator's parent, so it is freed with the box.
        box->setValidator(new FontSizeValidator(box));
        // The order matters. Adding items to an empty box makes the first one current and writes
        // it into the edit field, and setting the index to -1 clears that field. The real size has
        // to be written after both, or the box would show a wrong size or none.
        box->setCurrentIndex(-1);
        box->setEditText(sizeText);
        box->setFixedWidth(int(scaledWidth(60)));
        box->setToolTip(t->textToolbarFontSize());
        // Shared by Enter and by a pick from the list, and it reads the text of the box in both
        // cases. The signal activated comes from the user's choice and not from calls in code, so
        // filling the box above does not format anything.
        const auto submit = [text, box] {
            const auto value = values::parseFontSize(box->currentText());
            // The text may have become unformattable since the row was made, and this box is not
            // greyed for that, so the test is made on each submit.
            if (!value || !text->isActive(engine::FormatRuns{}))
                return;
            model::RunProps props;
            // Sizes are kept in hundredths, so 10.5 becomes 1050. Rounding is needed because a
            // product that lands just below a whole number would lose one when cut to int.
            props.size = int(std::lround(*value * 100));
            text->runFormat(engine::FormatRuns{props});
        };
        QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, box, submit);
        QObject::connect(box, &QComboBox::activated, box, submit);
        return named(box, QStringLiteral("toolbar-font-size"), t->textToolbarFontSize());
    }));
}

void ContextToolbar::addRunEntries(std::vector<UxToolbarEntry>& out, const engine::TextFormat& format)
{
    engine::EditorController& controller = m_props.actions->controller();
    auto* text = &engine::SlideTextEditing::of(controller);
    const auto t = appTextsOf(this);
    ContextToolbarMemory* memory = &m_memory;
    const bool canFormat = text->isActive(engine::FormatRuns{});

    // Captures by reference because it is called only within this function; the builder inside
    // copies what it needs, since it runs later. The key is a bare pointer, so it has to be a
    // string literal.
    const auto toggle = [&](const char* key, Icon icon, QString tip, engine::RunToggle which, bool on,
                            std::optional<core::ShortcutAction> shortcut) {
        const engine::TextFormatCommand c = engine::ToggleRun{which};
        out.push_back(entry([=] {
            return named(new ux::UxToolbarButton({.icon = icon,
                                                  .tooltip = tip,
                                                  .shortcut = shortcut ? shortcutOf(*shortcut) : std::nullopt,
                                                  .selected = on,
                                                  .onPressed = formatRunner(text, c)}),
                         QString::fromLatin1(key), tip);
        }));
    };
    const auto& run = format.run;
    // bold is optional: text that is partly bold has no common value, and the comparison with true
    // then leaves the button unlit. Italic works the same way.
    toggle("toolbar-bold", Icon::textBold, t->bold(), engine::RunToggle::bold, run.bold == true,
           core::ShortcutAction::bold);
    toggle("toolbar-italic", Icon::textItalic, t->italic(), engine::RunToggle::italic, run.italic == true,
           core::ShortcutAction::italic);
    // Underline is a style and not a yes or no, so each style other than none lights the button.
    // An empty value, as for mixed text, is tested first and does not light it; strikethrough
    // below is handled alike.
    toggle("toolbar-underline", Icon::textUnderline, t->underline(), engine::RunToggle::underline,
           run.underline && *run.underline != model::UnderlineStyle::none, core::ShortcutAction::underline);
    toggle("toolbar-strike", Icon::textStrikethrough, t->textToolbarStrikethrough(), engine::RunToggle::strike,
           run.strike && *run.strike != model::StrikeStyle::none, std::nullopt);

    // As in the table's controls, a colour that is not fixed leaves the button without a colour to
    // show.
    model::Ref<model::FixedColor> textColour;
    if (run.color)
        textColour = std::dynamic_pointer_cast<const model::FixedColor>(run.color);
    out.push_back(entry([=, &controller] {
        std::function<void(std::optional<ox::OxColor>)> onChanged;
        if (canFormat)
            onChanged = [text, memory, &controller](std::optional<ox::OxColor> picked) {
                // There is no entry for "no colour" here, so an empty choice changes neither the
                // memory nor the text.
                if (!picked)
                    return;
                memory->lastTextColor = colorValueOf(picked->toQColor(), themeSwatchesOf(controller));
                model::RunProps props;
                props.color = memory->lastTextColor;
                text->runFormat(engine::FormatRuns{props});
            };
        // The remembered colour goes into the command while the button is built, unlike the fill
        // button, which reads it at the press. A newly picked colour is therefore used by a press
        // once the row has been rebuilt, which Shown::lastTextColor makes happen.
        model::RunProps last;
        last.color = memory->lastTextColor;
        return named(new ux::UxToolbarColorButton({.icon = Icon::textColor,
                                                   .tooltip = t->textToolbarTextColor(),
                                                   .color = oxOf(textColour),
                                                   .onPressed = formatRunner(text, engine::FormatRuns{last}),
                                                   .onChanged = onChanged,
                                                   .menuTooltip = t->textToolbarChooseColor(),
                                                   .swatches = oxSwatches(controller)}),
                     QStringLiteral("toolbar-text-color"), t->textToolbarTextColor());
    }));
}

void ContextToolbar::addParagraphEntries(std::vector<UxToolbarEntry>& out, const engine::TextFormat& format)
{
    auto* text = &engine::SlideTextEditing::of(m_props.actions->controller());
    const auto t = appTextsOf(this);

    // Ties each alignment to its look and shortcut, so the loop below can make the four buttons
    // alike. The keys are string literals, which makes it fine for the builders to keep only the
    // pointers.
    const std::pair<model::ParagraphAlign, std::tuple<const char*, Icon, QString, core::ShortcutAction>> aligns[] = {
        {model::ParagraphAlign::left, {"toolbar-align-left", Icon::textAlignLeft, t->alignTextLeft(), core::ShortcutAction::alignLeft}},
        {model::ParagraphAlign::center, {"toolbar-align-center", Icon::textAlignCenter, t->alignCenter(), core::ShortcutAction::alignCenter}},
        {model::ParagraphAlign::right, {"toolbar-align-right", Icon::textAlignRight, t->alignTextRight(), core::ShortcutAction::alignRight}},
        {model::ParagraphAlign::justify, {"toolbar-justify", Icon::textAlignJustify, t->justify(), core::ShortcutAction::justify}},
    };
    for (const auto& [align, look] : aligns) {
        model::ParagraphProps props;
        props.alignment = align;
        const engine::TextFormatCommand c = engine::FormatParagraphs{props};
        // Text with different alignments has no common value and lights none of the four. A press
        // on a lit button sends the same alignment again; these buttons set and do not toggle.
        const bool on = format.paragraph.alignment == align;
        // Named copies: clang 14 cannot capture structured bindings in a lambda.
        const char* key = std::get<0>(look);
        const Icon icon = std::get<1>(look);
        const QString tip = std::get<2>(look);
        const core::ShortcutAction shortcut = std::get<3>(look);
        out.push_back(entry([=] {
            return named(new ux::UxToolbarButton({.icon = icon,
                                                  .tooltip = tip,
                                                  .shortcut = shortcutOf(shortcut),
                                                  .selected = on,
                                                  .onPressed = formatRunner(text, c)}),
                         QString::fromLatin1(key), tip);
        }));
    }

    const auto list = format.listKind;
    const bool bullets = list == engine::TextListKind::bullets;
    const bool numbers = list == engine::TextListKind::numbers;
    const auto listButton = [&](const char* key, Icon icon, QString tip, bool on, engine::TextListKind kind) {
        // The command is settled by the present state. With bullets on, the bullets button sends
        // none and takes the list away, while the numbering button sends numbers and switches the
        // kind in one step.
        const engine::TextFormatCommand c = engine::SetList{on ? engine::TextListKind::none : kind};
        out.push_back(entry([=] {
            return named(new ux::UxToolbarButton({.icon = icon, .tooltip = tip, .selected = on, .onPressed = formatRunner(text, c)}),
                         QString::fromLatin1(key), tip);
        }));
    };
    listButton("toolbar-bullets", Icon::listBulleted, t->textToolbarBulletedList(), bullets, engine::TextListKind::bullets);
    listButton("toolbar-numbering", Icon::listNumbered, t->textToolbarNumberedList(), numbers,
               engine::TextListKind::numbers);
    // Makes the two level buttons, decrease first. formatRunner() asks about each direction
    // separately, so one can be greyed while the other works.
    for (int delta : {-1, 1}) {
        const engine::TextFormatCommand c = engine::ChangeListLevel{delta};
        const QString tip = delta < 0 ? t->textToolbarDecreaseLevel() : t->textToolbarIncreaseLevel();
        const Icon icon = delta < 0 ? Icon::indentDecrease : Icon::indentIncrease;
        const QString key = delta < 0 ? QStringLiteral("toolbar-indent-decrease") : QStringLiteral("toolbar-indent-increase");
        out.push_back(entry([=] {
            return named(new ux::UxToolbarButton({.icon = icon, .tooltip = tip, .onPressed = formatRunner(text, c)}), key, tip);
        }));
    }

    std::vector<ux::UxDropdownItem> spacings;
    // The spacings are whole numbers in which 100000 is single spacing, so an entry of 150000 is
    // shown as 1.5. The division by a double keeps the fraction.
    for (int s : values::kLineSpacings)
        spacings.push_back({QVariant(s), formatDecimal(this, s / 100000.0)});
    std::optional<QVariant> spacing;
    // The spacing may be missing or may not be given as a percentage, and both are tested before
    // the value is read. A percentage that the list does not offer marks nothing, and no fallback
    // label is passed, so the box then stays without a value.
    if (format.paragraph.lineSpacing && format.paragraph.lineSpacing->percent)
        for (int s : values::kLineSpacings)
            if (*format.paragraph.lineSpacing->percent == s)
                spacing = QVariant(s);
    // The paragraph counterpart of the empty FormatRuns probe: it asks whether paragraph
    // formatting can be applied, and without it the box gets no action.
    const bool spacingActive = text->isActive(engine::FormatParagraphs{});
    out.push_back(entry([=] {
        std::function<void(const QVariant&)> onChanged;
        if (spacingActive)
            onChanged = [text](const QVariant& v) {
                model::ParagraphProps props;
                // The item already carries the model's own unit, so it goes through unchanged;
                // only the label was divided.
                props.lineSpacing = model::TextSpacing::ofPercent(v.toInt());
                text->runFormat(engine::FormatParagraphs{props});
            };
        return named(new ux::UxToolbarDropdown({.value = spacing,
                                                .items = spacings,
                                                .onChanged = onChanged,
                                                .tooltip = t->lineSpacing(),
                                                .width = scaledWidth(76)}),
                     QStringLiteral("toolbar-line-spacing"), t->lineSpacing());
    }));
}

} // namespace pellavo::desktop
