// The editor bench as the developer commands drive it: its own deck in an editor
// area on a shown window, its mouse through Qt's delivery and the editor's gesture
// routing, its keys, its steps and its figures.
#include "core/dev/bench_pointer.h"
#include "core/dev/editor_bench.h"
#include "core/dev/editor_text_bench.h"
#include "core/app/workspace_tab_parts.h"
#include "core/tests/session_support.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/typing_frames.h"
#include "engine/viewport/slide_camera.h"
#include "model/base/sha256.h"
#include "model/decks/reference_decks.h"
#include "model/entity/link_action.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/text/autofit.h"
#include "model/text/body_props.h"
#include "model/text/text_body.h"

#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace pellavo::core::editor_bench_test {

using testing::await;
using Json = BenchJson;

// Decodes the literal as UTF-8. Scripts and expected texts here hold accents and Japanese letters
// such as "´,é" and "日本", so a Latin-1 conversion would turn them into other characters.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A meter that counts its runs; its report is one figure of its own.
class CountingMeter final : public BenchMeter {
public:
    void start() override { ++starts; }
    // Reports the starts so far, not the runs finished. A report therefore shows 1 after a bench's
    // first measurement, and a second measurement on the same bench brings starts to 2.
    BenchJson finish() override { return {{"medidor", starts}}; }
    QString label() const override { return QStringLiteral("medidor"); }
    int starts = 0;
};

// The four modifiers, held in a set.
class HeldKeys final : public BenchKeys {
public:
    // The name goes through known() first, so asking about a key outside the four throws
    // BenchError instead of answering false. The message is the one the bad-script table expects
    // for "k:+hyper".
    bool held(const QString& name) const override { return down.count(known(name)) > 0; }
    void set(const QString& name, bool on) override
    {
        // The set makes both directions repeatable: pressing a key that is already down, or
        // releasing one that is up, leaves the state as it was.
        if (on)
            down.insert(known(name));
        else
            down.erase(known(name));
    }
    Qt::KeyboardModifiers modifiers() const override
    {
        // Only Shift and Alt are turned into Qt flags. Holding meta or control is remembered in
        // the set and answered by held(), but it does not show in this value.
        Qt::KeyboardModifiers out;
        if (down.count(QStringLiteral("shift")))
            out |= Qt::ShiftModifier;
        if (down.count(QStringLiteral("alt")))
            out |= Qt::AltModifier;
        return out;
    }
    std::set<QString> down;

private:
    // Hands back the caller's own string by reference, so the result is good only while that
    // argument lives. The callers use it within the same expression.
    static const QString& known(const QString& name)
    {
        if (name != u"shift" && name != u"alt" && name != u"meta" && name != u"control")
            throw BenchError(QStringLiteral("tecla desconhecida: ") + name);
        return name;
    }
};

// A base listed before members that need the widget application.
struct AppFirst {
    // C++ builds base classes before members, so the application exists by the time Rig's QWidget
    // member is constructed. Qt does not allow a widget without a QApplication.
    AppFirst() { testing::ensureApp(); }
};

// The bench with a deck open in its area, on a shown window.
struct Rig : AppFirst {
    // The order matters. The text bench is built on a reference to the bench, the deck is opened
    // before its editor area is asked for, and the window is shown before settling, because
    // keyboard focus needs a visible window.
    explicit Rig(const char* deck = "j2")
    {
        auto meterOwned = std::make_unique<CountingMeter>();
        auto keysOwned = std::make_unique<HeldKeys>();
        // The raw pointers are taken before ownership moves into the bench. Moving a unique_ptr
        // does not move the object, so tests can go on reading the meter and the held keys through
        // them while the bench owns both.
        meter = meterOwned.get();
        keys = keysOwned.get();
        bench = std::make_unique<EditorBench>(std::move(meterOwned), std::move(keysOwned));
        text = std::make_unique<EditorTextBench>(*bench, [this](int ms) { return bench->delay(ms); });
        text->safeLink = [](const QString& address) -> std::optional<model::UrlLink> {
            if (!address.startsWith(u"https://"))
                return std::nullopt;
            return model::UrlLink{address};
        };
        window.resize(1280, 800);
        // Passing the window to the constructor installs the layout on it and gives the window
        // ownership, hence no delete. With zero margins the editor area fills the window.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bench->openDeck(q(deck));
        layout->addWidget(bench->editorArea(&window));
        window.show();
        opened = await(bench->settleAndFocus());
    }
    // The text bench goes first, because it holds a reference to the bench and its delay callback
    // calls into it. Both are gone before the window member is destroyed.
    ~Rig()
    {
        text.reset();
        bench.reset();
    }

