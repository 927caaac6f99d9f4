/*
 * Drives text editing with a simulated input engine, to time keystrokes and to check typing in
 * tables. The engine's deltas go to the open session, and the session's mirror sends its state
 * back, which keeps the two in step. runTyping sets up its own editor, types a fixed text with a
 * paint after each character and reports times, lengths and undo steps; tabAndTypeInTables works
 * on the caller's editor and throws on failure. Both edit the document they are given.
 */
#include "engine/text_edit/typing_run.h"

#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene_object.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/sim_text_engine.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_boundaries.h"
#include "engine/text_edit/text_edit_overlay.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/edits/table_ops.h"
#include "model/table/table_model.h"
#include "model/resolve/field_context.h"
#include "model/text/text_body.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

namespace pellavo::engine {

using namespace model;

namespace {

// Six code points a unit; the sixth (the composed one with an input method) never
// starts a word, so compositions never hide a word start.
const QString& fixedText()
{
    static const QString text = QString::fromUtf8("Héllo çava, 日本語で 😀über! ñandú naïve 中文字 😀 Straße café 한국어를. ");
    return text;
}

// An area without a view: focus requests do nothing and the origin is zero. It keeps a reference
// to the layouter, which must outlive it.
class RunArea final : public TextEditAreaLink {
public:
    explicit RunArea(render::SlideTextLayouter& layouter) : m_layouter(layouter) {}
    void focusText() override {}
    void focusCanvas() override {}
    [[nodiscard]] QPointF globalOrigin() const override { return {}; }
    [[nodiscard]] render::SlideTextLayouter* layouter() override { return &m_layouter; }
    [[nodiscard]] const FieldTextProvider& fieldText() override { return m_fields; }

private:
    render::SlideTextLayouter& m_layouter;
    FieldTextProvider m_fields = &FieldContext::plain;
};

// The first visible, unlocked shape with text, slide by slide, or with longest the
// one whose text is longest.
std::optional<std::pair<QString, QString>> textShape(EditorController& editor, bool longest)
{
    std::optional<std::pair<QString, QString>> best;
    // Below zero, so the first match is taken whatever its length; the strict comparison further
    // down keeps the earlier of two equally long texts.
    qsizetype bestLength = -1;
    for (const auto& slide : editor.document().current().slides()) {
        // The scene is read after the slide is set. This changes the editor, which stays on the
        // last slide looked at.
        editor.setSlide(slide->id());
        const auto scene = editor.scene();
        for (const QString& id : scene->childIds(std::nullopt)) {
            scene->forEachLeaf(id, [&](const SceneObject& leaf) {
                const auto shape = entityCast<ShapeObject>(leaf.object());
                if (!shape || !shape->text() || shape->text()->isBlank() || leaf.locked() || leaf.hidden())
                    return true;
                const qsizetype length = shape->text()->plainText().size();
                if (length > bestLength) {
                    best = std::pair{slide->id(), leaf.id()};
                    bestLength = length;
                }
                // True goes on to the next leaf; without longest the walk ends at the first match.
                return longest;
            });
            if (best && !longest)
                return best;
        }
    }
    return best;
}

// The first visible, unlocked table, slide by slide.
std::optional<std::pair<QString, QString>> firstTable(EditorController& editor)
{
    for (const auto& slide : editor.document().current().slides()) {
        editor.setSlide(slide->id());
        const auto scene = editor.scene();
        for (const QString& id : scene->childIds(std::nullopt)) {
            const auto object = scene->objectFor(id);
            if (object && entityCast<TableObject>(object->object()) && !object->locked() && !object->hidden())
                return std::pair{slide->id(), id};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<QString, QString>> typingTargetOf(EditorController& editor, TypingTarget target)
{
    return target == TypingTarget::firstTableCell ? firstTable(editor)
                                                  : textShape(editor, target == TypingTarget::longestShape);
}

// Repeats the fixed text until it has the given number of UTF-16 units. A surrogate pair is never
// split, so the result can be one unit short: the first emoji begins after 17 units, and
// typingText(18) therefore returns 17. Zero or a negative count gives an empty text.
QString typingText(int units)
{
    QString text;
    const QString& unit = fixedText();
    while (text.size() < units) {
        for (qsizetype i = 0; i < unit.size() && text.size() < units; ++i) {
            const bool pair = unit[i].isHighSurrogate();
            if (pair && text.size() + 2 > units)
                return text;
            text += unit.mid(i, pair ? 2 : 1);
            i += pair ? 1 : 0;
        }
    }
    return text;
}

// Counts the changes from a non-word to a word character. A low surrogate is skipped, so a pair is
// judged once, at its first half. If letters are word characters and the space is not, "ab cd"
// gives 2.
int wordStarts(const QString& text)
{
    int starts = 0;
    bool previousWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate())
            continue;
        const bool word = TextBoundaries::isWordChar(text, i);
        starts += word && !previousWord ? 1 : 0;
        previousWord = word;
    }
    return starts;
}

TypingRunResult runTyping(DocumentState& document, render::SlideTextLayouter& layouter, int units, bool ime,
                          TypingTarget where)
{
    TypingRunResult result;
    // Editor and text editing share a clock that moves only when told to, so the pauses between
    // keys do not depend on the machine's speed.
    ManualEditorClock clock;
    EditorController editor(document, {.clock = &clock});
    editor.setViewSize(1280, 720);
    QStringList problems;
    editor.onProblem = [&problems](const std::exception& error) { problems << QString::fromUtf8(error.what()); };
    const bool cell = where == TypingTarget::firstTableCell;
    const auto target = typingTargetOf(editor, where);
    if (!target) {
        result.error = cell ? QStringLiteral("no table") : QStringLiteral("no shape with text");
        return result;
    }
    // The search may have left the editor on another slide, as it does when the longest text is
    // not on the last one.
    editor.setSlide(target->first);
    RunArea area(layouter);
    SlideTextEditing& text = SlideTextEditing::of(editor);
    text.clock = &clock;
    text.attachArea(area);
    const bool opened = cell ? SlideTableEditing::of(editor).editTable(target->second, std::nullopt, false) &&
                                   text.editCell(target->second, 0, 0)
                             : text.editObject(target->second);
    if (!opened) {
        result.error = QStringLiteral("the text of %1 did not open").arg(target->second);
        return result;
    }
    const auto session = text.session().value();
    result.lengthBefore = int(session->plainText().size());
    const size_t stepsBefore = document.history().undoList().size();

    SimTextEngine engine([&session](const QString& method, const QJsonObject& arguments) {
        deliverToSession(*session, method, arguments);
    });
    session->mirror = [&engine](const TextEditingState& state) { engine.setEditingState(state); };
    // The engine needs the session's text and selection before the first key, as its deltas
    // describe changes to the text it holds.
    engine.setEditingState(session->editingState());

    TextEditOverlayPainter overlay;
    overlay.geometry = [&text] { return text.boxGeometry(); };
    overlay.transform = [&text] { return text.textTransform(); };
    overlay.session = session.get();
    QImage canvas(1280, 720, QImage::Format_ARGB32_Premultiplied);

    const QString typed = typingText(units);
    int codePoint = 0;
    QElapsedTimer timer;
    for (qsizetype i = 0; i < typed.size(); ++i, ++codePoint) {
        const qsizetype width = typed[i].isHighSurrogate() ? 2 : 1;
        const QString character = typed.mid(i, width);
        i += width - 1;
        // Simulated time, moved on before the timer starts, so it is no part of the measured
        // keystroke.
        clock.advanceMs(100);
        timer.start();
        // With an input method, characters 5, 11, 17 and so on, counted from 0, are first marked
        // as composing and then committed; the time of such a key covers both steps.
        if (ime && codePoint % 6 == 5) {
            engine.setMarkedText(character, int(character.size()));
            engine.insertText(character);
        } else {
            engine.insertText(character);
        }
        {
            QPainter painter(&canvas);
            overlay.paint(painter, canvas.size());
        }
        result.keystrokeMicros.push_back(double(timer.nsecsElapsed()) / 1000.0);
        // This early return leaves typed, lengthAfter and undoSteps at their initial values but
        // keeps the times measured so far.
        if (session->closed()) {
            result.error = QStringLiteral("the session closed while typing");
            return result;
        }
    }
    result.typed = int(typed.size());
    result.lengthAfter = int(session->plainText().size());
    text.close();
    // Read after close, so a step recorded by closing counts too. Steps from before the run are
    // taken off: 3 before and 10 after give 7.
    result.undoSteps = int(document.history().undoList().size() - stepsBefore);
    result.expectedSteps = wordStarts(typed);
    if (!problems.isEmpty())
        result.error = problems.join(QStringLiteral("; "));
    return result;
}

// Presses Tab in each visible, unlocked table of the current slide until a row is added, types
// into the new row and returns how many tables passed. The first failure throws
// std::runtime_error, so later tables are not tried.
int tabAndTypeInTables(EditorController& editor, render::SlideTextLayouter& layouter)
{
    RunArea area(layouter);
    SlideTextEditing& text = SlideTextEditing::of(editor);
    text.attachArea(area);
    SlideTableEditing& tables = SlideTableEditing::of(editor);
    // The area is a local of this function, so it is detached before the throw destroys it.
    const auto fail = [&](const QString& why) {
        text.detachArea(area);
        throw std::runtime_error(why.toStdString());
    };
    int done = 0;
    const auto scene = editor.scene();
    QStringList ids;
    for (const QString& id : scene->childIds(std::nullopt)) {
        const auto object = scene->objectFor(id);
        if (object && entityCast<TableObject>(object->object()) && !object->locked() && !object->hidden())
            ids << id;
    }
    for (const QString& id : ids) {
        // Looked up anew on each call: an edit replaces the table object, and a kept reference
        // would go on showing the old row count.
        const auto table = [&] { return entityCast<TableObject>(editor.document().current()[id]); };
        if (!tables.editTable(id))
            fail(QStringLiteral("table %1 did not open").arg(id));
        const int rows = table()->model()->rowCount();
        const int cells = int(TableOps::coveredPositions(*table()->model()).size());
        for (int presses = 0; table()->model()->rowCount() == rows; ++presses) {
            const auto session = text.session().value();
            // The bound ends the loop if no row is ever added: with cells at 4, five presses are
            // made before it fails.
            if (!session || presses > cells)
                fail(QStringLiteral("Tab added no row to table %1").arg(id));
            session->handleIntent({TextIntentKind::level, true, true, 1});
        }
        const auto session = text.session().value();
        const auto cell = text.cellTarget();
        // rows is the old count and so the index of the new row: a table of 3 rows gets row 3.
        if (!session || !cell || cell->row != rows || cell->column != 0)
            fail(QStringLiteral("the new row of table %1 did not open").arg(id));
        SimTextEngine engine([&session](const QString& method, const QJsonObject& arguments) {
            deliverToSession(*session, method, arguments);
        });
        session->mirror = [&engine](const TextEditingState& state) { engine.setEditingState(state); };
        engine.setEditingState(session->editingState());
        engine.insertText(QStringLiteral("x"));
        // The mirror refers to engine, which is destroyed at the end of this round, so it is
        // cleared first.
        session->mirror = nullptr;
        tables.exit();
        if (table()->model()->cellAt(rows, 0).body->plainText() != u"x")
            fail(QStringLiteral("the typing did not reach table %1").arg(id));
        ++done;
    }
    text.detachArea(area);
    return done;
}

} // namespace pellavo::engine
