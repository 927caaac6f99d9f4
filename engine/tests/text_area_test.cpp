// The text views: the in-place area over the editor canvas and the notes editor,
// driven by Qt events offscreen.
#include "engine/tests/text_edit_fixture.h"

#include "engine/editor/scene/editor_scene.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/text_body_editor.h"
#include "model/document/slide.h"
#include "model/objects/placeholder.h"
#include "model/style/appearance_props.h"
#include "model/style/outer_shadow.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QInputMethod>
#include <QScreen>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace text_deck;
namespace render = pellavo::render;

// Pins down when a press joins the series of the one before. The cases put the limits at 4 in
// straight-line distance and 500000 microseconds, both inclusive. At (2.8, 2.8) the distance is
// about 3.96, so the press counts 2, although the two coordinates add up to 5.6. At 4.01, or one
// microsecond past half a second, the count starts over at 1.
TEST(TextClicks, CountPressesCloseInSpaceAndTime)
{
    struct Case {
        QPointF at;
        int64_t micros;
        int count;
    };
    // Each press after one at (0, 0), time 0, that counted 1.
    const Case cases[] = {
        {{4, 0}, 100000, 2},
        {{0, 4.01}, 100000, 1},
        {{0, 0}, 510000, 1},
        {{2.8, 2.8}, 500000, 2},
        {{0, 0}, 500001, 1}, // just past half a second: a new click
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtTextInput::nextClickCount(1, {0, 0}, 0, c.at, c.micros), c.count) << c.at.x() << "," << c.at.y();
    // A count of 0 stands for no press yet, so the first call gives 1 although it lies only 0.1 s
    // after time 0 and in the same spot.
    int count = 0;
    std::vector<int> series;
    for (int i = 0; i < 4; ++i) {
        // Each press comes 100000 microseconds after the last at the same point, well within both
        // limits. The 1 in fourth place can therefore come only from the count itself, which goes
        // round after 3 instead of reaching 4.
        count = QtTextInput::nextClickCount(count, {0, 0}, i * 100000, {0, 0}, (i + 1) * 100000);
        series.push_back(count);
    }
    EXPECT_EQ(series, (std::vector<int>{1, 2, 3, 1}));
}

// Puts a real SlideTextEditArea over the document, controller and text of a TextDeck, so the tests
// can send Qt events to it and read the result from the deck. The request is filled with addresses
// of this struct's own members, so an AreaDeck has to stay where it was built. The optional
// profile and key lookup are handed on to the area as they come.
struct AreaDeck {
    explicit AreaDeck(const std::vector<EntityRef>& objects, std::optional<InputProfile> profile = std::nullopt,
                      QtTextInput::TextKeyLookup keys = {})
        : deck(objects), renderer({}, deck.area.layouterRef()), slide(QStringLiteral("s1"))
    {
        frames.setFrameRequester([] {});
        EditorAreaRequest request;
        request.document = &deck.ed.document;
        request.slide = &slide;
        request.painter = &renderer;
        request.layouter = &deck.area.layouterRef();
        request.controller = &deck.ed.controller;
        request.pictures = &pictures;
        request.config.profile = profile;
        request.images = &images;
        // The deck comes with an area of its own already attached to the text. It is taken off
        // before the widget is made, so the text has one view to answer to. That first area still
        // supplies the layouter, for both the renderer and the request.
        deck.text.detachArea(deck.area);
        area = std::make_unique<SlideTextEditArea>(request, nullptr, std::move(keys));
        // The tests' coordinates depend on this size. With it a point of the slide shows as one
        // pixel, shifted by 24: a box top at 100 pt lies at view y 124 and x 250 pt at 274, which
        // the test of the handles counts on. Another size may change zoom and shift, and presses
        // given in plain pixels would then miss their targets.
        area->resize(1008, 588);
        area->show();
        area->activateWindow();
    }
    // Sends one mouse event straight to the canvas; through the type it also serves for moves,
    // releases and double clicks. sendEvent returns after the event was handled, so a test can
    // check the outcome on the next line.
    void press(QPointF at, uint64_t ms, QEvent::Type type = QEvent::MouseButtonPress,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        // After a release the button is no longer held, so the set of held buttons is empty. For a
        // press or a move it holds the button, which is what makes a move a drag.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, at, area->canvas().mapToGlobal(at), button, buttons, modifiers);
        // The time is the caller's, in milliseconds, and not the clock's. Whether two presses make
        // a double click is thus decided by the numbers in the test and not by the speed of the
        // machine.
        event.setTimestamp(ms);
        QCoreApplication::sendEvent(&area->canvas(), &event);
    }
    // A whole click: the release follows 20 ms after the press at the same point, so it is neither
    // a drag nor a long hold.
    void click(QPointF at, uint64_t ms)
    {
        press(at, ms);
        press(at, ms + 20, QEvent::MouseButtonRelease);
    }

    // Declared ahead of the renderer, because the constructor takes the renderer's layouter from
    // this deck and members are built in the order of their declaration.
    TextDeck deck;
    render::SlideRenderer renderer;
    render::SlidePictures pictures;
    render::FrameClock frames;
    Notifier<std::optional<QString>> slide;
    // Told that decoded pictures arrived: the canvas then draws everything afresh.
    Notifier<int> images{0};
    // Last, so it is destroyed first: the widget goes while the document, renderer, pictures and
    // notifiers its request pointed to are still there.
    std::unique_ptr<SlideTextEditArea> area;
};

// The rectangles the canvas is asked to paint.
class PaintedRects final : public QObject {
public:
    // Grows with each paint until the test empties it. A test that wants the paints of one step
    // clears it, or takes it with std::exchange, just before that step.
    std::vector<QRect> rects;

protected:
    // Returns false so the event goes on to the watched widget, which then really paints. The
    // rectangle of a paint event bounds the whole dirty region, so two small parts far apart are
    // recorded as one large rectangle.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// Paints what is pending, as the event loop does between keys.
void paintPending()
{
    // Handling one event can post the next, as a key leads to an update and the update to a paint,
    // so a single pass could stop halfway. The passes do not wait: a timer that is not yet due
    // stays pending.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A delta as text, so a failing case shows which part went wrong.
std::string deltaText(const std::optional<TextEditingDelta>& d)
{
    if (!d)
        return "none";
    // Each arg() fills the lowest-numbered place still open, so the calls below have to keep the
    // order of the places in the pattern.
    return QStringLiteral("[%1,%2) \"%3\" selection %4..%5 composing %6..%7")
        .arg(d->deltaStart)
        .arg(d->deltaEnd)
        .arg(d->deltaText)
        .arg(d->selectionBase)
        .arg(d->selectionExtent)
        .arg(d->composingBase)
        .arg(d->composingExtent)
        .toStdString();
}

// Checks the translation of a Qt input method event into an edit. A delta names the range [start,
// end) of the old text to replace, the text that goes there, and the selection and composition as
// they stand afterwards. A composition of -1..-1 means none, and a range of [-1,-1) means the text
// itself is unchanged.
TEST(TextInput, AnInputMethodsEventsBecomeTheDeltasOfWhatTheyTypeAndCompose)
{
    using QtTextInput::deltaFor;
    using Attribute = QInputMethodEvent::Attribute;
    struct Case {
        const char* name;
        TextEditingState state;
        QString preedit;
        QList<Attribute> attributes;
        QString commit;
        // Counted from the caret, as Qt gives it. With the caret at 3, a start of -1 and a length
        // of 1 replace [2,3), the character just before the caret.
        int replaceFrom = 0;
        int replaceLength = 0;
        std::string expected;
    };
    const TextEditingState caretAtEnd{QStringLiteral("abc"), 3, 3};
    const TextEditingState selected{QStringLiteral("abc"), 1, 3};
    // The composed part is "ni", offsets 1 to 3, already inside the text. Whatever the method
    // sends next replaces that range: "nih" with its cursor at 3 gives [1,3), a caret at 1 + 3 = 4
    // and a composition of 1..4.
    const TextEditingState composingInside{QStringLiteral("anibc"), 3, 3, false, 1, 3};
    const TextEditingState composingAtStart{QStringLiteral("nibc"), 2, 2, false, 0, 2};
    // Two cases send the same empty event and differ in the state alone. With a composition open,
    // the empty event cancels it and deletes its letters, [1,3) with no text; with none open there
    // is nothing to do and no delta comes back.
    const std::vector<Case> cases = {
        {"a commit at the caret", caretAtEnd, {}, {}, QStringLiteral("d"), 0, 0,
         "[3,3) \"d\" selection 4..4 composing -1..-1"},
        {"a commit over the selection", selected, {}, {}, QStringLiteral("X"), 0, 0,
         "[1,3) \"X\" selection 2..2 composing -1..-1"},
        {"a commit that corrects the character before the caret", caretAtEnd, {}, {}, QStringLiteral("é"), -1, 1,
         "[2,3) \"é\" selection 3..3 composing -1..-1"},
        {"a composition begins with its cursor inside", caretAtEnd, QStringLiteral("xyz"),
         {Attribute(QInputMethodEvent::Cursor, 1, 1)}, {}, 0, 0, "[3,3) \"xyz\" selection 4..4 composing 3..6"},
        {"a composition grows", composingInside, QStringLiteral("nih"), {Attribute(QInputMethodEvent::Cursor, 3, 1)},
         {}, 0, 0, "[1,3) \"nih\" selection 4..4 composing 1..4"},
        {"a composition commits", composingInside, {}, {}, QStringLiteral("你"), 0, 0,
         "[1,3) \"你\" selection 2..2 composing -1..-1"},
        {"a composition is cancelled", composingInside, {}, {}, {}, 0, 0,
         "[1,3) \"\" selection 1..1 composing -1..-1"},
        // While composing, a replacement range is the composition's own.
        {"a composition inside commits with a replacement", composingInside, {}, {}, QStringLiteral("你"), 0, 1,
         "[1,3) \"你\" selection 2..2 composing -1..-1"},
        {"a composition at the start commits with a replacement", composingAtStart, {}, {}, QStringLiteral("你"), 0, 1,
         "[0,2) \"你\" selection 1..1 composing -1..-1"},
        {"a selection only", caretAtEnd, {}, {Attribute(QInputMethodEvent::Selection, 0, 2)}, {}, 0, 0,
         "[-1,-1) \"\" selection 0..2 composing -1..-1"},
        {"nothing at all", caretAtEnd, {}, {}, {}, 0, 0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QInputMethodEvent event(c.preedit, c.attributes);
        // The commit string is set only where a case has one, or has a range to replace. The cases
        // that compose, cancel or select therefore send an event carrying nothing but its preedit
        // text and attributes.
        if (!c.commit.isEmpty() || c.replaceFrom != 0 || c.replaceLength != 0)
            event.setCommitString(c.commit, c.replaceFrom, c.replaceLength);
        const auto delta = deltaFor(event, c.state);
        EXPECT_EQ(deltaText(delta), c.expected);
        // A delta also carries the text its offsets refer to. It has to be the state's text before
        // the edit, since the offsets mean nothing against any other.
        if (delta) {
            EXPECT_EQ(delta->oldText, c.state.text);
        }
    }
}

// Follows one text through a double click, typing, composing and the loss of focus. Each step
// starts from what the last one left, so the order matters: "hello" is selected, "H" replaces it,
// "ka" is composed after it, and the focus loss ends the composition but leaves its letters.
TEST(TextArea, DoubleClickTypesAndFocusLossKeepsTheComposition)
{
    AreaDeck a({textShape("a", pts(100, 100, 90, 100), TextBody::plain("hello world"))}, InputProfile::linuxDesktop());
    // The point is built up from the box's corner: 7.2 and 3.6 pt step over the margins between
    // box and text, and 4 and 8 more land within the first word.
    const QPointF word(view(100 + 7.2 + 4), view(100 + 3.6 + 8));
    a.click(word, 1000);
    // The second press of a double click comes as Qt delivers it.
    a.press(word + QPointF(3, 0), 1200, QEvent::MouseButtonDblClick);
    a.press(word + QPointF(3, 0), 1220, QEvent::MouseButtonRelease);
    ASSERT_TRUE(a.deck.text.session().value());
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{0, 5}));
    // Lets focus changes queued by the press take effect before the checks. The press went to the
    // canvas, yet the keyboard has to end up with the area, and the text must still be open.
    QCoreApplication::processEvents();
    ASSERT_TRUE(a.deck.text.session().value()) << "the canvas's focus for the press does not end the text";
    EXPECT_EQ(QApplication::focusWidget(), a.area.get()) << "the text has the keyboard";

    QKeyEvent key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("H"));
    QCoreApplication::sendEvent(a.area.get(), &key);
    EXPECT_EQ(a.deck.textOf("a"), "H world");
    EXPECT_TRUE(a.area->typingFrames().running()) << "frames are held while typing";