    // Asks the bench for its controller at each call rather than keeping a reference from
    // construction, so the answer follows whatever the bench has open at that moment.
    engine::EditorController& controller() { return bench->liveController(); }
    // A rectangle on the shown slide at (x, y) points, w × h points.
    QString addRect(double x, double y, double w, double h)
    {
        engine::EditorToolSpec spec;
        spec.kind = engine::EditorToolKind::shape;
        spec.variant = q("rect");
        // The model counts in EMU, 12700 to the point. addRect(10, 20, 30, 40) therefore asks for
        // x 127000, y 254000, width 381000 and height 508000.
        const auto id = controller().createFromTool(spec, model::ObjectFrame{x * 12700, y * 12700, w * 12700, h * 12700});
        EXPECT_TRUE(id.has_value());
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded by the EXPECT above and the test goes on with an empty id.
        return id.value_or(QString());
    }
    model::EmuFrame frameOf(const QString& id)
    {
        // Looks the object up in the current document at each call, so a frame read after a drag
        // or an undo shows the new state. A frame kept from earlier is a plain copy to compare
        // with.
        const auto object = bench->document()->current().find<model::SlideObject>(id);
        if (!object) {
            ADD_FAILURE() << id.toStdString() << " is not on the slide";
            return model::EmuFrame();
        }
        return object->base().frameOrZero();
    }
    // Waits until the command has finished, so the reply describes the text after it. With empty
    // parameters it changes nothing and just reads the state, which several tests use.
    Json typed(BenchParams p) { return await(text->run(p)); }
    // Turns an exception into its message so that it can be compared like any value. A step that
    // does not throw gives "no failure", which matches none of the expected messages and so shows
    // up as a mismatch.
    std::string failure(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    // Declared before the benches, so it is built before them and outlives them. Child widgets
    // still in it are deleted along with it.
    QWidget window;
    CountingMeter* meter = nullptr;
    HeldKeys* keys = nullptr;
    std::unique_ptr<EditorBench> bench;
    std::unique_ptr<EditorTextBench> text;
    Json opened;
};

TEST(EditorBench, OpensItsDeckFocusedAndAnswersClosedOnceClosed)
{
    Rig rig;
    EXPECT_EQ(rig.opened["aberta"], true);
    EXPECT_EQ(rig.opened["baralho"], "j2");
    EXPECT_EQ(rig.opened["ferramenta"], "select");
    EXPECT_EQ(rig.opened["objetos"], Json::array());
    EXPECT_EQ(rig.opened["selecao"], Json::array());
    EXPECT_EQ(rig.opened["gesto"], false);
    EXPECT_EQ(rig.opened["naoSalvo"], false);
    EXPECT_EQ(rig.opened["foco"], true) << "the area has the keys once settled";
    EXPECT_EQ(rig.opened["desfazer"], nullptr);
    // The default scenario needs an object and this slide has none. That comes back as an error
    // reply rather than an exception, and the exact comparison shows that no figures go with it.
    EXPECT_EQ(await(rig.bench->measure({})), Json({{"error", "o slide não tem objeto para o cenário"}}));

    const QString id = rig.addRect(10, 20, 30, 40);
    const Json state = rig.bench->snapshot();
    ASSERT_EQ(state["objetos"].size(), 1u);
    // The box is reported in points, the model's EMU divided by 12700, so the numbers given to
    // addRect come back unchanged. A null parent marks an object that is in no group.
    EXPECT_EQ(state["objetos"][0], Json({{"id", id.toStdString()}, {"tipo", "shape"}, {"pai", nullptr},
                                          {"caixa", {10.0, 20.0, 30.0, 40.0}}, {"forma", "rect"}}));
    EXPECT_EQ(state["desfazer"], "create");
    EXPECT_EQ(state["naoSalvo"], true);

    rig.bench->close();
    EXPECT_FALSE(rig.bench->isOpen());
    EXPECT_EQ(rig.bench->snapshot(), Json({{"aberta", false}}));
    // Once closed, a snapshot still answers but actions throw. The result of runKey is dropped
    // without awaiting it, so the exception has to come out of the call itself.
    EXPECT_EQ(rig.failure([&] { (void)rig.bench->runKey({{q("teclas"), q("arrowLeft")}}); }), kBenchClosed);
    EXPECT_EQ(rig.failure([&] { (void)rig.bench->slideToGlobal(0, 0); }), kBenchClosed);
}

TEST(EditorBench, APointerScriptDragsAShapeThroughHitTestingAsOneStep)
{
    Rig rig;
    const QString id = rig.addRect(0, 0, 40, 60);
    const model::EmuFrame before = rig.frameOf(id);
    // The press at 10,20 lands inside the 40 × 60 pt rectangle at the origin, so hit testing picks
    // it up. The glide to 110,20 then carries it 100 pt, or 1270000 EMU, to the right.
    const Json after = await(rig.bench->runPointer({{q("roteiro"), q(" m:10,20 ; d ; g:110,20 ; u ")}}));
    const model::EmuFrame moved = rig.frameOf(id);
    // The tolerance is 12700 EMU, one point, because the drag travels through screen coordinates
    // and back and need not land on the exact EMU.
    EXPECT_NEAR(double(moved.x() - before.x()), 100 * 12700.0, 12700.0) << "the drag moved it 100 pt right";
    EXPECT_NEAR(double(moved.y() - before.y()), 0, 12700.0);
    EXPECT_EQ(after["desfazer"], "moveObjects");
    EXPECT_EQ(after["selecao"], Json::array({id.toStdString()}));
    EXPECT_EQ(after["gesto"], false);
    // Five undos are asked for but the history holds two steps, so undoing stops when it runs out
    // and lists only what it undid, newest first.
    const Json undone = await(rig.bench->stepHistory({{q("vezes"), q("5")}}, true));
    EXPECT_EQ(undone["passos"], Json::array({"moveObjects", "create"})) << "the drag was one step";
    EXPECT_TRUE(undone["objetos"].empty());
    // Without "vezes" a single step is redone. The creation comes back first, and the move stays
    // waiting as the next redo.
    const Json redone = await(rig.bench->stepHistory({}, false));
    EXPECT_EQ(redone["passos"], Json::array({"create"}));
    EXPECT_EQ(redone["refazer"], "moveObjects");
    EXPECT_EQ(rig.bench->pointer().pointerNumber(), 1001);
}

TEST(EditorBench, AHandleStepGrabsTheSelectedShapesHandle)
{
    Rig rig;
    const QString id = rig.addRect(100, 100, 100, 50);
    (void)rig.bench->selectIds({{q("ids"), id}});
    (void)await(rig.bench->runPointer({{q("roteiro"), q("a:bottomRight ; d ; g:250,200 ; u")}}));
    // The box spans 100 to 200 across and 100 to 150 down. Dragging its bottom-right corner to
    // 250,200 gives a width of 250 − 100 = 150 pt and a height of 200 − 100 = 100 pt.
    const model::EmuFrame f = rig.frameOf(id);
    EXPECT_EQ(f.x(), 100 * 12700) << "the top-left corner stays";
    EXPECT_NEAR(double(f.width()), 150 * 12700.0, 12700.0) << "the corner went to 250 pt";
    EXPECT_NEAR(double(f.height()), 100 * 12700.0, 12700.0);

    (void)rig.bench->selectIds({});
    // The selection was emptied just before, so the id in the reply can only come from the click.
    // The point 150,150 lies inside the resized box.
    const Json clicked = await(rig.bench->runPointer({{q("roteiro"), q("c:150,150")}}));
    EXPECT_EQ(clicked["selecao"], Json::array({id.toStdString()})) << "a click on the shape selects it";
    (void)await(rig.bench->runPointer({{q("roteiro"), q("cc:150,150")}}));
    EXPECT_EQ(rig.typed({})["editando"], id.toStdString()) << "a double click opens its text";
    (void)rig.typed({{q("sair"), q("1")}});
    // The editing session is left first so that the press meets the shape and not its open text.
    // The script has no u step, so the request does not wait for a release.
    const Json menu = await(rig.bench->runPointer({{q("roteiro"), q("m:150,150 ; d2 ; e:20")}}));
    EXPECT_EQ(menu["pedidos"].back(), "menu:" + id.toStdString()) << "the secondary button asks for the menu";
}

// Events the pointer made, without delivering them.
struct Recorded {
    explicit Recorded(BenchPointer& pointer)
    {
        // Replaces the pointer's delivery, so from here on no event reaches Qt or the editor. The
        // callback captures this object's address: a Recorded must not be copied or moved, and
        // must live as long as scripts are played.
        pointer.deliver = [this](const BenchPointerEvent& e) { events.push_back(e); };
    }
    // Keeps the order in which the events were made, so front() and back() of the result are the
    // first and last event of that kind since the list was last cleared.
    std::vector<BenchPointerEvent> of(BenchPointerEvent::Kind kind) const
    {
        std::vector<BenchPointerEvent> out;
        for (const auto& e : events) {
            if (e.kind == kind)
                out.push_back(e);
        }
        return out;
    }
    std::vector<BenchPointerEvent> events;
};

TEST(EditorBench, PointerScriptsGlideHoldAndFailAtTheirFirstBadStep)
{
    Rig rig;
    BenchPointer& pointer = rig.bench->pointer();
    Recorded rec(pointer);
    using Kind = BenchPointerEvent::Kind;

    // Steps are split at semicolons and trimmed, and blank ones are dropped, so stray separators
    // do no harm.
    EXPECT_TRUE(BenchPointer::parse(q(" ; ;  ")).empty());
    const auto steps = BenchPointer::parse(q(" g:1,2:3 ;u"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].text, q("g:1,2:3"));
    EXPECT_EQ(steps[0].op, q("g"));
    // Arguments are split at colons only. The pair "1,2" stays one argument, and the optional step
    // count follows as the second.
    EXPECT_EQ(steps[0].args, (QStringList{q("1,2"), q("3")}));
    EXPECT_EQ(steps[1].op, q("u"));
    EXPECT_TRUE(steps[1].args.isEmpty());

    await(pointer.play(q("m:0,0 ; d ; g:100,100")));
    ASSERT_EQ(rec.of(Kind::added).size(), 1u) << "the pointer enters once, before its first event";
    EXPECT_EQ(rec.events.front().kind, Kind::added);
    ASSERT_EQ(rec.of(Kind::down).size(), 1u);
    EXPECT_EQ(rec.of(Kind::down).front().pointer, 1001);
    const auto moves = rec.of(Kind::move);
    // A glide without a count takes ten steps. The m step before the press produces no move event,
    // so it does not add to this number.
    ASSERT_EQ(moves.size(), 10u);
    const QPointF start = rig.bench->slideToGlobal(0, 0);
    const QPointF end = rig.bench->slideToGlobal(100, 100);
    for (size_t i = 0; i < moves.size(); ++i) {
        // The glide is linear in global coordinates. Its first event is already a tenth of the way
        // along, not at the start, and the tenth lands exactly on the target.
        const QPointF expected = start + (end - start) * (double(i + 1) / 10);
        EXPECT_NEAR(moves[i].position.x(), expected.x(), 1e-9);
        EXPECT_NEAR(moves[i].position.y(), expected.y(), 1e-9);
        EXPECT_EQ(moves[i].pointer, 1001);
        EXPECT_EQ(moves[i].buttons, 1);
    }
    for (size_t i = 1; i < rec.events.size(); ++i)
        EXPECT_GE(rec.events[i].timeUs, rec.events[i - 1].timeUs) << "event times run forward";
    rec.events.clear();
    // The count of 1 makes the glide a single jump. After the release, d3 presses the third
    // button, whose bit in the mask is 4, and v then makes two moves: 1 + 2 = 3 in all. The new
    // press also takes the next pointer number, 1002.
    await(pointer.play(q("g:0,0:1 ; u ; d3 ; v:5,5:2")));
    EXPECT_EQ(rec.of(Kind::up).size(), 1u);
    EXPECT_EQ(rec.of(Kind::move).size(), 3u) << "one jump, then two steps with button 4 held";
    EXPECT_EQ(rec.of(Kind::move).back().buttons, 4);
    EXPECT_EQ(rec.of(Kind::move).back().pointer, 1002);
    // The offset of v is added to the global position without scaling, unlike the coordinates of m
    // and g, which are slide points and follow the zoom.
    EXPECT_EQ(pointer.position(), rig.bench->slideToGlobal(0, 0) + QPointF(5, 5)) << "v moves by its offset";
    EXPECT_TRUE(pointer.pressed());
    rec.events.clear();
    await(pointer.play(q("m:1,1")));
    EXPECT_EQ(rec.of(Kind::hover).size(), 1u) << "m hovers even while a button is held";
    EXPECT_TRUE(rec.of(Kind::move).empty());
    // The button pressed by d3 has been down across three scripts, since the pointer keeps its
    // state between plays. It is let go here so the scroll and key steps start unpressed.
    await(pointer.play(q("u")));
    EXPECT_FALSE(pointer.pressed());

    rec.events.clear();
    await(pointer.play(q("r:120")));
    ASSERT_EQ(rec.of(Kind::scroll).size(), 1u);
    EXPECT_EQ(rec.of(Kind::scroll).front().scroll, QPointF(0, 120));

    await(pointer.play(q("k:+shift")));
    EXPECT_TRUE(rig.keys->held(q("shift")));
    // The count is taken with Shift already down. The second "+shift" must leave it alone yet
    // still send a hover with no movement, and the release must raise it by exactly one.
    const int keys = pointer.keyEventsSent();
    rec.events.clear();
    await(pointer.play(q("k:+shift")));
    EXPECT_EQ(pointer.keyEventsSent(), keys) << "Shift already held: no key event";
    EXPECT_EQ(rec.of(Kind::hover).size(), 1u);
    EXPECT_EQ(rec.of(Kind::hover).front().delta, QPointF(0, 0));
    await(pointer.play(q("k:-shift")));
    EXPECT_FALSE(rig.keys->held(q("shift")));
    EXPECT_EQ(pointer.keyEventsSent(), keys + 1);

    // Each script fails with a message naming the offending step, argument or key. Numbers are
    // plain decimals, so "1e3" is refused, and the step count must fit an int: 99999999999 is
    // beyond 2147483647. A pair without its second half is quoted whole, as with "m:1".
    const struct {
        const char* script;
        const char* error;
    } bad[] = {
        {"m:5,5 ; x:1", "passo desconhecido: x:1"},
        {"a:rotate", "sem a alça rotate"},
        {"k:+hyper", "tecla desconhecida: hyper"},
        {"m:1,abc", "número inválido: abc"},
        {"g:1e3,2", "número inválido: 1e3"},
        {"m:1", "número inválido: 1"},
        {"m", "falta o argumento 1 de m"},
        {"g:1,1:99999999999", "número inválido: 99999999999"},
        {"e:x", "número inválido: x"},
    };
    for (const auto& c : bad) {
        rec.events.clear();
        // Declared inside the loop, so a script that fails to throw leaves an empty string and
        // cannot pass on the message of the script before it.
        std::string error;
        try {
            await(pointer.play(q(c.script)));
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.script;
    }
    // Steps run one by one until the bad one. The first script had already moved to 5,5, and since
    // none of the later scripts changed the position, their bad numbers were refused before any
    // movement.
    EXPECT_EQ(pointer.position(), rig.bench->slideToGlobal(5, 5)) << "the step before the unknown one ran";
}

TEST(EditorBench, KeysCommandsAndToolsReachTheEditor)
{
    Rig rig;
    const QString id = rig.addRect(100, 100, 50, 50);
    const Json selected = rig.bench->selectIds({{q("ids"), id}});
    EXPECT_EQ(selected["selecao"], Json::array({id.toStdString()}));
    const int64_t x0 = rig.frameOf(id).x();
    // "vezes" holds the key down: 3 means one press and two repeats. The nudges form one undo
    // entry, while the distance is three times that of a single press, as the checks below
    // establish.
    const Json pressed = await(rig.bench->runKey({{q("teclas"), q("arrowRight")}, {q("vezes"), q("3")}}));
    EXPECT_EQ(pressed["usada"], true);
    const int64_t step = rig.frameOf(id).x() - x0;
    EXPECT_GT(step, 0);
    EXPECT_EQ(await(rig.bench->stepHistory({}, true))["passos"], Json::array({"moveObjects"}))
        << "down and two repeats: one held step";
    EXPECT_EQ(rig.frameOf(id).x(), x0);
    (void)await(rig.bench->runKey({{q("teclas"), q("arrowRight")}}));
    EXPECT_EQ((rig.frameOf(id).x() - x0) * 3, step) << "the held key nudged three times";
    (void)await(rig.bench->stepHistory({}, true));

    const auto viaMeta = EditorBench::keyCombo(q("meta+shift+arrowLeft"));
    ASSERT_TRUE(viaMeta.has_value());
    // The combo's fields are the key, then primary, shift and alt. Shift and the primary modifier
    // are both set here, and alt is not.
    EXPECT_EQ(*viaMeta, (engine::EditorKeyCombo{Qt::Key_Left, true, true, false}));
    EXPECT_EQ(EditorBench::keyCombo(q("control+arrowLeft")), (engine::EditorKeyCombo{Qt::Key_Left, true, false, false}))
        << "meta and control both stand for the primary modifier";
    // An unknown modifier such as "hyper" is passed over, but an unknown key makes the whole
    // combination nullopt, as the next check shows with f5.
    EXPECT_EQ(EditorBench::keyCombo(q("alt+hyper+tab")), (engine::EditorKeyCombo{Qt::Key_Tab, false, false, true}));
    EXPECT_EQ(EditorBench::keyCombo(q("shift+f5")), std::nullopt);
    const int64_t big0 = rig.frameOf(id).x();
    EXPECT_EQ(await(rig.bench->runKey({{q("teclas"), q("shift+arrowLeft")}}))["usada"], true);
    // step / 3 is one plain nudge. Movement to the left is negative, so being less than −step / 3
    // means that Shift covered more than a plain arrow does.
    EXPECT_LT(rig.frameOf(id).x() - big0, -step / 3) << "shift nudges further than a plain arrow";
    EXPECT_EQ(await(rig.bench->runKey({{q("teclas"), q("shift+f5")}})), Json({{"error", "tecla desconhecida: f5"}}));

    const Json deleted = await(rig.bench->runCommand({{q("nome"), q("delete")}}));
    EXPECT_EQ(deleted["podia"], true);
    EXPECT_EQ(deleted["fez"], true);
    EXPECT_TRUE(deleted["objetos"].empty()) << "the selected shape went";
    // A zoom of 8 is the top of the camera's range; the caret test sees a request for 20 held to
    // it. zoomIn therefore has nowhere to go and reports both that it could not run and that it
    // did not.
    rig.controller().camera().setPose(rig.controller().camera().x(), rig.controller().camera().y(), 8);
    const Json zoom = await(rig.bench->runCommand({{q("nome"), q("zoomIn")}}));
    EXPECT_EQ(zoom["podia"], false);
    EXPECT_EQ(zoom["fez"], false);
    const Json unknown = await(rig.bench->runCommand({{q("nome"), q("voar")}}));
    EXPECT_EQ(unknown["error"], "comando desconhecido");
    // An unknown command answers with the full list of names. Both the count and the position of
    // "delete" are fixed here, so adding or reordering commands means updating these numbers.
    EXPECT_EQ(unknown["comandos"].size(), 39u);
    EXPECT_EQ(unknown["comandos"][2], "delete");
    (void)await(rig.bench->runCommand({{q("nome"), q("zoomOut")}, {q("aoSlide"), q("1")}}));
    // The "aoSlide" parameter sent along with zoomOut set this view option, and it stays set after
    // the command has finished.
    EXPECT_TRUE(rig.controller().viewOptions().value().alignToSlide);

    // Pairs the requested name with the tool the editor then shows. A shape without a variant
    // becomes a rectangle, and an unknown name falls back to the selection tool, as does leaving
    // the name out.
    const struct {
        const char* name;
        const char* shown;
    } tools[] = {
        {"shape:ellipse", "shape:ellipse"}, {"shape", "shape:rect"}, {"hand", "hand"},   {"textBox", "textBox"},
        {"line", "line"},                   {"connector", "connector"}, {"pencil", "select"},
    };
    for (const auto& t : tools)
        EXPECT_EQ(await(rig.bench->runTool({{q("nome"), q(t.name)}}))["ferramenta"], t.shown) << t.name;
    EXPECT_EQ(await(rig.bench->runTool({}))["ferramenta"], "select");
}

TEST(EditorBench, ADroppedPictureHasRealBytesOfItsSizeAndTheirDigest)
{
    Rig rig;
    const Json dropped = await(rig.bench->runDrop({}));
    ASSERT_TRUE(dropped["imagem"].is_string());
    const QString id = QString::fromStdString(dropped["imagem"].get<std::string>());
    const model::Presentation& deck = rig.bench->document()->current();
    const auto image = deck.find<model::ImageObject>(id);
    ASSERT_NE(image, nullptr);
    const auto items = image->mediaIds();
    ASSERT_FALSE(items.isEmpty());
    const auto item = deck.find<model::MediaItem>(items.first());
    ASSERT_NE(item, nullptr);
    // Builds the picture a second time to compare size and digest with the dropped one. This works
    // only while benchPicture gives identical bytes for identical dimensions; anything random or
    // time-based in the PNG would break it.
    const QByteArray png = EditorBench::benchPicture(800, 600);
    EXPECT_EQ(item->byteSize(), png.size());
    EXPECT_EQ(item->digest(), model::sha256Hex(png));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(800, 600));
    EXPECT_EQ(item->pixelWidth(), 800);
    const model::EmuFrame f = image->base().frameOrZero();
    // 6858000 EMU are 540 pt, so the picture stands 270 pt tall, and the 4:3 ratio makes it 360 pt
    // wide. The tolerance of 2 EMU leaves room for rounding.
    EXPECT_NEAR(double(f.height()), 6858000 / 2.0, 2);
    EXPECT_NEAR(double(f.width()) / double(f.height()), 4.0 / 3.0, 1e-3);

    const Json placed = await(rig.bench->runDrop({{q("largura"), q("40")}, {q("altura"), q("30")}, {q("x"), q("100")},
                                                   {q("y"), q("50.5")}}));
    const auto small = deck.find<model::ImageObject>(QString::fromStdString(placed["imagem"].get<std::string>()));
    ASSERT_NE(rig.bench->document()->current().find<model::ImageObject>(
                  QString::fromStdString(placed["imagem"].get<std::string>())),
              nullptr);
    const auto placedImage = rig.bench->document()->current().find<model::ImageObject>(
        QString::fromStdString(placed["imagem"].get<std::string>()));
    const model::EmuFrame g = placedImage->base().frameOrZero();
    // The drop point becomes the centre, not the corner, so half the size is added back to the
    // frame's origin before comparing. The y of 50.5 shows that fractions of a point are accepted.
    EXPECT_NEAR(double(g.x() + g.width() / 2), 100 * 12700.0, 12700.0) << "centred where it was dropped";
    EXPECT_NEAR(double(g.y() + g.height() / 2), 50.5 * 12700.0, 12700.0);
    EXPECT_EQ(QImage::fromData(EditorBench::benchPicture(0, -3)).size(), QSize(1, 1)) << "never an empty picture";
    (void)small;
}

TEST(EditorBench, MeasurementParametersAreReadAsTheirRulesSay)
{
    // Whole numbers are held between 10 and 5000, so "-5" becomes 10. Text that is not a whole
    // number, "1.5" included, counts as absent and gives the default of 240 instead of being
    // rounded.
    const struct {
        const char* quadros;
        int n;
    } frames[] = {{"3", 10}, {"100000", 5000}, {"abc", 240}, {nullptr, 240}, {"600", 600}, {"-5", 10}, {"1.5", 240}};
    for (const auto& c : frames) {
        BenchParams p;
        if (c.quadros)
            p[q("quadros")] = q(c.quadros);
        EXPECT_EQ(EditorBench::framesParam(p), c.n) << (c.quadros ? c.quadros : "absent");
    }
    const auto zooms = EditorBench::zoomSteps(10);
    ASSERT_EQ(zooms.size(), 11u);
    EXPECT_EQ(zooms.front(), 0.25);
    EXPECT_EQ(zooms.back(), 4.0);
    // The steps are spaced by ratio, not by difference. From 0.25 to 4 is a factor of 16, and
    // halfway is its square root: 0.25 × 4 = 1. Even spacing would give 2.125.
    EXPECT_NEAR(zooms[5], 1.0, 1e-12);

    // The same rule as for frames, with its own limits: 10 to 2000 keys, and 200 when the value is
    // missing or unreadable.
    const struct {
        const char* teclas;
        int n;
    } keys[] = {{"3", 10}, {"99999", 2000}, {"abc", 200}, {nullptr, 200}, {"150", 150}};
    for (const auto& c : keys) {
        BenchParams p;
        if (c.teclas)
            p[q("teclas")] = q(c.teclas);
        EXPECT_EQ(EditorTextBench::keysParam(p), c.n);
    }
    std::vector<int> rhythm;
    for (int i = 0; i < 8; ++i)
        rhythm.push_back(EditorTextBench::rhythmMs(i));
    // The pause depends on the key's index alone, so repeated runs type at the same uneven pace.
    // It grows by 7 ms from 31 to 73, then drops to 37 where 80 would have come next.
    EXPECT_EQ(rhythm, (std::vector<int>{31, 38, 45, 52, 59, 66, 73, 37}));
}

TEST(EditorBench, AZoomRunSetsElevenPosesAndReportsWhatItMeasured)
{
    Rig rig;
    // A fixed ratio keeps the report independent of the screen the test runs on.
    rig.bench->pixelRatio = [] { return std::optional<double>(1.5); };
    std::vector<double> zooms;
    engine::SlideCamera& camera = rig.controller().camera();
    const auto listener = camera.addListener([&zooms, &camera] {
        // Notifications that leave the zoom unchanged are skipped, so the list holds one entry per
        // zoom reached. The lambda refers to locals of this test and is removed once the run has
        // ended.
        if (zooms.empty() || zooms.back() != camera.zoom())
            zooms.push_back(camera.zoom());
    });
    // The result is not awaited yet. The next line can then see that measuring() is already true
    // when the call returns, before the run is waited for.
    auto measured = rig.bench->measure({{q("cenario"), q("zoom")}, {q("quadros"), q("10")}});
    EXPECT_TRUE(rig.bench->measuring()) << "a run under way is marked";
    const Json report = await(measured);
    camera.removeListener(listener);
    EXPECT_FALSE(rig.bench->measuring());
    EXPECT_EQ(report["quadrosPedidos"], 10);
    EXPECT_EQ(report["cenario"], "zoom");
    EXPECT_EQ(report["baralho"], "j2");
    // The zoom scenario works on an empty slide: it names no object and changes nothing in the
    // document, whereas the default drag scenario refuses such a slide.
    EXPECT_EQ(report["objeto"], nullptr);
    EXPECT_EQ(report["objetosNoSlide"], 0);
    EXPECT_EQ(report["zoom"], 4.0);
    EXPECT_EQ(report["mudancas"], 0);
    EXPECT_EQ(report["pixelRatio"], 1.5);
    EXPECT_EQ(report["medidor"], 1) << "the meter's report is in it, from one run";
    EXPECT_EQ(rig.meter->starts, 1);
    EXPECT_GE(report["duracaoMs"].get<int64_t>(), 0);
    EXPECT_EQ(report["janela"], Json::array({camera.viewportWidth(), camera.viewportHeight()}));
    EXPECT_GT(camera.viewportWidth(), 0);
    ASSERT_GE(zooms.size(), 11u);
    // Only the last eleven entries are compared, because the listener may already have recorded
    // zooms set before the run's own poses. Ten frames need eleven poses, both ends included.
    const std::vector<double> last(zooms.end() - 11, zooms.end());
    EXPECT_EQ(last, EditorBench::zoomSteps(10));
}

TEST(EditorBench, DragAndResizeRunsMeasureTheObjectWithAShadow)
{
    Rig rig("tipico");
    const Json state = rig.bench->snapshot();
    ASSERT_FALSE(state["objetos"].empty());
    // Without "cenario" the run is a drag, and without "objeto" the bench picks the target itself.
    // The id it reports is reused for the resize below, so both runs act on the same object.
    const Json report = await(rig.bench->measure({{q("quadros"), q("10")}}));
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_EQ(report["cenario"], "arrastar");
    EXPECT_EQ(report["baralho"], "tipico");
    EXPECT_EQ(report["objetosNoSlide"], int(state["objetos"].size()));
    ASSERT_TRUE(report["objeto"].is_string());
    EXPECT_EQ(rig.bench->snapshot()["selecao"], Json::array({report["objeto"]})) << "the dragged object is selected";
    EXPECT_GE(report["mudancas"].get<int>(), 1) << "the drag moved it";
    EXPECT_FALSE(rig.bench->pointer().pressed()) << "the drag ends released";

    const QString id = QString::fromStdString(report["objeto"].get<std::string>());
    const model::EmuFrame before = rig.frameOf(id);
    const Json resized =
        await(rig.bench->measure({{q("cenario"), q("redimensionar")}, {q("objeto"), id}, {q("quadros"), q("10")}}));
    ASSERT_FALSE(resized.contains("error")) << resized.dump();
    EXPECT_EQ(resized["objeto"], id.toStdString());
    EXPECT_NE(rig.frameOf(id).width(), 0);
    // Checked for exact equality against the frame left by the drag. A resize that also shifted
    // the object's left edge would be caught even by a single EMU.
    EXPECT_EQ(rig.frameOf(id).x(), before.x()) << "a corner handle leaves the opposite corner";
    EXPECT_EQ(rig.meter->starts, 2);
}

TEST(EditorBench, TypingFiguresFollowTheirRules)
{
    // With no samples the summary holds only the count. The other figures are left out rather than
    // given as zero, so a reader must check "n" first.
    EXPECT_EQ(EditorTextBench::timingSummary({}), Json({{"n", 0}}));
    EXPECT_EQ(EditorTextBench::timingSummary({5.0}),
              Json({{"n", 1}, {"p50", 5.0}, {"p90", 5.0}, {"p99", 5.0}, {"max", 5.0}, {"media", 5.0}}));
    // Samples may arrive unsorted. The percentiles are actual samples, not interpolated: of 1, 2,
    // 3 and 4 the p50 is 3, the upper of the two in the middle, while the mean is 10 / 4 = 2.5.
    EXPECT_EQ(EditorTextBench::timingSummary({4.0, 2.0, 1.0, 3.0}),
              Json({{"n", 4}, {"p50", 3.0}, {"p90", 4.0}, {"p99", 4.0}, {"max", 4.0}, {"media", 2.5}}));
    EXPECT_EQ(EditorTextBench::timingSummary({1.0 / 3, 2.0 / 3}),
              Json({{"n", 2}, {"p50", 0.67}, {"p90", 0.67}, {"p99", 0.67}, {"max", 0.67}, {"media", 0.5}}))
        << "rounded to two decimals";
    // A tie keeps the sample for both candidates.
    EXPECT_EQ(EditorTextBench::centroid({5.0}, {1.0}, {4.0, 6.0}, 4.0), 5.0);
    EXPECT_EQ(EditorTextBench::centroid({5.0}, {1.0}, {4.0, 6.0}, 6.0), 5.0);
    EXPECT_EQ(EditorTextBench::centroid({4.9}, {1.0}, {4.0, 6.0}, 6.0), std::nullopt);
    // Weights of 0.2 + 0.2 make 0.4, too little ink for a result, so there is none. In the next
    // case the result is (1 × 1 + 4 × 3) / 4 = 3.25.
    EXPECT_EQ(EditorTextBench::centroid({1.0, 3.0}, {0.2, 0.2}, {2.0}, 2.0), std::nullopt) << "below 0.5";
    EXPECT_EQ(EditorTextBench::centroid({1.0, 4.0}, {1.0, 3.0}, {2.0}, 2.0), 3.25) << "weighted";
    // With the last argument false, a pixel counts only if it is opaque, grey and dark. With it
    // true the colour does not matter and the weight is the alpha share, 51 / 255 = 0.2.
    EXPECT_EQ(EditorTextBench::inkWeight(0, 0, 0, 255, false), 1.0);
    EXPECT_EQ(EditorTextBench::inkWeight(255, 0, 0, 255, false), 0.0) << "not grey";
    EXPECT_EQ(EditorTextBench::inkWeight(240, 240, 240, 255, false), 0.0) << "near white";
    EXPECT_EQ(EditorTextBench::inkWeight(0, 0, 0, 200, false), 0.0);
    EXPECT_NEAR(EditorTextBench::inkWeight(255, 0, 0, 51, true), 0.2, 1e-12);
    // A rate of zero or below is treated as 60 Hz, about 16667 µs a frame, so callers never divide
    // by an unknown refresh rate.
    EXPECT_EQ(EditorTextBench::framePeriodUs(0), EditorTextBench::framePeriodUs(60));
    EXPECT_EQ(EditorTextBench::framePeriodUs(-1), 1000000.0 / 60);
    EXPECT_EQ(EditorTextBench::framePeriodUs(120), 1000000.0 / 120);
}

TEST(EditorBench, TypingComposesThroughTheInputEngineOfTheSession)
{
    Rig rig;
    const QString id = rig.addRect(100, 100, 300, 80);
    // Typing before any text is open, and opening an id that is not there, both come back as error
    // replies. The session remains usable, and the real edit opens right after.
    EXPECT_EQ(rig.typed({{q("digitar"), q("x")}})["error"], "nenhum texto em edição: texto editar=<id>");
    EXPECT_EQ(rig.typed({{q("editar"), q("nada")}})["error"], "a edição de nada não abriu");
    const Json opened = rig.typed({{q("editar"), id}});
    ASSERT_EQ(opened["editando"], id.toStdString()) << opened.dump();
    EXPECT_EQ(opened["foco"], "texto");
    const Json typed = rig.typed({{q("digitar"), q("ab")}});
    EXPECT_EQ(typed["texto"], "ab");
    EXPECT_EQ(typed["textoDoSistema"], "ab");
    EXPECT_EQ(typed["teclado"]["ligado"], true);
    ASSERT_TRUE(typed["teclado"]["cliente"].is_number());
    const auto client = typed["teclado"]["cliente"];
    EXPECT_EQ(rig.text->clientId(), client.get<int>());
    // The bars separate the successive marked texts, "k" then "ka", and the candidate replaces the
    // last of them. Only the chosen letter stays, and a null "composicao" shows that nothing is
    // left marked.
    const Json composed = rig.typed({{q("compor"), q("k|ka")}, {q("candidato"), q("か")}});
    EXPECT_EQ(composed["texto"], "abか");
    EXPECT_EQ(composed["composicao"], nullptr);
    EXPECT_EQ(composed["teclado"]["cliente"], client) << "the bound engine and its id were reused";
    // Giving up a composition removes its marked letters altogether, so the text is the same as
    // before "s" was composed.
    const Json abandoned = rig.typed({{q("compor"), q("s|su")}, {q("desistir"), q("1")}});
    EXPECT_EQ(abandoned["texto"], "abか");
    EXPECT_EQ(abandoned["composicao"], nullptr);
    const Json unknown = rig.typed({{q("voar"), q("1")}});
    EXPECT_EQ(unknown["error"], "comando de texto desconhecido");

    (void)rig.typed({{q("selecao"), q("0,2")}});
    const Json coloured = rig.typed({{q("formato"), q("cor:#12ABEF")}});
    EXPECT_EQ(coloured["podia"], true);
    // The colour comes back as six hex digits without the leading #. Five digits are refused in
    // the check below, with a reply that holds only the error.
    EXPECT_EQ(coloured["paragrafos"][0]["trechos"][0]["cor"], "12ABEF");
    EXPECT_EQ(coloured["paragrafos"][0]["trechos"][0]["texto"], "ab");
    EXPECT_EQ(rig.typed({{q("formato"), q("cor:12ABE")}}), Json({{"error", "formato desconhecido: cor:12ABE"}}));
    EXPECT_EQ(rig.typed({{q("formato"), q("tamanho")}}), Json({{"error", "formato desconhecido: tamanho"}}));
    const Json one = rig.typed({{q("selecao"), q("1")}});
    // A single number places a collapsed caret. In the next case the unreadable second half is
    // read as 0, and the pair keeps its order as [2, 0] instead of being sorted into a range.
    EXPECT_EQ(one["selecao"], Json::array({1, 1}));
    const Json back = rig.typed({{q("selecao"), q("2,x")}});
    EXPECT_EQ(back["selecao"], Json::array({2, 0}));

    // One undo goes straight back to the colour. The refused formats and the two selection changes
    // in between are therefore not steps of their own.
    const Json undone = rig.typed({{q("desfazer"), q("1")}});
    EXPECT_EQ(undone["paragrafos"][0]["trechos"][0].contains("cor"), false) << "the colour was undone";
    const Json redone = rig.typed({{q("refazer"), q("1")}});
    EXPECT_EQ(redone["paragrafos"][0]["trechos"][0]["cor"], "12ABEF");

    const Json left = rig.typed({{q("sair"), q("1")}});
    EXPECT_EQ(left["editando"], nullptr);
    const auto shape = rig.bench->document()->current().find<model::ShapeObject>(id);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->text()->plainText(), q("abか")) << "the typed text is in the deck";
}

