// What a tab's editor takes from the application: the platform's input profile and
// keys, the ruler unit of the locale, and renderers whose chart numbers follow the
// locale of the last one made with a callback.
#include "core/app/editor_parts.h"
#include "core/app/slide_editor_host.h"
#include "core/app/workspace_tab_parts.h"
#include "core/shortcuts/shortcut_table.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/tests/session_support.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "l10n/locale.h"
#include "model/objects/placeholder.h"
#include "model/document/document_state.h"
#include "model/tests/real_deck.h"
#include "render/build/chart_builder.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace editor_host_test {

using namespace pellavo;
using core::SlideEditorHost;
using engine::EditorIntent;
using engine::EditorKeyCombo;
using engine::InputProfile;
using engine::PrimaryModifier;
using engine::RulerUnit;
using ox::OxTargetPlatform;

// With no profile passed in, profileFor picks one by platform; a profile passed in wins over the
// platform. The table covers the five platforms, and only Android takes either Control or Meta as
// its primary modifier.
TEST(SlideEditorHost, ProfilesPerPlatform)
{
    struct Row {
        OxTargetPlatform platform;
        PrimaryModifier primary;
        double wheelNotch;
    };
    const Row rows[] = {
        {OxTargetPlatform::windows, PrimaryModifier::control, 100.0},
        {OxTargetPlatform::macOS, PrimaryModifier::meta, 40.0},
        {OxTargetPlatform::iOS, PrimaryModifier::meta, 40.0},
        {OxTargetPlatform::linuxDesktop, PrimaryModifier::control, 53.0},
        {OxTargetPlatform::android, PrimaryModifier::controlOrMeta, 0.0},
    };
    for (const Row& row : rows) {
        // std::nullopt stands for an application that sets no profile of its own, which is the
        // only case where the platform argument decides the result.
        const InputProfile profile = SlideEditorHost::profileFor(std::nullopt, row.platform);
        EXPECT_EQ(profile.primaryModifier, row.primary) << int(row.platform);
        EXPECT_EQ(profile.wheelNotch, row.wheelNotch) << int(row.platform);
    }
    // One field is changed and then the whole profile is compared, so mixing Windows values into a
    // given profile would fail here wherever they differ from it.
    InputProfile own = InputProfile::standard();
    own.handleSize = 31;
    EXPECT_EQ(SlideEditorHost::profileFor(own, OxTargetPlatform::windows), own) << "a given profile is kept";
}

// bindingsFor has two forms. Given only a platform, it returns that platform's map; given a map as
// well, it returns that map unless it is empty. Both return references, which is why the checks
// compare addresses as well as contents.
TEST(SlideEditorHost, EditorKeysComeFromTheShortcutTableOncePerPlatform)
{
    const auto& windows = SlideEditorHost::bindingsFor(OxTargetPlatform::windows);
    const auto& mac = SlideEditorHost::bindingsFor(OxTargetPlatform::macOS);
    // Equal contents are not enough: a map rebuilt on the second call would have another address
    // and fail.
    EXPECT_EQ(&windows, &SlideEditorHost::bindingsFor(OxTargetPlatform::windows)) << "built once";
    // The empty map is a temporary that dies at the end of this statement, so the result must
    // refer to the lasting platform map and not to the argument.
    EXPECT_EQ(&SlideEditorHost::bindingsFor({}, OxTargetPlatform::windows), &windows) << "an empty map is replaced";

    // Looks a key up without inserting it and turns a miss into an empty optional, so that found
    // and missing keys can be checked in the same way.
    const auto at = [](const auto& bindings, EditorKeyCombo key) {
        const auto it = bindings.find(key);
        return it == bindings.end() ? std::optional<EditorIntent>() : std::optional<EditorIntent>(it->second);
    };
    EXPECT_EQ(at(windows, {Qt::Key_Up, false, false, false}), EditorIntent::nudgeUp);
    EXPECT_EQ(at(windows, {Qt::Key_Up, true, false, false}), EditorIntent::bringForward);
    EXPECT_EQ(at(mac, {Qt::Key_Up, true, false, false}), EditorIntent::bringForward) << "Command is the primary flag";
    EXPECT_EQ(at(windows, {Qt::Key_Left, false, false, true}), EditorIntent::rotateLeft);
    EXPECT_EQ(at(windows, {Qt::Key_Delete, false, false, false}), EditorIntent::deleteObjects);
    // Backspace deletes objects only in the mac map, which has Delete as well. This agrees with
    // the sizes below, where mac has one binding more than Windows.
    EXPECT_FALSE(at(windows, {Qt::Key_Backspace, false, false, false}));
    EXPECT_EQ(at(mac, {Qt::Key_Backspace, false, false, false}), EditorIntent::deleteObjects);
    EXPECT_EQ(at(mac, {Qt::Key_Delete, false, false, false}), EditorIntent::deleteObjects);
    // The sizes catch a binding that appears or vanishes without being among the keys probed
    // above. A change to the editor shortcuts that alters either count has to be followed here.
    EXPECT_EQ(windows.size(), 21u);
    EXPECT_EQ(mac.size(), 22u);

    // The map is a named local because bindingsFor returns a reference to it; a temporary would be
    // gone before the result could be used later. The equal address also shows that no platform
    // bindings were merged in.
    const engine::EditorKeyboard::Bindings own{{{Qt::Key_F9, false, false, false}, EditorIntent::nextSlide}};
    EXPECT_EQ(&SlideEditorHost::bindingsFor(own, OxTargetPlatform::windows), &own) << "a non-empty map is kept";
}