    // Composed letters are written to the document at once, not held back until they are
    // committed. The text therefore reads "Hka world" while the session still says it is
    // composing.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(a.area.get(), &compose);
    EXPECT_EQ(a.deck.textOf("a"), "Hka world");
    EXPECT_TRUE(a.deck.session().composing());
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(a.area.get(), &out);
    EXPECT_EQ(a.deck.textOf("a"), "Hka world");
    EXPECT_FALSE(a.deck.session().composing());
}

// Types into a range of boxes key by key and holds two demands against each other. Each key may
// repaint only a part of the canvas, yet afterwards the canvas has to match, pixel for pixel, one
// that was drawn entirely anew. Repainting too much breaks the first demand, and leaving something
// out breaks the second.
TEST(TextArea, AKeyRepaintsTheLinesItChangedWithTheVeryPixelsOfAWholePaint)
{
    // Works on copies: the appearance is cloned before the shadow goes in, so no other holder of
    // the old one sees a change, and the result is a new shape under the same id. The shape must
    // have an appearance, since it is read without a check. Lengths here have 12700 to the point,
    // so 50800 is 4 pt and 127000 is 10 pt.
    const auto shadowed = [](Ref<ShapeObject> shape) {
        ObjectBase base = shape->base();
        auto look = std::make_shared<AppearanceProps>(*base.appearance);
        look->shadow = makeRef<OuterShadow>(OuterShadow{true, FixedColor::make(0x000000, 0.5), 50800, 50800, 127000});
        base.appearance = look;
        return makeRef<ShapeObject>(*shape, shape->id(), std::move(base));
    };
    // Clones the look as the helper above does and replaces just the stroke. The two can therefore
    // be nested in either order, each keeping what the other has set.
    const auto outlined = [](Ref<ShapeObject> shape) {
        ObjectBase base = shape->base();
        auto look = std::make_shared<AppearanceProps>(*base.appearance);
        auto line = std::make_shared<StrokeProps>();
        line->fill = ColorFill::make(FixedColor::make(0x802020));
        line->width = 38100; // 3 pt
        look->stroke = line;
        base.appearance = look;
        return makeRef<ShapeObject>(*shape, shape->id(), std::move(base));
    };
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    const Ref<BodyProps> noWrap = bodyProps([](BodyProps& p) { p.wrap = false; });
    const Ref<BodyProps> grows = bodyProps([](BodyProps& p) { p.autofit = Autofit{AutofitMode::growShape}; });
    const Ref<BodyProps> centred = bodyProps([](BodyProps& p) { p.anchor = TextAnchor::middle; });
    // Four keys are enough where a case needs a few repaints and no certain wrap. Each entry is
    // one key press and adds one character, which the length check at the end relies on.
    const QStringList fewKeys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral(" "), QStringLiteral("z")};
    // Enough letters to wrap the last line at least once.
    const QStringList wrappingKeys = QString(QStringLiteral(" wrapping")).repeated(8).split(QString(), Qt::SkipEmptyParts);
    struct Case {
        const char* name;
        Ref<ShapeObject> shape;
        int caret;      // -1: the end
        bool lastLines; // typed at the end of the 400 x 300 box
        QStringList keys;
        bool shadowKept = false; // the box's shadow is blurred by the first key only
        bool linesMove = false;  // a key moves every line
        bool grownBand = false;  // the box's growth repaints the band its lower side moved across
    };
    const Case cases[] = {
        // The shadow falls from the box: it is blurred once, whole, and kept for the next keys.
        {"filled and shadowed", shadowed(textShape("a", pts(100, 60, 400, 300), TextBody::plain(words.repeated(8)), true)),
         -1, true, fewKeys, true},
        // A box without fill casts the shadow of its letters.
        {"letters shadowed", shadowed(textShape("a", pts(100, 60, 400, 300), TextBody::plain(words.repeated(8)))), -1, true,
         fewKeys},
        // A line far longer than the box, drawn in pieces, typed into where it shows.
        {"unwrapped line", textShape("a", pts(40, 200, 300, 40), body({{{words.repeated(12)}}}, noWrap)), 60, false,
         fewKeys},
        // Typed inside a paragraph, the lines after the caret wrap anew.
        {"inside a paragraph", textShape("a", pts(100, 60, 400, 300), TextBody::plain(words.repeated(8)), true), 12, false,
         fewKeys},
        // The box grows to its lines: its fill, frame and handles repaint where they were
        // and are, not the whole area.
        {"a box grown by its lines", textShape("a", pts(100, 60, 400, 20), body({{{words.repeated(3)}}}, grows), true),
         -1, false, fewKeys},
        // Centred lines all move when one more wraps: they repaint over the kept shadow.
        {"centred lines wrapped",
         shadowed(textShape("a", pts(100, 60, 400, 300), body({{{words.repeated(6)}}}, centred), true)), -1, false,
         wrappingKeys, true, true},
        // Outlined and shadowed, the box grown by a line repaints the band its lower side,
        // its outline and its shadow moved across, not the whole box.
        {"an outlined box grown by its lines",
         outlined(textShape("a", pts(100, 60, 400, 20), body({{{words.repeated(9)}}}, grows), true)), -1, false,
         wrappingKeys, false, false, true},
        {"an outlined shadowed box grown by its lines",
         shadowed(outlined(textShape("a", pts(100, 60, 400, 20), body({{{words.repeated(9)}}}, grows), true))), -1,
         false, wrappingKeys, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaDeck a({c.shape}, InputProfile::linuxDesktop());
        SlideEditorArea& canvas = a.area->canvas();
        // The first, whole paint has to be over before anything is measured, and so does the paint
        // that opening the text and setting the caret cause further down. Otherwise they would be
        // recorded as if a key had asked for them.
        paintPending();
        ASSERT_TRUE(a.deck.text.editObject(QStringLiteral("a")));
        SlideTextEditSession& session = a.deck.session();
        // -1 stands for the end of the text, which differs from case to case. The caret is then
        // placed there explicitly, so the test does not depend on where opening the box leaves it.
        const int caret = c.caret < 0 ? int(session.plainText().size()) : c.caret;
        session.select(caret, caret);
        paintPending();
        PaintedRects painted;
        canvas.installEventFilter(&painted);
        int64_t blursAfterFirstKey = 0;
        // Reads the shape from the current document at each call, because an edit puts a new
        // object under the id. The shape the case was built with keeps its old height.
        const auto heightNow = [&] {
            const auto shape = entityCast<ShapeObject>(a.deck.ed.document.current()[QStringLiteral("a")]);
            return shape ? shape->base().frameOrZero().height() : 0;
        };
        // The first growth fits the box to the lines it held; later ones add a line each.
        const int64_t startHeight = heightNow();
        // Kept as the largest of these repaints, so one key that repaints too much cannot be
        // hidden by others that do not.
        int64_t lineGrowthRepaint = 0; // pixels, the most of one such key
        for (qsizetype k = 0; k < c.keys.size(); ++k) {
            const int64_t before = heightNow();
            // The key code is 0 and the character travels as the event's text, so a key is typed
            // by its text alone and no key code can match a shortcut.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c.keys[k]);
            QCoreApplication::sendEvent(a.area.get(), &press);
            // Painting after every key keeps the repaints apart. Without it Qt would merge the
            // updates of several keys into one larger paint, and the limits below would judge the
            // sum of them.
            paintPending();
            if (k == 0)
                blursAfterFirstKey = render::gaussianBlurCount();
            // The boxes that grow start 20 pt high with more text than fits. Their first growth
            // jumps to the height of all the lines and rightly repaints a lot, so it is left out:
            // the height before the key is then still the starting one. From there on, a greater
            // height after a key means that a line was added.
            if (before > startHeight && heightNow() > before)
                lineGrowthRepaint = std::max(lineGrowthRepaint, canvas.counters().activeLastRepaint);
        }
        if (c.shadowKept) {
            EXPECT_EQ(render::gaussianBlurCount(), blursAfterFirstKey) << "later keys blur the box's shadow again";
        }
        ASSERT_FALSE(painted.rects.empty()) << "the keys were painted";
        // Takes the rectangles of the keys and leaves the list empty in one step. What is recorded
        // during the wait that follows can then come only from the frames held while typing.
        const std::vector<QRect> keys = std::exchange(painted.rects, {});
        ASSERT_TRUE(a.area->typingFrames().running());
        QElapsedTimer held;
        held.start();
        // Runs the event loop for 60 ms so that several frames can come due. The assertion before
        // it makes sure those frames are running, since an idle area would pass this check without
        // proving anything.
        while (held.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(painted.rects.empty()) << "the frames held while typing paint nothing that did not change";
        // Removed before the pictures are taken: a grab paints the widget whole, and that would be
        // recorded as a repaint far over the limit.
        canvas.removeEventFilter(&painted);
        painted.rects = keys;
        const QRect box = QRectF(QPointF(view(100), view(60)), QSizeF(400, 300)).toAlignedRect();
        int tallest = 0;
        for (const QRect& rect : painted.rects)
            tallest = std::max(tallest, rect.height());
        // The opposite check, that enough was repainted. At least one key must have touched a
        // strip higher than a third of the 300-pixel box, about 100 pixels, since a wrap in
        // centred text moves all its lines.
        if (c.linesMove) {
            EXPECT_GT(tallest, box.height() / 3) << "a wrapping key repaints the lines it moved";
        }
        for (const QRect& rect : painted.rects) {
            // Taken per rectangle, as each belongs to one paint. Because a rectangle bounds
            // everything dirty at that moment, a small leftover in a far corner would be enough to
            // exceed half the canvas.
            EXPECT_LT(double(rect.width()) * rect.height(), 0.5 * canvas.width() * canvas.height())
                << "a key repaints part of the area, not all of it";
            if (c.lastLines) {
                EXPECT_LT(rect.height(), box.height() / 2) << "typing at the end repaints the last lines";
            }
        }
        EXPECT_EQ(a.deck.textOf("a").size(), c.shape->text()->plainText().size() + c.keys.size());
        if (c.shape->text()->props->autofit) {
            const auto grown = entityCast<ShapeObject>(a.deck.ed.document.current()[QStringLiteral("a")]);
            ASSERT_TRUE(grown);
            EXPECT_GT(grown->base().frameOrZero().height(), c.shape->base().frameOrZero().height()) << "the box grew";
            // The frame's sides are divided down to points, and a point is one pixel at this size
            // of the area, so the product can be compared with the repaint counted in pixels. A
            // band along the lower side stays below 0.4 of it, while a repaint of the whole box
            // would come to about the full area.
            const double grownArea = double(grown->base().frameOrZero().width()) / kPt
                * double(grown->base().frameOrZero().height()) / kPt;
            if (c.grownBand) {
                EXPECT_GT(lineGrowthRepaint, 0) << "a key grew the box by a line";
                EXPECT_LT(double(lineGrowthRepaint), 0.4 * grownArea)
                    << "a key that grows the box repaints the band its side moved across, not the whole box";
            }
        }
        // Taken before the notifier is touched, so it shows the state the partial repaints left.
        // The value 1 set next differs from the 0 each new AreaDeck starts with, so it counts as a
        // change in every case.
        const QImage partial = canvas.grab().toImage();
        a.images.set(1); // everything drawn again, from fresh recordings
        paintPending();
        const QImage whole = canvas.grab().toImage();
        // Stops here when the sizes differ, because the loops below read both pictures with the
        // same coordinates, and a coordinate outside one of them is no valid pixel.
        ASSERT_EQ(partial.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += partial.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "the repainted parts show what a whole paint shows";
    }
}

// What the window holds, painted piece by piece as the marks move; a grab of a widget
// would paint it whole and hide what a partial repaint left behind.
QImage windowPixels(QWidget& window)
{
    // Reads the pixels through the window's id, so the widget is not asked to paint. The window
    // has to be shown and its pending paints handled first, or the picture is out of date.
    return window.screen()->grabWindow(window.winId()).toImage();
}

// Moves the marks about in one window and compares each state with a second window that had just
// that state to draw. A pixel that differs is a leftover of an earlier mark, or a part that should
// have been painted and was not.
TEST(TextArea, MarksThatMoveOrGoLeaveNoPixelsWhereTheyWere)
{
    const auto shape = textShape("a", pts(100, 100, 400, 200), TextBody::plain("The quick brown fox jumps over the lazy dog"));
    // Without the focus the caret does not blink, so two pictures differ only by what
    // was painted.
    const auto opened = [&](AreaDeck& a) {
        // Opens the text, then takes the focus away and paints again, so that a caret drawn in
        // between is gone. The pointer it returns belongs to the deck passed in and is valid as
        // long as that deck lives.
        paintPending();
        EXPECT_TRUE(a.deck.text.editObject(QStringLiteral("a")));
        a.area->clearFocus();
        paintPending();
        return &a.deck.session();
    };
    AreaDeck a({shape}, InputProfile::linuxDesktop());
    SlideTextEditSession& session = *opened(a);
    struct Step {
        const char* name;
        int base;
        int extent;
    };
    // The steps run on the same window without a reset, since each one tests what the one before
    // leaves behind. Going from 0..30 to 0..10 must clear the marks over 10 to 30, 20..40 must
    // clear what lay at the start, and 25..25 must clear everything but a caret.
    const Step steps[] = {
        {"a selection made", 0, 30},
        {"the selection shrunk", 0, 10},
        {"the selection moved", 20, 40},
        {"the selection gone", 25, 25},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        session.select(step.base, step.extent);
        paintPending();
        const QImage shown = windowPixels(*a.area);
        // The same marks in a window that painted them once.
        AreaDeck fresh({shape}, InputProfile::linuxDesktop());
        opened(fresh)->select(step.base, step.extent);
        paintPending();
        const QImage once = windowPixels(*fresh.area);
        ASSERT_EQ(shown.size(), once.size());
        int stale = 0;
        for (int y = 0; y < once.height(); ++y)
            for (int x = 0; x < once.width(); ++x)
                stale += shown.pixel(x, y) != once.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(stale, 0) << "pixels differ from a window that painted these marks once: marks left where they were";
    }
}

// The input method places its candidates at the caret it reads, in the window: a view
// that zooms or scrolls under an unmoved caret moves it there too, and says so.
// Where the view draws the open text's caret, in the area's pixels.
QPointF drawnCaretOf(AreaDeck& a)
{
    // Finds the caret in the layout's own units, takes the middle of its height and maps it to the
    // view. Both pieces exist only while a text is open. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value, so the null point is returned by hand after a
    // failure.
    const auto geometry = a.deck.text.boxGeometry();
    const auto transform = a.deck.text.textTransform();
    EXPECT_TRUE(geometry && transform);
    if (!geometry || !transform)
        return QPointF();
    const SlideTextEditSession& session = a.deck.session();
    // The upstream flag picks the line when a wrap makes one offset both the end of a line and the
    // start of the next. Without it the box could be that of the other line.
    const Box box = geometry->layout->caretBox(session.extent(), session.upstream());
    const Vec2 middle = transform->apply(Vec2{box.x, box.y + box.height / 2});
    return QPointF(middle.x, middle.y);
}

// The caret rectangle as the platform's input method asks the focused widget.
QRectF inputMethodCaret(QWidget& area)
{
    // The widget fills in the event while sendEvent runs, so the value can be read right after.
    // The rectangle is in the widget's own coordinates, which is what drawnCaretOf gives as well.
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&area, &query);
    return query.value(Qt::ImCursorRectangle).toRectF();
}

bool near(QPointF p, QPointF q)
{
    // Less than one pixel apart, in a straight line. Rounding in the rectangle that is read must
    // not fail the comparison, while a caret on another line or at another zoom does.
    return std::hypot(p.x() - q.x(), p.y() - q.y()) < 1;
}

// Compares the caret the input method is told with the one the view draws, before and after a zoom
// that leaves the offset alone. Beyond the right position, the area also has to announce the move,
// since an input method may keep the old rectangle until it hears of a new one.
TEST(TextArea, TheInputMethodReadsTheCaretWhereTheViewShowsIt)
{
    AreaDeck a({textShape("a", pts(100, 100, 400, 200), TextBody::plain("hello world"))}, InputProfile::linuxDesktop());
    paintPending();
    ASSERT_TRUE(a.deck.text.editObject(QStringLiteral("a")));
    a.area->activateWindow();
    // A widget has the keyboard focus only while its window is active, so the order is to
    // activate, wait, and then set the focus. Setting it earlier would leave hasFocus() false.
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.area.get()));
    a.area->setFocus();
    paintPending();
    ASSERT_TRUE(a.area->hasFocus());
    // The input method reads the rectangle from the object with the focus.
    ASSERT_EQ(QGuiApplication::focusObject(), a.area.get());
    SlideTextEditSession& session = a.deck.session();
    session.select(5, 5);
    paintPending();
    // Both are computed anew at each call, because the transform changes with the zoom. A stored
    // point would compare the old place with itself.
    const auto drawnCaret = [&] { return drawnCaretOf(a); };
    const auto readCaret = [&] { return inputMethodCaret(*a.area); };
    EXPECT_TRUE(near(readCaret().center(), drawnCaret())) << "before the zoom";
    const double tall = readCaret().height();
    // Gives the later check of the height its meaning. At 5 pixels a zoom of 1.25 adds 1.25, just
    // more than the tolerance of 1 allowed there; a smaller caret could stay as it was and still
    // pass.
    ASSERT_GT(tall, 5);
    // Connected just before the zoom, so signals from opening the text and placing the caret are
    // not counted.
    int told = 0;
    const auto connection = QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged,
                                             [&] { ++told; });
    const CameraPose pose = a.deck.ed.controller.camera().pose();
    const QPointF before = drawnCaret();
    a.deck.ed.controller.camera().setPose(pose.x, pose.y, pose.zoom * 1.25);
    paintPending();
    // Cut off before the next assertion, which may leave the function. The input method object
    // outlives this test, and a later signal would otherwise run a lambda that refers to a local
    // that is gone.
    QObject::disconnect(connection);
    // Guards the comparison after it: if the zoom had not moved the caret, a stale rectangle would
    // look right.
    ASSERT_FALSE(near(drawnCaret(), before)) << "the zoom moved the caret on the screen";
    const QRectF read = readCaret();
    EXPECT_TRUE(near(read.center(), drawnCaret()))
        << "the input method reads the caret at " << read.center().x() << "," << read.center().y() << ", drawn at "
        << drawnCaret().x() << "," << drawnCaret().y();
    EXPECT_NEAR(read.height(), 1.25 * tall, 1) << "the caret read is as tall as the zoom draws it";
    EXPECT_GT(told, 0) << "the input method was not told the caret moved";
}