TEST(EditorBench, EachTextFormatReachesTheSelectedLetters)
{
    Rig rig;
    const QString id = rig.addRect(100, 100, 300, 80);
    (void)rig.typed({{q("editar"), id}});
    (void)rig.typed({{q("digitar"), q("abcd")}});
    // Selects the first two letters again before each format, so every call hits the same run. The
    // formats pile up from call to call, and later lines rely on what earlier ones set.
    const auto formatted = [&rig](const char* format) {
        (void)rig.typed({{q("selecao"), q("0,2")}});
        const Json reply = rig.typed({{q("formato"), q(format)}});
        EXPECT_EQ(reply["podia"], true) << format;
        return reply;
    };
    EXPECT_EQ(formatted("negrito")["paragrafos"][0]["trechos"][0]["negrito"], true);
    EXPECT_EQ(formatted("italico")["paragrafos"][0]["trechos"][0]["italico"], true);
    // Only checks that some style is on. The exact name of the underline or strike style is not
    // fixed by this test.
    EXPECT_NE(formatted("sublinhado")["formato"]["sublinhado"], "none");
    EXPECT_NE(formatted("tachado")["formato"]["tachado"], "none");
    // Sizes are in hundredths of a point, so 2400 is 24 pt. "maior" then goes to some larger size,
    // and "menor" must come back to exactly 2400.
    EXPECT_EQ(formatted("tamanho:2400")["paragrafos"][0]["trechos"][0]["tamanho"], 2400);
    EXPECT_GT(formatted("maior")["paragrafos"][0]["trechos"][0]["tamanho"].get<int>(), 2400);
    EXPECT_EQ(formatted("menor")["paragrafos"][0]["trechos"][0]["tamanho"], 2400) << "one step down again";
    const Json reset = formatted("redefinir");
    // A reset removes the entries instead of setting them to false or to a default, so the test
    // looks for missing keys.
    EXPECT_FALSE(reset["paragrafos"][0]["trechos"][0].contains("negrito")) << reset.dump();
    EXPECT_FALSE(reset["paragrafos"][0]["trechos"][0].contains("tamanho"));
    EXPECT_EQ(formatted("alinhar:direita")["formato"]["alinhamento"], "right");
    EXPECT_EQ(formatted("lista:marcadores")["formato"]["lista"], "bullets");
    // Levels are changed by signed steps, not set outright. That is why "nivel:2" is among the
    // refused formats below.
    EXPECT_EQ(formatted("nivel:+1")["paragrafos"][0]["nivel"], 1);
    EXPECT_EQ(formatted("nivel:-1")["paragrafos"][0]["nivel"], 0);
    EXPECT_EQ(formatted("lista:numeros")["formato"]["lista"], "numbers");
    EXPECT_EQ(formatted("lista:nenhuma")["formato"]["lista"], "none");
    EXPECT_EQ(formatted("fonte:Liberation Serif")["podia"], true);
    for (const char* bad : {"alinhar:meio", "lista:estrelas", "nivel:2", "fonte:", "tamanho:x", "voar"})
        EXPECT_EQ(rig.typed({{q("formato"), q(bad)}})["error"], std::string("formato desconhecido: ") + bad) << bad;
}