// textKeysFor returns a callable that turns a key event into an optional TextIntent, so the test
// can ask it directly, without a widget, focus or an event loop.
TEST(SlideEditorHost, TextKeysAreTheTextKeyMapAsSessionIntents)
{
    using engine::TextIntent;
    using K = engine::TextIntentKind;
    const auto windows = SlideEditorHost::textKeysFor(OxTargetPlatform::windows);
    const auto mac = SlideEditorHost::textKeysFor(OxTargetPlatform::macOS);
    const auto press = [](const engine::QtTextInput::TextKeyLookup& keys, int key, Qt::KeyboardModifiers modifiers) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return keys(event);
    };
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        // An empty optional means that the lookup does not claim the key, as for a plain A without
        // modifiers.
        std::optional<TextIntent> windows;
    };
    // Format intents carry a command in a separate field, so they are put together here, while the
    // other rows need only the leading members in braces.
    const auto format = [](engine::TextFormatCommand command) {
        TextIntent intent{K::format};
        intent.format = std::move(command);
        return intent;
    };
    // Only the alignment is set. The intent expected for Ctrl+E therefore changes nothing else
    // about the paragraph.
    engine::FormatParagraphs centred;
    centred.props.alignment = pellavo::model::ParagraphAlign::center;
    // Cut and copy share one intent kind and differ in the last flag: true for X, false for C. Tab
    // and Backtab share the level kind with steps of 1 and -1; Qt reports Shift+Tab as
    // Key_Backtab. Key_Enter is the keypad key, so Shift+Enter must match even with KeypadModifier
    // set.
    const Row rows[] = {
        {Qt::Key_Y, Qt::ControlModifier, TextIntent{K::redo}},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, TextIntent{K::redo}},
        {Qt::Key_X, Qt::ControlModifier, TextIntent{K::copySelection, true, true}},
        {Qt::Key_C, Qt::ControlModifier, TextIntent{K::copySelection, true, false}},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, TextIntent{K::pastePlain}},
        {Qt::Key_K, Qt::ControlModifier, TextIntent{K::link}},
        {Qt::Key_Tab, Qt::NoModifier, TextIntent{K::level, true, true, 1}},
        {Qt::Key_Backtab, Qt::ShiftModifier, TextIntent{K::level, false, true, -1}},
        {Qt::Key_Escape, Qt::NoModifier, TextIntent{K::exit}},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, TextIntent{K::lineBreak}},
        {Qt::Key_B, Qt::ControlModifier, format(engine::ToggleRun{engine::RunToggle::bold})},
        {Qt::Key_U, Qt::ControlModifier, format(engine::ToggleRun{engine::RunToggle::underline})},
        {Qt::Key_E, Qt::ControlModifier, format(centred)},
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
    };
    // No key occurs twice in the table, so the key code alone tells which row failed.
    for (const Row& row : rows)
        EXPECT_EQ(press(windows, row.key, row.modifiers), row.windows) << row.key;
    EXPECT_FALSE(press(mac, Qt::Key_Tab, Qt::NoModifier)) << "Apple platforms send Tab as a text command";
    // On mac, redo answers to Shift+Z but not to Y, whereas Windows accepts both.
    EXPECT_FALSE(press(mac, Qt::Key_Y, Qt::MetaModifier));
    EXPECT_EQ(press(mac, Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier), TextIntent{K::redo});
    // Plain paste needs Alt as well on mac, so the Windows combination with only the primary key
    // exchanged is not what is tested here.
    EXPECT_EQ(press(mac, Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier), TextIntent{K::pastePlain});
}