TEST(TextArea, TabInAnOpenCellGoesToTheNextCellNotToTheNextWidget)
{
    AreaDeck a({twoByTwoTable("t", false)}, InputProfile::linuxDesktop());
    // Gives Tab somewhere else to go. It is a child of the area that accepts focus by Tab, so if
    // the area left the key to Qt, the focus would move here and the cell would stay the same.
    QWidget neighbour(a.area.get());
    neighbour.setFocusPolicy(Qt::StrongFocus);
    SlideTableEditing& table = SlideTableEditing::of(a.deck.ed.controller);
    ASSERT_TRUE(table.editTable("t"));
    ASSERT_TRUE(a.deck.text.cellTarget());
    QApplication::setActiveWindow(a.area.get());
    a.area->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(a.area.get(), &tab);
    // Checked again after the key, because the target is dereferenced on the next line and closing
    // the cell would leave it empty.
    ASSERT_TRUE(a.deck.text.cellTarget());
    EXPECT_EQ(a.deck.text.cellTarget()->column, 1) << "the next cell's text";
    EXPECT_EQ(a.deck.session().plainText(), "b");
    // The input method, asked once the keys are handled, writes into that cell.
    paintPending();
    const QRectF read = inputMethodCaret(*a.area);
    EXPECT_TRUE(near(read.center(), drawnCaretOf(a)))
        << "the input method reads the caret at " << read.center().x() << "," << read.center().y()
        << ", drawn in the next cell at " << drawnCaretOf(a).x() << "," << drawnCaretOf(a).y();
}