TEST(EditorBench, DeadKeysSelectorsAndNewLinesReachTheTextAsTheSystemSendsThem)
{
    Rig rig;
    const QString id = rig.addRect(100, 100, 300, 120);
    (void)rig.typed({{q("editar"), id}});
    const Json dead = rig.typed({{q("morta"), q("´,é")}});
    EXPECT_EQ(dead["texto"], "é") << "the accent waits marked, then the letter replaces it";
    EXPECT_EQ(dead["composicao"], nullptr);
    const Json lines = rig.typed({{q("digitar"), q("ab\\ncd")}, {q("devagar"), q("1")}});
    EXPECT_EQ(lines["texto"], "éab\ncd");
    EXPECT_EQ(lines["paragrafos"].size(), 2u);
    EXPECT_EQ(lines["linhas"], 2);
    EXPECT_EQ(lines["linhaDoCursor"], 1);
    // Offsets count the line break too: é, a, b, the break, c and d make 6. The caret's line is
    // counted from zero, so 1 is the second of the two.
    EXPECT_EQ(lines["selecao"], Json::array({6, 6}));
    ASSERT_TRUE(lines["cursorNoSlide"].is_object()) << lines.dump();
    EXPECT_GT(lines["cursorNoSlide"]["x"].get<double>(), 100);
    // The box runs from 100 to 400 pt across and from 100 to 220 pt down, which gives the limits
    // used for the caret here.
    EXPECT_LT(lines["cursorNoSlide"]["x"].get<double>(), 400);
    EXPECT_GT(lines["cursorNoSlide"]["y"].get<double>(), 100) << "the caret is inside the box";
    EXPECT_LT(lines["cursorNoSlide"]["y"].get<double>(), 220);
    EXPECT_GT(lines["cursorNaTela"]["altura"].get<double>(), 0);
    EXPECT_EQ(lines["giroNaTela"], 0.0);
    EXPECT_EQ(lines["caixa"], Json::array({100.0, 100.0, 300.0, 120.0}));
    EXPECT_EQ(lines["sentido"], "horizontal");
    const Json erased = rig.typed({{q("seletor"), q("deleteBackward:")}, {q("vezes"), q("2")}});
    EXPECT_EQ(erased["texto"], "éab\n") << "two letters erased";
    // A candidate without "compor" is inserted directly at the caret, here on the empty second
    // line left by the two deletions.
    const Json picked = rig.typed({{q("candidato"), q("日本")}});
    EXPECT_EQ(picked["texto"], "éab\n日本");
    const Json unknown = rig.typed({{q("voar"), q("1")}, {q("alto"), q("2")}});
    EXPECT_EQ(unknown["error"], "comando de texto desconhecido");
    // The names come back in alphabetical order, not in the order they were given.
    EXPECT_EQ(unknown["parametros"], Json::array({"alto", "voar"}));
    const auto shape = rig.bench->document()->current().find<model::ShapeObject>(id);
    // The editing session is still open at this point, so typed text reaches the document as it is
    // entered and does not wait for "sair".
    EXPECT_EQ(shape->text()->plainText(), q("éab\n日本")) << "what the system typed is in the deck";
}