// The region outweighs the language: "en" and "en-US" give inches, but "en-GB" gives centimeters.
TEST(SlideEditorHost, RulerUnitOfTheLocale)
{
    struct Row {
        const char* tag;
        RulerUnit unit;
    };
    const Row rows[] = {
        {"en", RulerUnit::inches},       {"en-US", RulerUnit::inches}, {"en-GB", RulerUnit::centimeters},
        {"pt-BR", RulerUnit::centimeters}, {"de", RulerUnit::centimeters},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SlideEditorHost::rulerUnitFor(l10n::Locale::fromTag(QString::fromLatin1(row.tag))), row.unit)
            << row.tag;
    // A missing locale is not treated like a bare "en": it falls back to centimeters, not inches.
    EXPECT_EQ(SlideEditorHost::rulerUnitFor(std::nullopt), RulerUnit::centimeters);
}

// The objects list's rows as a reader hears them: a placeholder by its role
// (a picture placeholder by its kind), else the kind, a text box apart from a
// shape; then the first of name, alternative text and text; then whether locked.
TEST(SlideEditorHost, ObjectRowsReadTheirRoleOrKindTheirFirstNameAndWhetherLocked)
{
    using engine::EditorObjectInfo;
    using model::ObjectType;
    using model::PlaceholderRole;
    // The language is fixed to English because the expected rows are literal English text.
    // Dereferencing the result relies on the tag "en" being parsed.
    const core::CoreEditorLabels labels(core::lookupPellavoCoreLocalizations(*l10n::Locale::fromTag(QStringLiteral("en"))));
    // Position and count are the same for every row, hence "2 of 5" throughout. The placeholder,
    // text box and lock fields keep their defaults until a case sets them.
    const auto info = [](ObjectType type, QString name, QString alt, QString text) {
        EditorObjectInfo i;
        i.type = type;
        i.name = std::move(name);
        i.altText = std::move(alt);
        i.text = std::move(text);
        i.position = 2;
        i.count = 5;
        return i;
    };
    struct Row {
        EditorObjectInfo info;
        const char* expected;
    };
    // Empty strings are skipped when the name is chosen: the image has no name, so "A cat" is read
    // and "ignored" is not. With all three empty, the colon goes too, giving "Shape, 2 of 5". The
    // list is a vector because further cases are appended below.
    std::vector<Row> rows{
        {info(ObjectType::shape, {}, {}, {}), "Shape, 2 of 5"},
        {info(ObjectType::shape, QStringLiteral("Arrow"), QStringLiteral("Points right"), QStringLiteral("Go")),
         "Shape: Arrow, 2 of 5"},
        {info(ObjectType::image, {}, QStringLiteral("A cat"), QStringLiteral("ignored")), "Picture: A cat, 2 of 5"},
        {info(ObjectType::table, {}, {}, QStringLiteral("Q1 figures")), "Table: Q1 figures, 2 of 5"},
        {info(ObjectType::connector, {}, {}, {}), "Line, 2 of 5"},
        {info(ObjectType::group, {}, {}, {}), "Group, 2 of 5"},
    };
    EditorObjectInfo textBox = info(ObjectType::shape, {}, {}, QStringLiteral("Hello"));
    textBox.textBox = true;
    rows.push_back({textBox, "Text box: Hello, 2 of 5"});
    // Both the placeholder role and the text box flag are set, to show that the role wins: "Title:
    // Results" and not "Text box: Results". A centered title is read simply as "Title".
    EditorObjectInfo title = info(ObjectType::shape, {}, {}, QStringLiteral("Results"));
    title.placeholder = PlaceholderRole::centeredTitle;
    title.textBox = true;
    rows.push_back({title, "Title: Results, 2 of 5"});
    EditorObjectInfo picture = info(ObjectType::image, {}, {}, {});
    picture.placeholder = PlaceholderRole::picture;
    rows.push_back({picture, "Picture, 2 of 5"});
    // The lock is announced last, after the position, and an unlocked object gets no word for it.
    EditorObjectInfo locked = info(ObjectType::shape, QStringLiteral("Logo"), {}, {});
    locked.locked = true;
    rows.push_back({locked, "Shape: Logo, 2 of 5, locked"});
    for (const Row& row : rows)
        EXPECT_EQ(labels.rowLabel(row.info), QString::fromUtf8(row.expected)) << row.expected;
}