// Covers three kinds of press at one point inside a link. With Control the link opens and the
// selection is untouched, a plain press places the caret and opens nothing, and a right press
// between two left ones breaks the series.
TEST(TextArea, APrimaryClickFollowsALinkAndOtherButtonsRestartTheCount)
{
    const auto link = runProps([](RunProps& p) { p.link = LinkAction(UrlLink{"https://example.org"}); });
    AreaDeck a({textShape("a", pts(100, 100, 300, 100), body({{{"see "}, {"here", link}}}))},
               InputProfile::linuxDesktop());
    std::vector<LinkAction> opened;
    a.deck.text.onOpenLink = [&opened](const LinkAction& action) { opened.push_back(action); };
    // The whole text is selected after opening this way, as the check for {0, 8} below shows. That
    // makes it visible if the press on the link moves the selection.
    ASSERT_TRUE(a.deck.text.editObject("a", std::nullopt, true));
    const auto geometry = a.deck.text.boxGeometry();
    ASSERT_TRUE(geometry);
    // Offset 6 is in the middle of "here", which covers 4 to 8 in "see here", so the press is
    // clear of both edges of the link.
    const Box inLink = geometry->layout->caretBox(6, false);
    const auto transform = a.deck.text.textTransform();
    ASSERT_TRUE(transform);
    const Vec2 p = transform->apply(Vec2{inLink.x, inLink.y + inLink.height / 2});
    const QPointF at(p.x, p.y);

    // The link opens on the press itself: the release is sent only after the checks.
    a.press(at, 1000, QEvent::MouseButtonPress, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), LinkAction(UrlLink{"https://example.org"}));
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{0, 8})) << "the caret stays where it was";

    a.press(at, 3000, QEvent::MouseButtonRelease);
    // Two seconds after the last event, so this press starts a new series and counts 1.
    a.press(at, 5000);
    a.press(at, 5050, QEvent::MouseButtonRelease);
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{6, 6})) << "a plain click places the caret";
    a.press(at, 5100, QEvent::MouseButtonPress, Qt::NoModifier, Qt::RightButton);
    a.press(at, 5150, QEvent::MouseButtonRelease, Qt::NoModifier, Qt::RightButton);
    // Only 200 ms after the left press at 5000 and at the same point, so by time and distance it
    // would count 2 and select the word. The caret staying at 6 shows that the right press in
    // between ended the series.
    a.press(at, 5200);
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{6, 6})) << "after a right press a click counts 1";
    EXPECT_EQ(opened.size(), 1u);
}

// An offset at the edge of a link belongs to two pieces of text at once: 4 is both the end of "see
// " and the start of "here". The cases require that a press there counts as on the link, while 0
// and 2 lie in plain text and open nothing.
TEST(TextArea, APrimaryClickOnEitherEdgeOfALinkFollowsIt)
{
    // "see here": the link holds "here", offsets 4 to 8.
    struct Case {
        const char* name;
        int offset; // the caret position clicked
        bool opens;
    };
    const Case cases[] = {
        {"before its first letter", 4, true},
        {"after its last letter", 8, true},
        {"inside the plain text", 2, false},
        {"before the first letter of the box", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto link = runProps([](RunProps& p) { p.link = LinkAction(UrlLink{"https://example.org"}); });
        AreaDeck a({textShape("a", pts(100, 100, 300, 100), body({{{"see "}, {"here", link}}}))},
                   InputProfile::linuxDesktop());
        int opened = 0;
        a.deck.text.onOpenLink = [&opened](const LinkAction&) { ++opened; };
        ASSERT_TRUE(a.deck.text.editObject("a", std::nullopt, true));
        const auto geometry = a.deck.text.boxGeometry();
        ASSERT_TRUE(geometry);
        const Box caret = geometry->layout->caretBox(c.offset, false);
        // Makes sure the point really stands for the offset under test. If the layout resolved it
        // to a neighbouring offset, the case would pass or fail for the wrong reason.
        ASSERT_EQ(geometry->layout->positionAt(caret.x, caret.y + caret.height / 2).offset, c.offset);
        const Vec2 p = a.deck.text.textTransform()->apply(Vec2{caret.x, caret.y + caret.height / 2});
        a.press(QPointF(p.x, p.y), 1000, QEvent::MouseButtonPress, Qt::ControlModifier);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
    }
}

// A drag across the open text selects what it passes over; the box stays put.
TEST(TextArea, ADragAcrossTheOpenTextSelectsItAndLeavesTheBoxWhereItIs)
{
    AreaDeck a({textShape("a", pts(100, 100, 300, 100), TextBody::plain("hello world"))}, InputProfile::linuxDesktop());
    ASSERT_TRUE(a.deck.text.editObject("a"));
    const auto geometry = a.deck.text.boxGeometry();
    const auto transform = a.deck.text.textTransform();
    ASSERT_TRUE(geometry && transform);
    // The middle of the caret at an offset, in view pixels. Layout and transform are taken once,
    // before the drag, which works because nothing in the drag should change the text or the box.
    const auto at = [&](int offset) {
        const Box caret = geometry->layout->caretBox(offset, false);
        const Vec2 p = transform->apply(Vec2{caret.x, caret.y + caret.height / 2});
        return QPointF(p.x, p.y);
    };
    const EntityRef before = a.deck.ed.document.current()["a"];
    // The press fixes the base at 1, and each move carries the extent along, to 5 and then to 9.
    // The release ends the drag where the last move was, so it adds nothing to the selection.
    a.press(at(1), 1000);
    a.press(at(5), 1050, QEvent::MouseMove);
    a.press(at(9), 1100, QEvent::MouseMove);
    a.press(at(9), 1150, QEvent::MouseButtonRelease);
    ASSERT_TRUE(a.deck.text.session().value()) << "the text stays open";
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{1, 9}));
    // A drag over a shape could just as well move it. Comparing the entity with the one held from
    // before the press covers frame and text alike.
    EXPECT_EQ(a.deck.ed.document.current()["a"], before) << "the box was not moved or changed";
    EXPECT_EQ(a.deck.textOf("a"), "hello world");
}

TEST(TextArea, LineAndDocumentKeysMoveOrExtendTheCaret)
{
    // "hello world" then "two": the second line starts at 12 and ends at 15.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Written as base, then extent. The extent is the end that moves: Shift+Home from {6, 6}
        // gives {6, 0}, with the base left where it was.
        TextEditValue before;
        TextEditValue after;
    };
    const Case cases[] = {
        {"Home", Qt::Key_Home, Qt::NoModifier, {6, 6}, {0, 0}},
        {"End", Qt::Key_End, Qt::NoModifier, {6, 6}, {11, 11}},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, {6, 6}, {6, 0}},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, {6, 6}, {6, 11}},
        {"Control+Home", Qt::Key_Home, Qt::ControlModifier, {6, 6}, {0, 0}},
        {"Control+End", Qt::Key_End, Qt::ControlModifier, {6, 6}, {15, 15}},
        // Over two lines, Home goes to the start of the first and End to the end of the last.
        {"Home over a selection made downwards", Qt::Key_Home, Qt::NoModifier, {3, 13}, {0, 0}},
        {"End over a selection made upwards", Qt::Key_End, Qt::NoModifier, {13, 3}, {15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaDeck a({textShape("a", pts(100, 100, 300, 100), TextBody::plain("hello world\ntwo"))},
                   InputProfile::linuxDesktop());
        ASSERT_TRUE(a.deck.text.editObject("a"));
        a.deck.session().select(c.before.base, c.before.extent);
        QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(a.area.get(), &key);
        EXPECT_EQ(a.deck.session().value().value(), c.after);
    }
}