TEST(EditorBench, TypingIsMeasuredKeyByKeyThroughTheInputEngine)
{
    Rig rig("texto");
    rig.text->refreshRate = [] { return 0.0; };
    // The switch is a static shared by the whole process. A run with "aquecido" set to 0 turns it
    // off for its duration, so a run that did not restore it would affect the tests after it.
    const bool warmBefore = engine::TypingFrames::enabled;
    // The 3 keys asked for are raised to the minimum of 10, which is the number the counts below
    // expect. A rhythm of 0 leaves out the pauses between keys.
    const Json report = await(
        rig.text->measureTyping({{q("teclas"), q("3")}, {q("ritmo"), q("0")}, {q("aquecido"), q("0")}}));
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_EQ(engine::TypingFrames::enabled, warmBefore) << "the switch is put back";
    EXPECT_FALSE(rig.bench->measuring());
    EXPECT_EQ(report["cenario"], "digitar");
    EXPECT_EQ(report["quadrosQuentes"], false);
    EXPECT_EQ(report["ritmoMs"], 0);
    EXPECT_EQ(report["baralho"], "texto");
    EXPECT_EQ(report["teclas"], 10);
    EXPECT_EQ(report["letrasNoDocumento"], 10);
    EXPECT_EQ(report["deltas"], 10) << "one delta per typed key";
    EXPECT_EQ(report["divergencias"], 0);
    EXPECT_EQ(report["hz"], 0.0);
    EXPECT_EQ(report["fundoRegravado"], 0) << "typing re-records the typed box, not the slide behind it";
    EXPECT_GE(report["ativaRegravou"].get<int>(), 1);
    // How many keys get a frame of their own depends on the machine, so the test sets only an
    // upper bound and then checks that the other figures agree with it. With no such key the
    // percentage is null, as there is nothing to divide by.
    const int withFrame = report["teclasComQuadro"].get<int>();
    EXPECT_LE(withFrame, 10);
    EXPECT_EQ(report["daTeclaAoFimDoQuadroMs"]["n"], withFrame);
    EXPECT_EQ(report["noPrimeiroQuadroPorCento"].is_null(), withFrame == 0);
    const Json state = rig.typed({});
    ASSERT_TRUE(state["texto"].is_string()) << state.dump();
    // Ten keys type the letters a to j. Only the ending is checked, so text already in the box
    // does not matter. The box is still being edited after the run.
    EXPECT_TRUE(QString::fromStdString(state["texto"].get<std::string>()).endsWith(q("abcdefghij")));
    EXPECT_EQ(state["editando"], report["objeto"]);
}