// build completes the request's config from the context and makes the editing area from it. The
// test reads the result back through the area, then calls completeConfig directly for a context
// that has almost nothing set.
TEST(SlideEditorHost, BuildsTheTextEditingAreaFromTheCompletedRequest)
{
    // Qt needs an application object before the first QWidget is constructed, so this has to come
    // first.
    core::testing::ensureApp();
    namespace real = model::testing::real;
    // The ids form one chain: slide s1 uses layout l1 of master m1, which uses theme t1.
    model::DocumentState state(real::unchecked({real::root({"s1"}, {"m1"}), real::theme("t1"),
                                                real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                                real::slide("s1", "l1")}));
    const auto renderer = core::EditorParts::renderer();
    engine::EditorController controller(state);
    engine::Notifier<std::optional<QString>> shown(QStringLiteral("s1"));
    engine::EditorAreaRequest request;
    request.document = &state;
    request.slide = &shown;
    request.painter = renderer.get();
    // The layouter belongs to the renderer that also paints, and the request holds plain pointers
    // to both, so the renderer must stay alive as long as the area uses them.
    request.layouter = &renderer->layouter();
    request.controller = &controller;
    // Number and font family are marker values: 7 must come through untouched, and the font family
    // must survive when the style is rebuilt from the palette.
    request.config.number = 7;
    request.config.style.fontFamily = QStringLiteral("Noto Sans");

    core::SlideEditorHostContext context;
    context.platform = OxTargetPlatform::windows;
    // The locale is American while the messages are German, so the checks can tell the sources
    // apart: inches can only follow from the locale, German prompts only from the messages.
    context.locale = l10n::Locale{QStringLiteral("en"), {}, QStringLiteral("US")};
    context.messages = core::lookupPellavoCoreLocalizations(l10n::Locale{QStringLiteral("de"), {}, {}});
    context.palette = ox::OxThemePalette::standardDark();
    // Declared after everything the request points to, the parent is destroyed first, and a child
    // area goes with it while the document, renderer and controller still exist.
    QWidget parent;
    engine::SlideTextEditArea* area = core::SlideEditorHost::build(request, context, &parent);
    ASSERT_TRUE(area);
    // This is the config that reached the canvas, not the local request.
    const engine::EditorAreaConfig& config = area->canvas().request().config;
    EXPECT_EQ(config.profile, InputProfile::windows());
    EXPECT_EQ(config.bindings, SlideEditorHost::bindingsFor(OxTargetPlatform::windows));
    EXPECT_EQ(config.rulerUnit, RulerUnit::inches);
    EXPECT_EQ(config.number, 7) << "the rest passes unchanged";
    ASSERT_TRUE(area->textKeys()) << "the text takes the platform's key map";
    // Callables cannot be compared for equality, so one key stands for the whole map: Ctrl+Y gives
    // redo on Windows.
    const QKeyEvent redo(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(area->textKeys()(redo), engine::TextIntent{engine::TextIntentKind::redo});
    EXPECT_EQ(config.style, engine::EditorAreaStyle::fromPalette(ox::OxThemePalette::standardDark(), QStringLiteral("Noto Sans")));
    ASSERT_TRUE(config.labels);
    EXPECT_EQ(config.labels->placeholderPrompt(model::PlaceholderRole::title),
              core::CoreEditorLabels(context.messages).placeholderPrompt(model::PlaceholderRole::title));
    // Without this check the previous one could also pass if both sides fell back to the neutral
    // prompt.
    EXPECT_NE(config.labels->placeholderPrompt(model::PlaceholderRole::title),
              engine::EditorLabels::neutral().placeholderPrompt(model::PlaceholderRole::title))
        << "the German prompt, not the neutral one";

    // Without messages or palette, the request's own labels and style stay.
    core::SlideEditorHostContext bare;
    bare.platform = OxTargetPlatform::macOS;
    // The context sets only a platform, so profile and ruler unit are still filled in: the mac
    // profile, and centimeters because no locale is given.
    const engine::EditorAreaConfig kept = SlideEditorHost::completeConfig(request.config, bare);
    EXPECT_FALSE(kept.labels);
    EXPECT_EQ(kept.style, request.config.style);
    EXPECT_EQ(kept.profile, InputProfile::macOS());
    EXPECT_EQ(kept.rulerUnit, RulerUnit::centimeters);
}

// The number symbols are shared by all renderers, not kept in each, so the order in which
// renderers are made decides the outcome.
TEST(EditorParts, TheLastLocaleCallbackSetsEveryRenderersChartNumbers)
{
    const auto american = core::EditorParts::renderer([] { return QStringLiteral("en_US"); });
    // The callback already counts once the renderer exists; nothing has to be drawn first. The
    // extra parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(render::ChartBuilder::symbolsOf(), (model::ChartNumberSymbols{".", ","}));
    const auto german = core::EditorParts::renderer([] { return QStringLiteral("de"); });
    EXPECT_EQ(render::ChartBuilder::symbolsOf(), (model::ChartNumberSymbols{",", "."}));
    // No callback here, so the German symbols from the renderer before it must remain.
    const auto plain = core::EditorParts::renderer();
    EXPECT_EQ(render::ChartBuilder::symbolsOf(), (model::ChartNumberSymbols{",", "."}))
        << "a renderer without a callback leaves the symbols alone";
    EXPECT_NE(&german->layouter(), &american->layouter()) << "each renderer lays text out on its own";
    // The shared symbols outlive this test, so the callback is replaced by an empty value to keep
    // German symbols out of later tests in the same process.
    render::ChartBuilder::symbolsOf.set({});
}

TEST(WorkspaceTabParts, PanelsFocusAndKeysAndAMasterSetOnce)
{
    // The caller supplies the editor's focus node and the canvas key; the parts make the nodes and
    // keys of the other panels themselves, with the fixed labels checked below.
    core::WorkspaceTabParts parts(std::make_shared<core::TabFocusNode>(QStringLiteral("editor-area")),
                                  core::TabViewKey{QStringLiteral("canvas")}, nullptr, nullptr,
                                  core::EditorParts::renderer(), nullptr);
    EXPECT_EQ(parts.editorFocus->debugLabel(), "editor-area");
    EXPECT_EQ(parts.slidePanelFocus->debugLabel(), "slide-panel");
    EXPECT_EQ(parts.sorterFocus->debugLabel(), "slide-sorter");
    EXPECT_EQ(parts.notesFocus->debugLabel(), "slide-notes");
    EXPECT_EQ(parts.masterPanelFocus->debugLabel(), "master-panel");
    EXPECT_EQ(parts.slidePanelKey.label, "slide-panel");
    EXPECT_EQ(parts.sorterKey.label, "slide-sorter");
    EXPECT_FALSE(parts.notesEditing.value());
    EXPECT_FALSE(parts.sorterVisible);
    EXPECT_FALSE(parts.ownsMaster());

    namespace real = model::testing::real;
    // Two slides are needed so that the current slide can change while the master follows.
    model::DocumentState state(real::unchecked({real::root({"s1", "s2"}, {"m1"}), real::theme("t1"),
                                                real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                                real::slide("s1", "l1"), real::slide("s2", "l1")}));
    engine::Notifier<std::optional<QString>> current(QStringLiteral("s1"));
    // Ownership moves into the parts, while the controller goes on following the current notifier,
    // which stays outside.
    parts.setMaster(std::make_unique<core::MasterViewController>(state, current));
    ASSERT_TRUE(parts.master());
    EXPECT_TRUE(parts.ownsMaster());
    EXPECT_EQ(parts.master()->shown().value(), "s1") << "starts with the panel's slide";
    current.set(QStringLiteral("s2"));
    EXPECT_EQ(parts.master()->shown().value(), "s2") << "follows the panel";
    // The master can be set only once. A second call throws std::logic_error instead of replacing
    // a controller that may already be in use.
    EXPECT_THROW(parts.setMaster(std::make_unique<core::MasterViewController>(state, current)), std::logic_error);
    // A shared int is enough as menus here, since the checks compare only which object is held and
    // not what it contains.
    const auto menus = std::make_shared<int>(1);
    parts.setMenus(menus);
    EXPECT_EQ(parts.menus(), menus);
    EXPECT_THROW(parts.setMenus(std::make_shared<int>(2)), std::logic_error);
    EXPECT_EQ(parts.menus(), menus) << "the first menus stay";
    // The parts are declared before the document state and the current notifier, so they outlive
    // both. Disposing here cuts the master's tie to the notifier while it still exists.
    parts.dispose();
    // The value has to differ from s2, or an unchanged master would prove nothing. The master
    // itself can still be read after dispose and keeps its last slide.
    current.set(QStringLiteral("s1"));
    EXPECT_EQ(parts.master()->shown().value(), "s2") << "a disposed master hears nothing";
}

} // namespace editor_host_test