// Every standard text key of the platform, pressed as this platform binds it, moves,
// selects or deletes its own way in "hello big world" over "two", the caret before "world".
TEST(TextArea, EachStandardTextKeyOfThePlatformMovesSelectsOrDeletesItsWay)
{
    using SK = QKeySequence::StandardKey;
    // The offsets come from "hello big world\ntwo": "big" starts at 6, "world" at 10, the first
    // line ends at 15, "two" starts at 16 and the text ends at 19. A move to the next word goes to
    // the end of the word, from 10 to 15, and one to the previous word to its start, 6. Going down
    // from 2 lands on 16 + 2 = 18, and a page is more than these two lines, so it reaches the
    // ends.
    struct Case {
        const char* name;
        SK key;
        TextEditValue before;
        TextEditValue after;
        // The text expected afterwards. The default is the unchanged text, so the cases that only
        // move or select also check that they delete nothing.
        QString text = QStringLiteral("hello big world\ntwo");
        // The key pressed where the platform binds none to the standard one.
        std::optional<QKeyCombination> own{};
    };
    const Case cases[] = {
        {"next character", SK::MoveToNextChar, {10, 10}, {11, 11}},
        {"previous character", SK::MoveToPreviousChar, {10, 10}, {9, 9}},
        {"next character over a selection", SK::MoveToNextChar, {6, 9}, {9, 9}},
        {"select the next character", SK::SelectNextChar, {10, 10}, {10, 11}},
        {"select the previous character", SK::SelectPreviousChar, {10, 10}, {10, 9}},
        {"next word", SK::MoveToNextWord, {10, 10}, {15, 15}},
        {"previous word", SK::MoveToPreviousWord, {10, 10}, {6, 6}},
        {"select to the next word", SK::SelectNextWord, {10, 10}, {10, 15}},
        {"select to the previous word", SK::SelectPreviousWord, {10, 10}, {10, 6}},
        {"next line", SK::MoveToNextLine, {2, 2}, {18, 18}},
        {"previous line", SK::MoveToPreviousLine, {18, 18}, {2, 2}},
        {"select to the next line", SK::SelectNextLine, {2, 2}, {2, 18}},
        {"select to the previous line", SK::SelectPreviousLine, {18, 18}, {18, 2}},
        {"start of the line", SK::MoveToStartOfLine, {10, 10}, {0, 0}},
        {"end of the line", SK::MoveToEndOfLine, {10, 10}, {15, 15}},
        {"select to the start of the line", SK::SelectStartOfLine, {10, 10}, {10, 0}},
        {"select to the end of the line", SK::SelectEndOfLine, {10, 10}, {10, 15}},
        {"start of the text", SK::MoveToStartOfDocument, {18, 18}, {0, 0}},
        {"end of the text", SK::MoveToEndOfDocument, {10, 10}, {19, 19}},
        {"select to the start of the text", SK::SelectStartOfDocument, {18, 18}, {18, 0}},
        {"select to the end of the text", SK::SelectEndOfDocument, {10, 10}, {10, 19}},
        {"next page", SK::MoveToNextPage, {2, 2}, {19, 19}},
        {"previous page", SK::MoveToPreviousPage, {18, 18}, {0, 0}},
        {"delete to the start of the word", SK::DeleteStartOfWord, {10, 10}, {6, 6}, "hello world\ntwo"},
        {"delete to the end of the word", SK::DeleteEndOfWord, {10, 10}, {10, 10}, "hello big \ntwo"},
        {"delete to the end of the line", SK::DeleteEndOfLine, {10, 10}, {10, 10}, "hello big \ntwo"},
        {"delete the next character", SK::Delete, {10, 10}, {10, 10}, "hello big orld\ntwo"},
        {"delete the previous character", SK::Backspace, {10, 10}, {9, 9}, "hello bigworld\ntwo", Qt::Key_Backspace},
        {"delete the selection", SK::Backspace, {6, 10}, {6, 6}, "hello world\ntwo", Qt::Key_Backspace},
        {"select all", SK::SelectAll, {10, 10}, {0, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaDeck a({textShape("a", pts(100, 100, 300, 100), TextBody::plain("hello big world\ntwo"))},
                   InputProfile::linuxDesktop());
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(c.key);
        // With neither a binding nor a key of its own there is nothing to press. The case is
        // reported and passed over, so the test does not fail for a key the platform does not
        // have.
        if (bindings.isEmpty() && !c.own) {
            std::cout << "[ SKIPPED  ] \"" << c.name << "\": this platform binds no key to it\n";
            continue;
        }
        ASSERT_TRUE(a.deck.text.editObject("a"));
        a.deck.session().select(c.before.base, c.before.extent);
        // The first binding is the one pressed; further ones for the same standard key are not
        // tried. A key sequence can hold several combinations, and index 0 takes its first.
        const QKeyCombination combination = bindings.isEmpty() ? *c.own : bindings.front()[0];
        QKeyEvent key(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QCoreApplication::sendEvent(a.area.get(), &key);
        EXPECT_EQ(a.deck.textOf("a"), c.text) << QKeySequence(combination).toString().toStdString();
        const TextEditValue after = a.deck.session().value().value();
        // Compares just base and extent, so nothing else a value may carry can fail a case that is
        // about the place of the caret.
        EXPECT_EQ(std::pair(after.base, after.extent), std::pair(c.after.base, c.after.extent))
            << QKeySequence(combination).toString().toStdString();
    }
}

TEST(TextArea, HomeAndEndOnAWrappedLineKeepTheCaretOnThatLine)
{
    // "hello world" wrapped after "hello ": where the lines meet, offset 6 is
    // both the end of the first line and the start of the second, and the
    // caret is drawn on the line the key went to.
    struct Case {
        const char* name;
        int key;
        int from;
        int to;
        bool upstream; // drawn at the end of the first line
    };
    const Case cases[] = {
        {"Home on the second line", Qt::Key_Home, 8, 6, false},
        {"End on the first line", Qt::Key_End, 2, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaDeck a({textShape("a", pts(100, 100, 90, 100), TextBody::plain("hello world"))}, InputProfile::linuxDesktop());
        ASSERT_TRUE(a.deck.text.editObject("a"));
        const auto geometry = a.deck.text.boxGeometry();
        ASSERT_TRUE(geometry);
        const auto& lines = geometry->layout->lines();
        // The offsets in the cases hold only if the text wraps into two lines at 6. These
        // assertions stop the test with a clear reason when the font or the width of the box gives
        // another wrap.
        ASSERT_EQ(lines.size(), 2U);
        ASSERT_EQ(lines[0].end, 6);
        ASSERT_EQ(lines[1].start, 6);
        a.deck.session().select(c.from, c.from);
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(a.area.get(), &key);
        EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{c.to, c.to}));
        // The offset is 6 in both cases, so it alone cannot tell them apart. The flag says which
        // line the caret is drawn on: true keeps it at the end of the first line after End, false
        // puts it at the start of the second after Home.
        EXPECT_EQ(a.deck.session().upstream(), c.upstream);
    }
}

// While a text is open, presses over it normally set the caret. Here the point lies over the text
// but belongs to something else, a handle of the box or the tool that draws a rectangle, and the
// caret must stay at 2.
TEST(TextArea, HandlesAndOtherToolsKeepTheirPressesOverTheEditedBox)
{
    struct Case {
        const char* name;
        // For the handle the margin is narrow. The text starts at 124 + 3.6 = 127.6, so y 127.8 is
        // 0.2 into the text and still 3.8 from the edge, within the handle's reach of 4.
        QPointF at; // view pixels, inside the laid-out text box
        bool createTool;
    };
    // The box's top edge at view y 124, its text 3.6 pt lower; the top middle handle
    // at x 274 reaches 4 px.
    const Case cases[] = {
        {"the top middle handle", {274, 127.8}, false},
        {"the rectangle tool", {200, 150}, true},
    };
    for (const Case& c : cases) {
        AreaDeck a({textShape("a", pts(100, 100, 300, 100), TextBody::plain("hello world"))});
        ASSERT_TRUE(a.deck.text.editObject("a"));
        const auto session = a.deck.text.session().value();
        session->select(2, 2);
        if (c.createTool)
            a.deck.ed.controller.setTool({EditorToolKind::shape, {}, QStringLiteral("rect")});
        // Choosing another tool must not close the text. If it did, the unchanged caret checked
        // below would say nothing about who got the press.
        ASSERT_FALSE(session->closed()) << c.name;
        // Maps the press back into the text's own coordinates, where y 0 is its top. A positive y
        // proves that text and handle overlap at this point.
        const auto shown = a.deck.text.textTransform()->invert()->apply(Vec2{c.at.x(), c.at.y()});
        ASSERT_GT(shown.y, 0) << c.name << ": the press lies over the text";
        a.press(c.at, 1000);
        EXPECT_EQ(session->value().value(), (TextEditValue{2, 2})) << c.name << ": the caret stays";
        a.press(c.at, 1010, QEvent::MouseButtonRelease);
    }
}

// Talks to the area through Qt's accessibility interfaces alone and checks the session and the
// document behind them. The steps share one box, so each text and caret below follows from the
// call before.
TEST(TextArea, AssistiveTechnologyReadsSelectsAndSetsTheText)
{
    AreaDeck a({textShape("a", pts(100, 100, 300, 100), TextBody::plain("hello world"))});
    a.deck.text.editObject("a");
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(a.area.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = node->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(0, text->characterCount()), "hello world");
    // Either way round, the selection reads from its lower to its upper end, the caret
    // at the end last moved; a caret alone is no selection.
    const struct {
        int base, extent, start, end, count;
    } selections[] = {{6, 11, 6, 11, 1}, {11, 6, 6, 11, 1}, {9, 2, 2, 9, 1}, {4, 4, 4, 4, 0}};
    for (const auto& c : selections) {
        // Set in the order given, so {11, 6} is a selection whose caret is at 6. Reading it back
        // gives 6 and 11 in rising order, and the direction shows only in cursorPosition().
        text->setSelection(0, c.base, c.extent);
        EXPECT_EQ(text->selectionCount(), c.count) << c.base << " to " << c.extent;
        int start = -1;
        int end = -1;
        // A caret alone reports no selection, so there is no range to ask for, and start and end
        // are left out of the comparison.
        if (c.count > 0) {
            text->selection(0, &start, &end);
            EXPECT_EQ(std::pair(start, end), std::pair(c.start, c.end)) << c.base << " to " << c.extent;
        }
        EXPECT_EQ(text->cursorPosition(), c.extent) << c.base << " to " << c.extent;
    }
    text->setSelection(0, 6, 11);
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{6, 11}));
    ASSERT_TRUE(node->editableTextInterface());
    node->editableTextInterface()->replaceText(0, text->characterCount(), "new text");
    EXPECT_EQ(a.deck.textOf("a"), "new text");
    // Replacing the text puts the caret after what was written, and "new text" has 8 characters.
    EXPECT_EQ(text->cursorPosition(), 8);

    // What a screen reader announces of the box, and its other ways to move and edit.
    const QAccessible::State state = node->state();
    EXPECT_TRUE(state.editable) << "the box is not announced as editable";
    EXPECT_TRUE(state.multiLine) << "the box is not announced as holding several lines";
    EXPECT_EQ(node->text(QAccessible::Value), "new text") << "the value read is not the edited text";
    // With just a caret to begin with, the added range becomes the selection, 4 to 8. Removing it
    // next collapses to 8, the extent, and not to the lower end.
    text->addSelection(4, 8);
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{4, 8})) << "an added selection is not selected";
    text->removeSelection(0);
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{8, 8}))
        << "removing the selection does not leave the caret at its moving end";
    text->setCursorPosition(3);
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{3, 3})) << "the caret is not where it was set";
    node->editableTextInterface()->insertText(4, "big ");
    EXPECT_EQ(a.deck.textOf("a"), "new big text");
    // Removes "new ", offsets 0 to 4, from "new big text". The caret goes to the start of the gap,
    // which is 0.
    node->editableTextInterface()->deleteText(0, 4);
    EXPECT_EQ(a.deck.textOf("a"), "big text");
    EXPECT_EQ(text->cursorPosition(), 0) << "the caret does not stand where the text was deleted";
}

