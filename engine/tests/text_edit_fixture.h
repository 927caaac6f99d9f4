// Decks with text for the text editing tests: shapes holding bodies built from
// runs, an editor showing slide s1, and a stand-in edit area that lays text out
// with the bundled fonts. Time stands still until a test moves the clock.
#pragma once

#include "engine/tests/editor_deck.h"
#include "engine/text_edit/sim_text_engine.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "render/tests/gui_app.h"
#include "render/text/slide_text_layouter.h"
#include "engine/tests/test_app.h"

#include <QApplication>
#include <QJsonObject>

namespace text_deck {

using namespace editor_deck;
using namespace pellavo::engine;
using namespace pellavo::model;

// The default props let a test write {"ab"} for a run that sets no formatting of its own.
struct Run {
    QString text;
    Ref<RunProps> props = RunProps::empty();
};

// Fills a fresh object through the callback, then hands it out as a Ref, so changes happen only
// before it is shared. The callback must be set: calling an empty std::function throws.
inline Ref<RunProps> runProps(const std::function<void(RunProps&)>& set)
{
    auto props = std::make_shared<RunProps>();
    set(*props);
    return props;
}

inline Ref<BodyProps> bodyProps(const std::function<void(BodyProps&)>& set)
{
    auto props = std::make_shared<BodyProps>();
    set(*props);
    return props;
}

// Paragraphs of runs; an attrs function may change each paragraph's attributes.
inline Ref<TextBody> body(const std::vector<std::vector<Run>>& paragraphs, Ref<BodyProps> props = BodyProps::empty(),
                          const std::function<void(int, ParagraphAttrs&)>& attrs = nullptr)
{
    // One outer entry makes one paragraph, so {{{"ab"}}, {{"cd"}}} reads as "ab\ncd". An empty
    // inner list gives a paragraph without runs.
    std::vector<Ref<Paragraph>> list;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        Paragraph::RunList runs;
        for (const Run& run : paragraphs[i])
            runs.push_back(TextRun::make(run.text, run.props));
        // Copies the shared defaults, so a change made by attrs stays in this one paragraph.
        auto a = std::make_shared<ParagraphAttrs>(*ParagraphAttrs::defaults());
        // Keys count from 1 and differ within the body. The key is set before attrs runs, so a
        // test may still replace it.
        a->key = int(i) + 1;
        if (attrs)
            attrs(int(i), *a);
        list.push_back(Paragraph::make(a, std::move(runs)));
    }
    return makeRef<TextBody>(TextBody{std::move(props), TextLevels::empty(), TextContent::make(std::move(list))});
}

// A shape with no fill and no line holding text (a text box), or filled.
inline Ref<ShapeObject> textShape(const QString& id, const EmuFrame& frame, Ref<TextBody> text, bool filled = false,
                                  const QString& parent = QStringLiteral("s1"))
{
    ObjectBase base = pellavo::model::testing::real::baseIn(parent, frame);
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = filled ? Ref<Fill>(ColorFill::make(FixedColor::make(0x336699))) : Ref<Fill>(NoFill::instance());
    auto stroke = std::make_shared<StrokeProps>();
    // The outline is off in both cases; filled changes only the interior.
    stroke->fill = NoFill::instance();
    appearance->stroke = stroke;
    base.appearance = appearance;
    return pellavo::model::testing::real::shapeWith(id, std::move(base), std::move(text));
}

// A table of two 72 pt columns and two 29.2 pt rows ("a" "b" / "c" "d"); merged
// joins the first row into one cell reading "merged".
inline Ref<TableObject> twoByTwoTable(const QString& id, bool merged,
                                      const EmuFrame& frame = EmuFrame(0, 0, 1828800, 741680))
{
    // A covered cell keeps its place in the row under the span of its neighbour, so each row has
    // as many entries as the table has columns.
    const auto cell = [](const QString& text, int columnSpan = 1, bool covered = false) {
        auto data = std::make_shared<TableCellData>();
        data->body = TextBody::plain(text);
        data->columnSpan = columnSpan;
        data->covered = covered;
        return Ref<TableCellData>(data);
    };
    std::vector<TableModel::Row> rows;
    rows.push_back(merged ? TableModel::Row{cell("merged", 2), cell("", 1, true)} : TableModel::Row{cell("a"), cell("b")});
    rows.push_back({cell("c"), cell("d")});
    // The sizes are in EMU, 12700 to the point: 914400 is 72 pt and 370840 is 29.2 pt. Two of each
    // add up to the default frame, 1828800 by 741680; another frame leaves these sizes as they
    // are.
    auto model = std::make_shared<TableModel>(std::vector<int64_t>{914400, 914400}, std::vector<int64_t>{370840, 370840},
                                              std::move(rows));
    return makeRef<TableObject>(id, pellavo::model::testing::real::baseIn(QStringLiteral("s1"), frame), model);
}

// Widgets need a QApplication; made before any other application object.
inline pellavo::render::FontRegistry& widgetFonts()
{
    // Has to run before the registry is asked for its fonts, so the application object already
    // exists when they load.
    pellavo::engine::testing::ensureTestApp();
    return gui_app::loadedRegistry();
}