TEST(EditorBench, TheDrawnCaretStandsWhereTheLettersAre)
{
    Rig rig;
    const Json report = await(rig.text->measureCaret({{q("cenario"), q("cursor")}}));
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_EQ(report["tamanhoPt"], 40.0);
    EXPECT_EQ(report["fonte"], "Liberation Sans");
    // Each pair is a rotation and a zoom. The zoom changes fastest, so entries 0 to 2 share
    // rotation 0, and the box ends at 90 degrees, which the snapshot below confirms.
    const double order[9][2] = {{0, 0.25}, {0, 1}, {0, 4}, {30, 0.25}, {30, 1}, {30, 4}, {90, 0.25}, {90, 1}, {90, 4}};
    ASSERT_EQ(report["medidas"].size(), 9u) << report.dump(2);
    for (size_t i = 0; i < 9; ++i) {
        const Json& m = report["medidas"][i];
        EXPECT_EQ(m["giro"], order[i][0]) << i;
        EXPECT_EQ(m["zoom"], order[i][1]) << i;
        EXPECT_EQ(m["zoomDaCamera"], order[i][1]) << i;
        EXPECT_EQ(m["letrasMedidas"], 8) << m.dump();
        EXPECT_GT(m["avancoPx"].get<double>(), 0) << m.dump();
        // The drawn caret may differ by at most one screen pixel, both from the computed position
        // and from the letter itself, at every rotation and zoom.
        EXPECT_LE(m["cursorContraOCalculadoPx"].get<double>(), 1.0) << m.dump();
        EXPECT_LE(m["cursorContraALetraPx"].get<double>(), 1.0) << m.dump();
    }
    // Entries 0 and 2 have the same rotation at zooms 0.25 and 4, and 4 / 0.25 = 16. The advance
    // in pixels must grow by that factor, give or take one pixel.
    EXPECT_NEAR(report["medidas"][2]["avancoPx"].get<double>(), 16 * report["medidas"][0]["avancoPx"].get<double>(), 1)
        << "the advance grows with the zoom";
    const Json state = rig.bench->snapshot();
    EXPECT_EQ(state["objetos"].back()["id"], report["objeto"]) << "the measured box stays on the slide";
    EXPECT_EQ(state["objetos"].back()["giro"], 90);
    EXPECT_EQ(state["desfazer"], "rotateObjects");

    // Zooms outside the camera's range are held to it instead of being refused: 20 becomes 8 and
    // 0.05 becomes 0.1. The size of 1800 is in hundredths of a point and is reported as 18.
    const Json clamped = await(rig.text->measureCaret(
        {{q("cenario"), q("cursor")}, {q("zooms"), q("20,0.05")}, {q("giros"), q("0")}, {q("tamanho"), q("1800")}}));
    ASSERT_EQ(clamped["medidas"].size(), 2u) << clamped.dump();
    EXPECT_EQ(clamped["medidas"][0]["zoomDaCamera"], 8.0);
    EXPECT_EQ(clamped["medidas"][1]["zoomDaCamera"], 0.1);
    EXPECT_EQ(clamped["tamanhoPt"], 18.0);
    // One unreadable item in a list stops the whole run with an exception, not an error reply. The
    // message names both the parameter and the item.
    EXPECT_EQ(rig.failure([&] { (void)await(rig.text->measureCaret({{q("cenario"), q("cursor")}, {q("giros"), q("0,x")}})); }),
              "número inválido em giros: x");
}