TEST(TextArea, AKeyMapAnswersBeforeThePlatformsKeys)
{
    // F2 selects everything; the map leaves Control+A to nobody.
    QtTextInput::TextKeyLookup keys = [](const QKeyEvent& event) -> std::optional<TextIntent> {
        if (event.key() == Qt::Key_F2)
            return TextIntent{TextIntentKind::selectAll};
        return std::nullopt;
    };
    AreaDeck a({textShape("a", pts(100, 100, 300, 100), TextBody::plain("hello world"))}, std::nullopt, keys);
    a.deck.text.editObject("a");
    ASSERT_TRUE(a.deck.text.session().value());
    // True when the area took the key. A key event starts out accepted, so the flag has to be read
    // after sendEvent, when a widget that does not want the key has cleared it.
    const auto press = [&a](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return QCoreApplication::sendEvent(a.area.get(), &event) && event.isAccepted();
    };
    a.deck.session().select(3, 3);
    EXPECT_FALSE(press(Qt::Key_A, Qt::ControlModifier)) << "select-all is the map's to give";
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{3, 3}));
    EXPECT_TRUE(press(Qt::Key_F2, Qt::NoModifier));
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{0, 11}));
    // All 11 characters are selected at this point, so Left collapses the selection to its start,
    // 0, instead of moving one character back from the caret.
    EXPECT_TRUE(press(Qt::Key_Left, Qt::NoModifier)) << "caret moves stay the platform's";
    EXPECT_EQ(a.deck.session().value().value(), (TextEditValue{0, 0}));
}

// A press on a selected empty title may begin a click or a drag. The two distances lie on either
// side of the limit: moved by 3 pixels it is still a click and opens the text, moved by 3.5 it
// does not.
TEST(TextArea, AClickOnASelectedEmptyPlaceholderStartsTypingUnlessItMoved)
{
    for (const double moved : {3.0, 3.5}) {
        ObjectBase base = pellavo::model::testing::real::baseIn("s1", pts(100, 100, 400, 80));
        base.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
        AreaDeck a({pellavo::model::testing::real::shapeWith("t", base, TextBody::plain(""))});
        // The box has to be selected before the press, because this is about a click on a shape
        // already selected; elsewhere a first click is shown to select and open nothing.
        a.deck.ed.controller.selectIds({"t"});
        const QPointF at(view(300), view(140));
        a.press(at, 1000);
        // Built by hand because a move is caused by no button, while the left one is still held.
        // The press helper would name the button in both places.
        QMouseEvent move(QEvent::MouseMove, at + QPointF(moved, 0), at + QPointF(moved, 0), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&a.area->canvas(), &move);
        a.press(at + QPointF(moved, 0), 1100, QEvent::MouseButtonRelease);
        EXPECT_EQ(a.deck.text.session().value() != nullptr, moved <= 3) << moved;
    }
}

// Keys go where Qt sends them: to the widget with the focus, then up its parents.
bool typeAtFocus(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Stays true only if every character was accepted, so one that the widgets let pass makes the
    // whole call false.
    bool taken = true;
    for (const QChar c : text) {
        // Asked anew for every character: the first may open a text and move the focus from the
        // canvas to the area, and the rest must follow it there.
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return false;
        // Qt's codes of the Latin keys are their upper-case characters.
        QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), modifiers, QString(c));
        QCoreApplication::sendEvent(focus, &key);
        taken = taken && key.isAccepted();
    }
    return taken;
}

// Typing on a selected shape opens its text and puts the characters at the end, if exactly one
// shape is selected, it is not locked, and the key is not a shortcut. In the other cases the key
// must also be left unaccepted, so that something else can use it.
TEST(TextArea, ACharacterTypedOnOneSelectedShapeOpensItsTextAtTheEnd)
{
    namespace real = pellavo::model::testing::real;
    ObjectBase title = real::baseIn("s1", pts(100, 100, 400, 80));
    title.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    ObjectBase locked = real::baseIn("s1", pts(100, 300, 300, 60));
    locked.locked = true;
    struct Case {
        // With an id here the shape is selected by a real click, which also brings the focus to
        // the canvas. Without one the selection is set directly and the focus has to be given by
        // hand.
        const char* what;
        QString clicked;   // selected by a click where the shape lies, else by the selection
        QStringList selected;
        QString typed;
        Qt::KeyboardModifiers modifiers;
        QString id;
        QString text;      // the shape's text afterwards
        bool opens;
    };
    const Case cases[] = {
        {"an empty title a click selected", "t", {}, "Hi", Qt::NoModifier, "t", "Hi", true},
        {"a text box with text", "", {"a"}, "!", Qt::ShiftModifier, "a", "hello!", true},
        {"a locked shape", "", {"l"}, "x", Qt::NoModifier, "l", "kept", false},
        {"two shapes", "", {"a", "t"}, "x", Qt::NoModifier, "a", "hello", false},
        {"a shortcut", "", {"a"}, "x", Qt::ControlModifier, "a", "hello", false},
    };
    for (const Case& c : cases) {
        AreaDeck a({real::shapeWith("t", title, TextBody::plain("")),
                    textShape("a", pts(500, 100, 300, 100), TextBody::plain("hello")),
                    real::shapeWith("l", locked, TextBody::plain("kept"))});
        // What the window manager does for a window that comes up.
        QApplication::setActiveWindow(a.area.get());
        if (!c.clicked.isEmpty()) {
            a.click(QPointF(view(300), view(140)), 1000);
            ASSERT_EQ(a.deck.ed.controller.selection().value().ids, QStringList{c.clicked}) << c.what;
        } else {
            a.deck.ed.controller.selectIds(c.selected);
            a.area->canvas().setFocus(Qt::MouseFocusReason);
        }
        // Selecting must not have opened the text already, or the characters would simply go into
        // an open text and the case would prove nothing.
        ASSERT_FALSE(a.deck.text.session().value()) << c.what << ": one click only selects";
        ASSERT_EQ(QApplication::focusWidget(), &a.area->canvas()) << c.what;
        EXPECT_EQ(typeAtFocus(c.typed, c.modifiers), c.opens) << c.what;
        EXPECT_EQ(a.deck.text.session().value() != nullptr, c.opens) << c.what;
        EXPECT_EQ(a.deck.textOf(c.id), c.text) << c.what;
    }
}

// The space bar over the canvas is the hand while held, but a space typed as the
// first character into a selected shape is text like any other character.
TEST(TextArea, ASpaceTypedOnOneSelectedShapeIsTextUnlessHeldToPan)
{
    // One key event of a sequence. The repeat flag marks the presses a keyboard sends while a key
    // is held down, and here it separates a held space from a tapped one.
    struct Step {
        QEvent::Type type;
        int key;
        QString text;
        bool repeat = false;
    };
    const auto down = [](int key, const QString& text, bool repeat = false) {
        return Step{QEvent::KeyPress, key, text, repeat};
    };
    const auto up = [](int key, const QString& text) { return Step{QEvent::KeyRelease, key, text}; };
    const QString space = QStringLiteral(" ");
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool dragWhileHeld;
        QString text;
    };
    // On the first press it is still unknown whether the space is text or the hand. A release with
    // nothing in between, or another key while it is down, makes it text: "hello ab" and "hello
    // a". A repeat or a drag makes it the hand, and "hello" stays as it was.
    const Case cases[] = {
        {"a tap, then a word", {down(Qt::Key_Space, space), up(Qt::Key_Space, space), down(Qt::Key_A, "a"),
                                up(Qt::Key_A, "a"), down(Qt::Key_B, "b"), up(Qt::Key_B, "b")}, false, "hello ab"},
        {"the next key while the space is still down",
         {down(Qt::Key_Space, space), down(Qt::Key_A, "a"), up(Qt::Key_Space, space), up(Qt::Key_A, "a")}, false,
         "hello a"},
        {"held until it repeats", {down(Qt::Key_Space, space), down(Qt::Key_Space, space, true),
                                   up(Qt::Key_Space, space)}, false, "hello"},
        {"held for a drag", {down(Qt::Key_Space, space), up(Qt::Key_Space, space)}, true, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AreaDeck a({textShape("a", pts(500, 100, 300, 100), TextBody::plain("hello"))});
        QApplication::setActiveWindow(a.area.get());
        a.deck.ed.controller.selectIds({QStringLiteral("a")});
        a.area->canvas().setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), &a.area->canvas());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            QKeyEvent key(s.type, s.key, Qt::NoModifier, s.text, s.repeat);
            // The focus is looked up for each event, since an earlier one may have opened the
            // text. In the second case the space is released after the letter, so its release goes
            // to whichever widget has the focus by then.
            QCoreApplication::sendEvent(QApplication::focusWidget(), &key);
            if (i == 0) {
                EXPECT_TRUE(a.deck.ed.controller.temporaryHand()) << "a held space is the hand";
                // The drag happens between the press and the release of the space. It starts at
                // (200, 200), away from the box at 500 pt, and its use of the hand is what stops
                // the release from typing a space.
                if (c.dragWhileHeld) {
                    a.press(QPointF(200, 200), 1000);
                    a.press(QPointF(260, 240), 1050, QEvent::MouseMove);
                    a.press(QPointF(260, 240), 1100, QEvent::MouseButtonRelease);
                }
            }
        }
        EXPECT_EQ(a.deck.textOf("a"), c.text);
        // Checked after every sequence, also those that ended in text. A hand left on would turn
        // the next drag on the canvas into a pan.
        EXPECT_FALSE(a.deck.ed.controller.temporaryHand()) << "the hand ends with the space";
    }
}