// Stands in for the widget that shows the text. It counts focus requests instead of moving focus,
// and its origin of zero makes global and local positions the same.
class FakeArea final : public TextEditAreaLink {
public:
    FakeArea() : m_layouter(widgetFonts()) {}
    [[nodiscard]] pellavo::render::SlideTextLayouter& layouterRef() { return m_layouter; }
    void focusText() override { ++textFocus; }
    void focusCanvas() override { ++canvasFocus; }
    [[nodiscard]] QPointF globalOrigin() const override { return {}; }
    [[nodiscard]] pellavo::render::SlideTextLayouter* layouter() override { return &m_layouter; }
    [[nodiscard]] const FieldTextProvider& fieldText() override { return provider; }

    FieldTextProvider provider;
    int textFocus = 0;
    int canvasFocus = 0;

private:
    pellavo::render::SlideTextLayouter m_layouter;
};

// Ties a document, its editor and the text editing together for one test. It must stay where it
// was built, because the editing clock and the engine callbacks hold addresses inside it.
struct TextDeck {
    explicit TextDeck(const std::vector<EntityRef>& objects) : TextDeck(oneSlideDeck(objects)) {}
    explicit TextDeck(Presentation presentation)
        : ed(std::move(presentation)), text(SlideTextEditing::of(ed.controller))
    {
        // The editing reads the deck's own clock, so time passes only when a test or type()
        // advances it.
        text.clock = &ed.clock;
        text.attachArea(area);
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. The id must name an
    // object whose text can be edited, as the session is read straight after.
    SlideTextEditSession& open(const QString& id, std::optional<Vec2> at = std::nullopt, bool selectAll = false)
    {
        EXPECT_TRUE(text.editObject(id, at, selectAll)) << id.toStdString();
        return *text.session().value();
    }
    [[nodiscard]] SlideTextEditSession& session() const { return *text.session().value(); }
    // Gives an empty string for an object that is no shape and for a shape without a body, so an
    // empty result alone does not prove that the shape exists.
    [[nodiscard]] QString textOf(const QString& id) const
    {
        const auto shape = entityCast<ShapeObject>(ed.document.current()[id]);
        return shape && shape->text() ? shape->text()->plainText() : QString();
    }
    // One platform delta per code unit (or per whole surrogate pair), each waiting
    // stepMs first.
    void type(const QString& typed, int64_t stepMs = 100)
    {
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // A high surrogate takes the next unit with it, so "a" and an emoji make two deltas of
            // widths 1 and 2. A high surrogate at the very end goes alone.
            const qsizetype width = typed[i].isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
            ed.clock.advanceMs(stepMs);
            // Read again in each round, because the delta before it changed both the text and the
            // caret.
            const TextEditingState state = session().editingState();
            // The base lies after the extent when text was selected backwards, but a delta needs
            // its start first. With base 5 and extent 2, typing x replaces 2 to 5 and leaves the
            // caret at 3.
            const int lo = std::min(state.selectionBase, state.selectionExtent);
            const int hi = std::max(state.selectionBase, state.selectionExtent);
            TextEditingDelta delta;
            delta.oldText = state.text;
            delta.deltaText = typed.mid(i, width);
            delta.deltaStart = lo;
            delta.deltaEnd = hi;
            delta.selectionBase = delta.selectionExtent = lo + int(width);
            session().onPlatformDeltas({delta});
            // The loop adds one itself, so this skips only the second half of a pair.
            i += width - 1;
        }
    }
    // A simulated input method mirroring the open session.
    SimTextEngine& engine()
    {
        // Built on first use, which needs an open session. Later calls return the same engine,
        // with its queued selectors and composition intact.
        if (!sim) {
            sim = std::make_unique<SimTextEngine>([this](const QString& method, const QJsonObject& arguments) {
                sent.push_back(method);
                // Looks up the session at the moment of sending, so a call goes to whichever
                // session is open then.
                deliverToSession(session(), method, arguments);
            });
            // Sends the session's state back to the engine, so the next delta starts from the text
            // and caret the session really has. It is set once, on the session open at the first
            // call.
            session().mirror = [this](const TextEditingState& state) { sim->setEditingState(state); };
            // The mirror is for later states; the text and caret present now have to be given by
            // hand.
            sim->setEditingState(session().editingState());
        }
        return *sim;
    }
    [[nodiscard]] Ref<ResolvedBody> resolvedBody(const QString& id) const
    {
        // A new resolver for each call works on the current document, so edits made since the last
        // call show up.
        Resolver resolver(ed.document.current());
        return resolver.resolveObject(id)->body;
    }

    // Declared before ed, so it is built first, creating the application on the way, and destroyed
    // after the editor whose text editing it is attached to.
    FakeArea area;
    DeckEditor ed;
    // Refers to the editing that belongs to ed.controller, so ed has to be declared above it.
    SlideTextEditing& text;
    std::unique_ptr<SimTextEngine> sim;
    // The names of the engine's calls in the order sent, each noted before the session handles it.
    QStringList sent;
};

} // namespace text_deck