TEST(EditorBench, TextShortcutsLinksPastesAndFitsReachTheOpenText)
{
    Rig rig;
    const QString id = rig.addRect(100, 100, 300, 80);
    (void)rig.typed({{q("editar"), id}});
    (void)rig.typed({{q("digitar"), q("abcd")}});
    (void)rig.typed({{q("selecao"), q("0,2")}});

    const Json bold = rig.typed({{q("atalho"), q("bold")}});
    EXPECT_EQ(bold["acao"], "true");
    // Compares the whole run, so "ab" must have been split from "cd" and must carry bold and no
    // other direct format.
    EXPECT_EQ(bold["paragrafos"][0]["trechos"][0], Json({{"texto", "ab"}, {"negrito", true}}));
    const Json unknown = rig.typed({{q("atalho"), q("voar")}});
    EXPECT_EQ(unknown["error"], "atalho desconhecido ou sem foco: voar");
    ASSERT_EQ(unknown["atalhos"].size(), 17u);
    EXPECT_EQ(unknown["atalhos"][9], "link");
    EXPECT_EQ(unknown["atalhos"][16], "selectAll");

    // Refused by the check installed in Rig. The reply carries the error and the address next to
    // the usual text state, which shows that the letters stayed unlinked.
    const Json refused = rig.typed({{q("link"), q("javascript:alert(1)")}});
    EXPECT_EQ(refused["error"], "o endereço não é um link seguro");
    EXPECT_EQ(refused["recusado"], "javascript:alert(1)");
    EXPECT_FALSE(refused["paragrafos"][0]["trechos"][0].contains("link"));
    const Json linked = rig.typed({{q("link"), q("https://example.org/a")}});
    EXPECT_EQ(linked["paragrafos"][0]["trechos"][0]["link"], "https://example.org/a");
    EXPECT_EQ(linked["formato"]["link"], "https://example.org/a");
    EXPECT_FALSE(rig.typed({{q("semLink"), q("1")}})["paragrafos"][0]["trechos"][0].contains("link"));

    (void)rig.typed({{q("selecao"), q("0,2")}});
    const Json copied = rig.typed({{q("copiar"), q("1")}});
    EXPECT_EQ(rig.bench->clipboard().contents().text, q("ab"));
    EXPECT_EQ(copied["texto"], "abcd");
    (void)rig.typed({{q("selecao"), q("4")}});
    // The caret was put at 4, the end of "abcd", so the copied "ab" is appended. Cutting the range
    // 4 to 6 afterwards restores the original text for the steps below.
    const Json pastedInside = rig.typed({{q("colar"), q("1")}});
    EXPECT_EQ(pastedInside["colou"], true);
    EXPECT_EQ(pastedInside["texto"], "abcdab");
    (void)rig.typed({{q("selecao"), q("4,6")}});
    const Json cut = rig.typed({{q("recortar"), q("1")}});
    EXPECT_EQ(cut["texto"], "abcd");

    const auto ownPort = rig.controller().clipboard;
    // Takes the controller's clipboard away so that the paste from outside has to lend it one. The
    // checks then show that the loan was reported and ended, with the port null again, before the
    // real one is put back.
    rig.controller().clipboard = nullptr;
    const Json pasted = rig.typed({{q("colarDeFora"), q("x\\ny")}, {q("semFormato"), q("1")}});
    EXPECT_EQ(pasted["colou"], true);
    EXPECT_EQ(pasted["portaDeProvaEmprestada"], true);
    EXPECT_EQ(pasted["texto"], "abcdx\ny");
    EXPECT_EQ(pasted["paragrafos"].size(), 2u);
    EXPECT_EQ(rig.controller().clipboard, nullptr) << "the controller got its own port back";
    rig.controller().clipboard = ownPort;

    const Json shrunk = rig.typed({{q("ajuste"), q("encolher")}});
    // The fit changes the shape and not its letters, so the newest undo entry is an object format
    // even though the text is still open.
    EXPECT_EQ(shrunk["desfazer"], "formatObjects");
    EXPECT_EQ(rig.bench->document()->current().find<model::ShapeObject>(id)->text()->props->autofit->mode,
              model::AutofitMode::shrinkText);
    EXPECT_EQ(rig.typed({{q("fecharDialogo"), q("1")}})["fechou"], false) << "no dialog to close";

    (void)rig.typed({{q("sair"), q("1")}});
    (void)rig.bench->selectIds({{q("ids"), q("")}});
    // With the edit left and the selection emptied there is no shape to fit, so the reply is the
    // error alone.
    EXPECT_EQ(rig.typed({{q("ajuste"), q("crescer")}}), Json({{"error", "sem uma forma em edição ou selecionada"}}));
}