// One slide whose notes hold these paragraphs in 12 points (one empty paragraph for none).
Presentation notedDeck(const QStringList& paragraphs = {"notes"})
{
    namespace real = pellavo::model::testing::real;
    // Sizes are in hundredths of a point, so 1200 is 12 points.
    const auto twelve = runProps([](RunProps& p) { p.size = 1200; });
    std::vector<std::vector<Run>> runs;
    for (const QString& text : paragraphs)
        runs.push_back({{text, twelve}});
    // A body needs at least one paragraph, so an empty list gives one without runs. It has no run
    // to carry the size, which is why the size is also set as the paragraph's default for runs
    // below.
    if (runs.empty())
        runs.emplace_back();
    auto notes = body(runs, BodyProps::empty(), [&twelve](int, ParagraphAttrs& a) { a.runDefaults = twelve; });
    return real::unchecked({real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                            real::layout("l1", "m1"), real::slide("s1", "l1", {}, {}, notes)});
}

// The editor shows notes at the size its host asks for by scaling the whole layout. For 12-point
// notes and a host size of 14 the scale is 14 / 12, about 1.167, and the text is laid out in 320 /
// 1.167, about 274.3, so that it fills the 320 pixels once scaled.
TEST(TextNotes, ScaleToTheHostSizeAndEditAsNotes)
{
    DeckEditor ed(notedDeck());
    FakeArea fonts;
    SlideTextBodyEditor editor(ed.document, "s1", fonts.layouterRef(), {14, std::nullopt, "Notes"});
    EXPECT_EQ(editor.sizeHint().width(), 320);
    editor.resize(320, 200);
    EXPECT_DOUBLE_EQ(editor.scale(), 14.0 / 12.0);
    const auto geometry = editor.layout();
    ASSERT_TRUE(geometry);
    EXPECT_NEAR(geometry->box.width, 320 / (14.0 / 12.0), 1e-9);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
    QCoreApplication::sendEvent(&editor, &key);
    // No caret was set, so the letter shows that the editor starts at offset 0. The edit goes to
    // the slide's notes in the document, under a step name of its own.
    EXPECT_EQ(ed.document.current().slide("s1")->notes()->plainText(), "Anotes");
    EXPECT_EQ(ed.lastStep(), "ChangeName(editNotes, 1)");
}

// A keystroke in a box on the slide neither lays out nor repaints the notes under it;
// a change of the notes, or of the slide that holds them, does both.
TEST(TextNotes, RepaintOnlyForChangesThatMayTouchTheNotes)
{
    namespace real = pellavo::model::testing::real;
    const auto twelve = runProps([](RunProps& p) { p.size = 1200; });
    auto notes = body({{{"notes", twelve}}}, BodyProps::empty(), [&twelve](int, ParagraphAttrs& a) {
        a.runDefaults = twelve;
    });
    DeckEditor ed(real::unchecked({real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                   real::layout("l1", "m1"), real::slide("s1", "l1", {"a"}, {}, notes),
                                   textShape("a", pts(100, 100, 200, 60), TextBody::plain("box"))}));
    FakeArea fonts;
    // Paint events reach a widget only while it is shown, so the editor is put in a real window
    // and the test waits until that is exposed. The window owns the editor and is declared after
    // the deck and the fonts, so both are gone before the things they use.
    QWidget window;
    window.resize(340, 220);
    auto* editor = new SlideTextBodyEditor(ed.document, "s1", fonts.layouterRef(), {14, std::nullopt, "Notes"}, &window);
    editor->setGeometry(10, 10, 320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    paintPending();
    PaintedRects painted;
    editor->installEventFilter(&painted);

    // Looked up at each call: an operation names the entity it replaces, and that has to be the
    // one now in the document, not the one from before an earlier case.
    const auto box = [&] { return ed.document.current().find<ShapeObject>("a"); };
    const auto slide = [&] { return ed.document.current().slide("s1"); };
    // The cases run in order on one document and build on each other. An undo takes back the
    // latest change still standing, so moving or leaving out a case changes what the later ones
    // undo.
    const struct {
        const char* what;
        std::function<void()> change;
        bool repaints;
        QString notes;
    } cases[] = {
        {"a letter typed in the box",
         [&] { ed.document.apply(Change({EntityOp{"a", box(), box()->withText(TextBody::plain("boxy"))}}, EditName::typing)); }, false,
         "notes"},
        {"the box grown by a line",
         [&] {
             // A line more is played by adding 12700 * 20, which is 20 points, to the height.
             // Position and width stay the same.
             const EmuFrame f = *box()->base().frame;
             ed.document.apply(Change({EntityOp{"a", box(), box()->withFrame(EmuFrame(f.x(), f.y(), f.width(),
                                                                                       f.height() + 12700 * 20))}},
                                      EditName::resizeObjects));
         },
         false, "notes"},
        {"the typing undone", [&] { (void)ed.document.undo(); }, false, "notes"},
        {"the notes edited",
         [&] {
             ed.document.apply(
                 Change({EntityOp{"s1", slide(), slide()->withNotes(TextBody::plain("other notes"))}},
                        EditName::editNotes));
         },
         true, "other notes"},
        {"the notes' edit undone", [&] { (void)ed.document.undo(); }, true, "notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept from before the change. The same layout afterwards means the notes were not laid
        // out again, and a different one means they were, which is what the comparison below
        // reads.
        const auto laidOut = editor->layout();
        ASSERT_TRUE(laidOut);
        painted.rects.clear();
        c.change();
        paintPending();
        EXPECT_EQ(!painted.rects.empty(), c.repaints);
        EXPECT_EQ(editor->layout() != laidOut, c.repaints);
        EXPECT_EQ(editor->session().plainText(), c.notes);
        EXPECT_EQ(editor->layout()->body->paragraphs.front()->runs.front()->text, c.notes);
    }
}

// The reddest and the most opaque red a picture holds: how strongly red ink shows on it.
int strongestRed(const QImage& image)
{
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red counts only as far as it exceeds both other channels. White gives 255 - 255 = 0
            // and pure red 255, while red at half strength on white, about (255, 127, 127), gives
            // 128. Blue ink gives a negative number, which the starting 0 absorbs.
            strongest = std::max(strongest, c.red() - std::max(c.green(), c.blue()));
        }
    }
    return strongest;
}

// Empty notes show the hint in half the text's colour; typed notes show in the whole
// colour; a new hint or colour shows at once.
TEST(TextNotes, EmptyNotesShowTheHintInHalfTheTextsColourAndTypedNotesInAllOfIt)
{
    DeckEditor ed(notedDeck({}));
    FakeArea fonts;
    SlideTextBodyEditor editor(ed.document, "s1", fonts.layouterRef(), {14, QColor(Qt::red), "Notes"});
    editor.resize(320, 60);
    // A white background makes the numbers of strongestRed dependable. On a tinted or dark one,
    // half a colour would come out at another strength, and the limits below would not fit.
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Window, Qt::white);
    editor.setPalette(palette);
    const auto picture = [&] { return editor.grab().toImage(); };

    const QImage hinted = picture();
    const int hintRed = strongestRed(hinted);
    // Half of red on white comes to about 128 and the soft edges of thin letters to less, so the
    // range from 60 to 160 holds the hint and leaves out both a blank editor and text in full
    // colour.
    EXPECT_GT(hintRed, 60) << "empty notes do not show their hint";
    EXPECT_LT(hintRed, 160) << "the hint shows in the text's whole colour, not half of it";
    editor.setHint(QString());
    // No red at all also shows that nothing else in the picture is red, so the earlier measurement
    // was of the hint.
    EXPECT_EQ(strongestRed(picture()), 0) << "the hint still shows after it was taken away";
    editor.setHint("Click to add notes");
    EXPECT_NE(picture(), hinted) << "another hint does not show";
    editor.setColors(QColor(Qt::blue), std::nullopt);
    EXPECT_EQ(strongestRed(picture()), 0) << "the hint keeps the old colour";

    // Back to red, since the last colour set was blue and red is what the measure can see. The
    // three letters come as the text of one key event, and the hint is gone with them.
    editor.setColors(QColor(Qt::red), std::nullopt);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("Aha"));
    QCoreApplication::sendEvent(&editor, &key);
    ASSERT_EQ(ed.document.current().slide("s1")->notes()->plainText(), "Aha");
    EXPECT_GT(strongestRed(picture()), 200) << "typed notes do not show in the whole text colour";
    editor.setColors(QColor(Qt::blue), std::nullopt);
    EXPECT_EQ(strongestRed(picture()), 0) << "the notes are still drawn in the old colour";
}

// The notes' caret as the input method reads it.
QRectF notesCaret(QWidget& editor)
{
    // The rectangle is in the editor's coordinates and moves with the scrolling, so the tests use
    // it both to find the height of the first line and to see the notes scroll.
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&editor, &query);
    return query.value(Qt::ImCursorRectangle).toRectF();
}

// Notes taller than the editor scroll by the wheel, an eighth of a pixel a step of
// angle, no further than their end; a wheel with nothing to scroll is left to the panel.
TEST(TextNotes, TheWheelScrollsLongNotesWithinTheirEndsAndLeavesTheRestToThePanel)
{
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("line %1").arg(i);
    DeckEditor ed(notedDeck(lines));
    FakeArea fonts;
    SlideTextBodyEditor editor(ed.document, "s1", fonts.layouterRef(), {14, std::nullopt, "Notes"});
    editor.resize(320, 80);
    // The furthest the notes can scroll. It has to exceed 60 so that one step of 15 ends well
    // short of the end, and the steps before and after the limit can be told apart.
    const double room = editor.contentHeight() - editor.height();
    ASSERT_GT(room, 60) << "the notes fit the editor";

    const auto wheel = [&](int angle) {
        QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The editor has no parent here, so nobody else can take the event, and its accepted flag
        // is the editor's own answer.
        QCoreApplication::sendEvent(&editor, &event);
        return event.isAccepted();
    };
    const double caretTop = notesCaret(editor).top();
    EXPECT_FALSE(wheel(120)) << "a wheel up at the top was taken from the panel";
    EXPECT_EQ(editor.scroll(), 0);
    EXPECT_TRUE(wheel(-120)) << "a wheel down over long notes was not taken";
    // A notch is 120 units of angle, and 120 / 8 = 15 pixels. The caret moves up by the same
    // amount, because the scroll shifts the drawn text and what the input method reads alike.
    EXPECT_DOUBLE_EQ(editor.scroll(), 15);
    EXPECT_NEAR(notesCaret(editor).top(), caretTop - 15, 1e-6) << "the caret did not move up with the notes";
    // A hundred notches ask for 1500 pixels. The scroll stops at the end, but the event is still
    // taken because it moved the notes part of the way.
    EXPECT_TRUE(wheel(-120 * 100));
    EXPECT_DOUBLE_EQ(editor.scroll(), room) << "the notes scrolled past their end";
    EXPECT_FALSE(wheel(-120)) << "a wheel down at the end was taken from the panel";
    EXPECT_TRUE(wheel(120));
    EXPECT_DOUBLE_EQ(editor.scroll(), room - 15);
}

// A drag selects from the press to the pointer, and what the input method commits
// replaces the selection.
TEST(TextNotes, ADragSelectsAndTheInputMethodsCommitReplacesTheSelection)
{
    DeckEditor ed(notedDeck({"first words"}));
    FakeArea fonts;
    SlideTextBodyEditor editor(ed.document, "s1", fonts.layouterRef(), {14, std::nullopt, "Notes"});
    editor.resize(320, 80);
    // As Qt does it, a move names no button as its cause and shows the held ones in the set. The
    // last move of the test passes an empty set, and by that the editor can tell it from a drag.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, editor.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &event);
    };
    // The caret starts on the first line, so the middle of it gives a height at which presses and
    // moves hit that line.
    const double y = notesCaret(editor).center().y();
    send(QEvent::MouseButtonPress, {1, y}, Qt::LeftButton);
    EXPECT_EQ(editor.session().value().value(), (TextEditValue{0, 0}));
    // Two pixels from the right edge, far beyond the short text, so the pointer resolves to the
    // end of the line, offset 11 in "first words".
    send(QEvent::MouseMove, {editor.width() - 2.0, y}, Qt::LeftButton);
    EXPECT_EQ(editor.session().value().value(), (TextEditValue{0, 11})) << "the drag did not select to the pointer";
    send(QEvent::MouseButtonRelease, {editor.width() - 2.0, y}, Qt::NoButton);
    send(QEvent::MouseMove, {1, y}, Qt::NoButton);
    EXPECT_EQ(editor.session().value().value(), (TextEditValue{0, 11})) << "a move after the release selects";

    QInputMethodEvent commit(QString(), {});
    // No range to replace is given, so the commit goes over the current selection, all 11
    // characters. The caret ends at 9, the length of "new notes".
    commit.setCommitString(QStringLiteral("new notes"));
    QCoreApplication::sendEvent(&editor, &commit);
    EXPECT_EQ(ed.document.current().slide("s1")->notes()->plainText(), "new notes")
        << "the input method's words did not replace the selection";
    EXPECT_EQ(editor.session().value().value(), (TextEditValue{9, 9})) << "the caret is not after the words";
}

// Watches the caret against real time without failing on a slow machine. Every grab is stamped
// with the span it was taken in, and a check is judged only if that span lies for certain within
// one blink phase. Rounds repeat until all five checks were judged, or six have run.
TEST(TextNotes, TheCaretShowsOnFocusBlinksAndShowsAgainOnEveryChange)
{
    DeckEditor ed(notedDeck());
    FakeArea fonts;
    QWidget window;
    window.resize(340, 220);
    auto* editor = new SlideTextBodyEditor(ed.document, "s1", fonts.layouterRef(), {14, std::nullopt, "Notes"}, &window);
    editor->setGeometry(10, 10, 320, 200);
    // Takes the focus away from the editor when a picture without caret is needed. It is 4 by 4
    // pixels in the corner, clear of the editor at (10, 10).
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 0, 4, 4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    // Each grab is compared with the same text drawn without focus, where no caret is
    // drawn. A grab is judged only when it fell wholly inside the blink phase it names;
    // a machine too loaded to wake in time leaves it unjudged, and the round is tried
    // again until every check has been judged once.
    QElapsedTimer clock;
    struct Grab {
        QImage image;
        qint64 from = 0;
        qint64 to = 0;
    };
    // The events run after `from`, so a blink due before it has been drawn; one due
    // after `to` cannot show in the picture.
    const auto grabAt = [&](int waitMs) {
        QTest::qWait(waitMs);
        Grab g;
        g.from = clock.elapsed();
        QCoreApplication::processEvents();
        g.image = editor->grab().toImage();
        g.to = clock.elapsed();
        return g;
    };
    struct Check {
        const char* what;
        bool judged = false;
    };
    // One entry for each thing to be shown. It stays unjudged until a grab fell into the right
    // phase, and once judged in some round it counts as done.
    Check focusShows{"focus shows the caret"};
    Check blinksOff{"the caret blinks off one period after the click"};
    Check changeShows{"a change shows the caret at once"};
    Check changeRestarts{"a change starts the blink period again"};
    Check blinksAfterChange{"the caret blinks off one period after the change"};
    Check* const checks[] = {&focusShows, &blinksOff, &changeShows, &changeRestarts, &blinksAfterChange};
    const auto judge = [](Check& check, bool inPhase, bool seen) {
        // A grab outside its phase says nothing either way, so it neither passes nor fails and is
        // left for the next round.
        if (!inPhase)
            return;
        check.judged = true;
        EXPECT_TRUE(seen) << check.what;
    };
    const auto allJudged = [&] {
        return std::all_of(std::begin(checks), std::end(checks), [](const Check* c) { return c->judged; });
    };
    // The blink timer is a coarse one: each period may end up to 5 % early or late.
    constexpr qint64 period = 530;
    // The earliest and latest time the k-th blink after a start can fall. For a start of 0 and a
    // period of 530, the first lies between 503 and 556 and the second between 1007 and 1113. The
    // division comes last, so whole numbers lose less than a millisecond.
    const auto earliest = [](qint64 start, int k) { return start + k * period * 95 / 100; };
    const auto latest = [](qint64 start, int k) { return start + k * period * 105 / 100; };
    QString text = QStringLiteral("notes");
    for (int round = 0; round < 6 && !allJudged(); ++round) {
        other->setFocus();
        // The picture without a caret that this round's grabs are held against. It is taken anew
        // each round because every round adds a letter to the text.
        const QImage plain = editor->grab().toImage();
        // The blink restarts somewhere inside the click and inside the key press: the
        // phases are bounded by both ends of each.
        clock.start();
        // Clicks near the left edge of the first line, which puts the caret before the first
        // letter. The "A" typed later therefore goes in front, and the expected text is built by
        // prepending.
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(2, 6));
        const qint64 clickTo = clock.elapsed();
        ASSERT_TRUE(editor->hasFocus());
        const Grab focused = grabAt(0);
        // Half a period into the second phase, so a blink that does not restart on the
        // change below hides the caret well before the restarted one would.
        const Grab off = grabAt(800);
        const qint64 changeFrom = clock.elapsed();
        QTest::keyClicks(editor, QStringLiteral("A"));
        const qint64 changeTo = clock.elapsed();
        text.prepend(QLatin1Char('A'));
        ASSERT_EQ(ed.document.current().slide("s1")->notes()->plainText(), text);
        const Grab typed = grabAt(0);
        // About 400 ms after the change a restarted blink has not ended its first period, at 503
        // the earliest. The 300 ms that follow bring the next grab to about 700, between 556 and
        // 1007, where the caret is hidden again.
        const Grab still = grabAt(400);
        const Grab blinked = grabAt(300);
        other->setFocus();
        // A second picture without caret, now with the new letter. The grabs from after the change
        // can be compared only with this one.
        const QImage typedPlain = editor->grab().toImage();

        judge(focusShows, focused.to < earliest(0, 1), focused.image != plain);
        // Being certainly past the first blink is reckoned from the end of the click, and being
        // certainly before the second from its beginning, as the restart lies somewhere between.
        // This way round, the window can come out too narrow but not too wide.
        judge(blinksOff, off.from > latest(clickTo, 1) && off.to < earliest(0, 2), off.image == plain);
        judge(changeShows, typed.to < earliest(changeFrom, 1), typed.image != typedPlain);
        // The click's blink would have hidden the caret at one of its own phase ends
        // between the change and this grab; a restarted one has not yet.
        bool oldPhaseEnded = false;
        // Looks for a blink of the click's own rhythm that fell for certain between the change and
        // the grab. With the change near 800 and the grab near 1200 it is the second, between 1007
        // and 1113. Without such a blink a visible caret would not prove a restart.
        for (int k = 1; earliest(0, k) < still.from; ++k)
            oldPhaseEnded = oldPhaseEnded || (earliest(0, k) > changeTo && latest(clickTo, k) < still.from);
        judge(changeRestarts, oldPhaseEnded && still.to < earliest(changeFrom, 1), still.image != typedPlain);
        judge(blinksAfterChange, blinked.from > latest(changeTo, 1) && blinked.to < earliest(changeFrom, 2),
              blinked.image == typedPlain);
    }
    // What was not judged in any round is named in the skip message. A check that was judged and
    // failed has already been recorded, and the skip does not turn that failure into a pass.
    QStringList unjudged;
    for (const Check* c : checks)
        if (!c->judged)
            unjudged << QString::fromUtf8(c->what);
    if (!unjudged.isEmpty())
        GTEST_SKIP() << "the machine was too loaded for these grabs to fall inside their blink phase in six rounds, "
                        "so they were not judged: "
                     << unjudged.join(QStringLiteral("; ")).toStdString();
}

} // namespace