TEST(EditorBench, PlaceholdersOfTheSlideAreListedWithTheirCentres)
{
    Rig rig("tipico");
    const Json listed = rig.typed({{q("reservados"), q("1")}});
    // This command answers with the list alone, without the text state that other commands return.
    ASSERT_EQ(listed.size(), 1u) << "nothing but the list";
    const Json& list = listed["reservados"];
    ASSERT_GE(list.size(), 2u) << listed.dump();
    const model::Presentation& deck = rig.bench->document()->current();
    for (const Json& entry : list) {
        const auto object = deck.find<model::SlideObject>(QString::fromStdString(entry["id"].get<std::string>()));
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->base().placeholder.has_value());
        EXPECT_EQ(entry["papel"], model::placeholderRoleName(object->base().placeholder->role).toStdString());
        const auto bounds = rig.controller().boundsOf({object->id()});
        ASSERT_TRUE(bounds.has_value());
        // The bounds are in EMU, so the centre is divided by 12700 to compare in points. The
        // margin of 0.01 pt allows for rounding in the report.
        EXPECT_NEAR(entry["x"].get<double>(), (bounds->x + bounds->width / 2) / 12700, 0.01);
        EXPECT_NEAR(entry["y"].get<double>(), (bounds->y + bounds->height / 2) / 12700, 0.01);
    }
}

TEST(EditorBench, ATabTakenOverKeepsItsControllerAndGetsTheMediaAndTheKeys)
{
    // No Rig is used here, so the application has to be made by hand before the first widget.
    testing::ensureApp();
    model::DocumentState document(model::benchDeck(q("j2")).first);
    auto controller = std::make_shared<engine::EditorController>(document);
    // The deck is built a second time just for its slide id. This relies on benchDeck giving the
    // same id for the same name each time.
    const QString first = model::benchDeck(q("j2")).second;
    controller->setSlide(first);
    engine::Notifier<std::optional<QString>> slide;
    slide.set(first);
    QWidget window;
    window.resize(600, 400);
    auto* canvas = new QWidget(&window);
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->resize(600, 400);
    window.show();
    auto focus = std::make_shared<TabFocusNode>(q("aba"));
    focus->attach(canvas);
    std::map<QString, QByteArray> media;
    BenchTabEditing tab;
    tab.canvas = [canvas] { return canvas; };
    tab.controller = controller;
    // The tab holds plain pointers to the document and the slide notifier, and its media callback
    // refers to a local map. All of them must outlive the bench.
    tab.document = &document;
    tab.focus = focus;
    tab.slide = &slide;
    tab.addMedia = [&media](const QString& id, const QByteArray& bytes) { media[id] = bytes; };

    // Declared after everything the tab points to, so the bench is destroyed before the things it
    // borrows.
    EditorBench bench(std::make_unique<CountingMeter>(), std::make_unique<HeldKeys>());
    const Json adopted = await(bench.adoptTab(tab));
    EXPECT_TRUE(bench.tabMode());
    EXPECT_EQ(adopted["baralho"], "aba");
    EXPECT_EQ(adopted["slide"], first.toStdString());
    EXPECT_EQ(adopted["slideDaAba"], first.toStdString());
    EXPECT_EQ(adopted["foco"], true) << "the tab's own widget has the keys";
    EXPECT_EQ(bench.areaContext(), canvas);
    EXPECT_EQ(bench.areaOrigin(), QPointF(canvas->mapToGlobal(QPoint(0, 0))));

    const Json dropped = await(bench.runDrop({{q("largura"), q("40")}, {q("altura"), q("30")}}));
    ASSERT_TRUE(dropped["imagem"].is_string()) << dropped.dump();
    const auto image = document.current().find<model::ImageObject>(QString::fromStdString(dropped["imagem"]));
    ASSERT_NE(image, nullptr) << "the picture went into the tab's document";
    const auto item = document.current().find<model::MediaItem>(image->mediaIds().first());
    // The document keeps only the item's description, such as its digest, and the bytes arrive
    // through addMedia under the same id. The digest check ties the two together.
    ASSERT_EQ(media.count(item->id()), 1u) << "its bytes went to the tab's session";
    EXPECT_EQ(item->digest(), model::sha256Hex(media[item->id()]));
    EXPECT_EQ(QImage::fromData(media[item->id()]).size(), QSize(40, 30));

    bench.close();
    EXPECT_FALSE(bench.isOpen());
    EXPECT_FALSE(bench.tabMode());
    EXPECT_FALSE(controller->disposed()) << "the tab's controller is only borrowed";
    EXPECT_EQ(bench.areaContext(), nullptr);
    // After giving a tab back, the same bench can open a deck of its own. The borrowed controller
    // must survive this as well, not just the close.
    bench.openDeck(q("trinta"));
    EXPECT_EQ(bench.snapshot()["baralho"], "trinta");
    EXPECT_FALSE(controller->disposed());
}

TEST(EditorBench, ATypingRunNeedsATextBoxAndAnEditPlacesItsCaretAsAsked)
{
    Rig rig;
    EXPECT_EQ(await(rig.text->measureTyping({})), Json({{"error", "o slide não tem uma caixa de texto"}}));
    EXPECT_EQ(await(rig.text->measureTyping({{q("objeto"), q("nada")}})), Json({{"error", "a edição de nada não abriu"}}));
    // Both runs above ended early with an error, and neither may leave the bench marked as
    // measuring.
    EXPECT_FALSE(rig.bench->measuring());
    const QString id = rig.addRect(100, 100, 300, 80);
    (void)rig.typed({{q("editar"), id}});
    (void)rig.typed({{q("digitar"), q("abcdef")}});
    (void)rig.typed({{q("sair"), q("1")}});
    // "tudo" selects from 0 to 6, the six letters of "abcdef". Without it the same edit ends in a
    // collapsed caret at 6, so the two calls differ only in that parameter.
    const Json all = rig.typed({{q("editar"), id}, {q("tudo"), q("1")}});
    EXPECT_EQ(all["selecao"], Json::array({0, 6})) << "tudo selects the whole text";
    (void)rig.typed({{q("sair"), q("1")}});
    const Json atEnd = rig.typed({{q("editar"), id}});
    EXPECT_EQ(atEnd["selecao"], Json::array({6, 6})) << "without a point the caret goes to the end";
    (void)rig.typed({{q("sair"), q("1")}});
    const double left = atEnd["cursorNoSlide"]["x"].get<double>() - 1000; // far left of the box
    (void)left;
    const Json atStart = rig.typed({{q("editar"), id}, {q("x"), q("101")}, {q("y"), q("140")}});
    ASSERT_TRUE(atStart["selecao"].is_array()) << atStart.dump();
    // The point 101,140 is one point inside the box's left edge. Only the default position at the
    // end is ruled out; the exact offset the editor picks is not fixed.
    EXPECT_NE(atStart["selecao"], Json::array({6, 6})) << "a point given, the editor places the caret, not the bench: "
                                                     << atStart.dump();
}

} // namespace pellavo::core::editor_bench_test
