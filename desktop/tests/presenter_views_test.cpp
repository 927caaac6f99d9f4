// The views over a running show: the overlays, the bar of buttons, the full-screen
// arrangement and the presenter view, driven through the session as in a show.
#include "desktop/features/presenter/presentation_media.h"
#include "desktop/features/presenter/presentation_overlays.h"
#include "desktop/features/presenter/presentation_view.h"
#include "desktop/features/presenter/presenter_view.h"
#include "desktop/tests/presenter_fixture.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_painter.h"
#include "engine/stage/stage_slide_images.h"
#include "render/tests/builder_deck.h"
#include "render/tests/heavy_freeforms.h"
#include "model/objects/image_object.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/tests/held_qt_pool.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/thumbnails/slide_thumbnails.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace presenter_views_test {

using namespace presenter_fixture;
using engine::PresentationIntent;

// s1 with two paragraphs of notes, s2 without, s3 hidden, s4 plain.
model::Presentation notedDeck()
{
    namespace real = model::testing::real;
    // The tests lean on this order: s3 stands at zero-based index 2, so the grid must label cell 2
    // as hidden and the preview after s2 must jump to s4.
    const QStringList ids{"s1", "s2", "s3", "s4"};
    std::vector<model::EntityRef> entities{real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                           real::layout("l1", "m1")};
    for (const QString& id : ids) {
        // The hidden flag and the notes are set by id inside the loop, so s3 differs from s2 and
        // s4 in one argument and s1 is the sole slide that gets a notes body; the others get a
        // null one.
        entities.push_back(model::makeRef<model::Slide>(
            id, "l1", QString(), id == QLatin1String("s3"), nullptr, std::nullopt, true, QStringList{},
            id == QLatin1String("s1") ? real::textOfParagraphs({"First", "Second"}) : nullptr));
    }
    return real::unchecked(entities);
}

// Looks through all descendants, not just direct children, and gives null when no widget has both
// this object name and the type T. Callers that dereference the result at once rely on the name
// being there.
template <class T = QWidget>
T* child(const QWidget& in, const char* key)
{
    return in.findChild<T*>(QString::fromLatin1(key));
}

// A button counts as enabled when it has a press handler in its properties, not by
// QWidget::isEnabled(). A null button counts as disabled, so a false result does not prove that
// the button exists.
bool enabled(const ux::UxIconButton* button)
{
    return button && bool(button->buttonProps().onPressed);
}

// The view as its widgets paint it, without the window system's ground.
QImage shotOf(QWidget& view)
{
    // Red marks what no widget painted. Its lightness is about 127, so the checks for a dark
    // ground, which ask for less than 80, fail on an unpainted spot instead of passing by
    // accident.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // DrawChildren without DrawWindowBackground keeps the view's own background out of the
    // picture, so a spot that no widget covers stays red.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// A left click at the given point, or at the widget's centre when none is given. QPoint(0, 0) is a
// null point too, so the exact top left corner cannot be asked for; use a nearby point such as (5,
// 5).
void click(QWidget* at, QPoint where = {})
{
    QTest::mouseClick(at, Qt::LeftButton, Qt::NoModifier, where.isNull() ? at->rect().center() : where);
}

// Sends a move with no button held straight to the widget. sendEvent() returns after the event is
// handled, so the session's state can be read on the next line, and the real cursor stays where it
// is.
void move(QWidget* at, QPointF where)
{
    QMouseEvent event(QEvent::MouseMove, where, at->mapToGlobal(where), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(at, &event);
}

// Checks the pure helpers without a running show, mostly at their limits: the smallest grid, the
// change from minutes to hours, both ends of the notes sizes, and notes asked of something that is
// not a slide.
TEST(PresentationOverlays, GridColumnsAndElapsedTimeTexts)
{
    // The count grows with the width but has a floor of two: 600 gives 2, 1048 gives 4, and even a
    // width of 0, as before a first layout, gives 2 and not zero columns.
    EXPECT_EQ(presentationGridColumns(600), 2);
    EXPECT_EQ(presentationGridColumns(1048), 4);
    EXPECT_EQ(presentationGridColumns(0), 2);
    // Below an hour the text is minutes and seconds, two digits each; from 3600 on an hour is put
    // in front without padding. For example 3729 is 3600 + 2 * 60 + 9, which reads 1:02:09.
    const std::pair<int, const char*> times[] = {
        {0, "00:00"}, {425, "07:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3729, "1:02:09"}, {36000, "10:00:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(formatElapsed(std::chrono::seconds(seconds)), QString::fromLatin1(text)) << seconds;
    // A step past either end stays at that end and does not wrap: small minus one is small, huge
    // plus one is huge.
    EXPECT_EQ(notesSizeStep(NotesTextSize::small, -1), NotesTextSize::small);
    EXPECT_EQ(notesSizeStep(NotesTextSize::large, 1), NotesTextSize::huge);
    EXPECT_EQ(notesSizeStep(NotesTextSize::huge, 1), NotesTextSize::huge);
    const model::Presentation deck = notedDeck();
    // Paragraphs are joined by a line break. A slide without notes and an id that belongs to
    // another kind of entity both give an empty string, so a caller need not check the id first.
    EXPECT_EQ(slideNotesText(deck, QStringLiteral("s1")), QStringLiteral("First\nSecond"));
    EXPECT_EQ(slideNotesText(deck, QStringLiteral("s2")), QString());
    EXPECT_EQ(slideNotesText(deck, QStringLiteral("m1")), QString()) << "not a slide";
}

// The contrast ratio of two opaque colours, from their relative luminances.
double contrastOf(QColor a, QColor b)
{
    // Undoes the sRGB curve for each channel before weighting it, as luminance is defined on
    // linear light: the short straight part near black divides by 12.92 and the rest is a power
    // curve.
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Dividing the lighter by the darker makes the order of the arguments irrelevant and the
    // result at least 1. The 0.05 keeps black from dividing by zero: white on black gives 1.05 /
    // 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selected tile stands out from its slide and from the grid's ground
// whatever the slide's colour, in every palette a show may take. On a row
// through the tile, the pixels between the ground (walking in from the edge)
// and the slide's own colour (walking out from its middle) are the selection;
// among them one must contrast with the slide and one with the ground.
TEST(PresentationOverlays, TheSelectedTileShowsAgainstAnySlideAndTheGround)
{
    // High contrast comes first, then each variant in light and dark. The loop runs over the
    // variant count, so a variant added to the theme is checked here without a change to the test.
    std::vector<std::pair<QString, ox::OxThemePalette>> palettes{
        {"high contrast", ox::OxThemePalette::highContrastPalette()}};
    for (int v = 0; v < ox::kOxThemeVariantCount; ++v)
        for (const ox::OxBrightness brightness : {ox::OxBrightness::light, ox::OxBrightness::dark}) {
            const auto variant = ox::OxThemeVariant(v);
            palettes.emplace_back(ox::nameOf(variant) + (brightness == ox::OxBrightness::dark ? " dark" : " light"),
                                  ox::OxThemeVariantPalettes::resolve(brightness, variant));
        }
    // Leaves 30 px of ground to the left of the slide, enough for the selection and for some
    // untouched ground outside it. The row examined is y = 20 + 27 = 47 and the walk outwards
    // starts at x = 30 + 48 = 78.
    const QRectF slide(30, 20, 96, 54);
    for (const auto& [name, palette] : palettes) {
        const QColor ground = palette.surface.toQColor();
        // White and black are the extremes. The accent slide could swallow a selection drawn in
        // the accent alone, and the slide in the ground's colour has nothing but the selection to
        // set it apart.
        const std::pair<const char*, QColor> slides[] = {{"white", Qt::white},
                                                         {"black", Qt::black},
                                                         {"accent", palette.accent.toQColor()},
                                                         {"ground", ground}};
        for (const auto& [what, colour] : slides) {
            SCOPED_TRACE(name.toStdString() + ", " + what + " slide");
            // The picture is 16:9 like the 96 by 54 slide, so it can fill the slide without bands
            // and the row across the middle meets one flat slide colour.
            QImage picture(160, 90, QImage::Format_ARGB32_Premultiplied);
            picture.fill(colour);
            QImage shot(160, 100, QImage::Format_ARGB32_Premultiplied);
            shot.fill(ground);
            {
                // The inner block ends the painter before the pixels are read from the image it
                // paints on.
                QPainter p(&shot);
                p.setRenderHint(QPainter::Antialiasing);
                paintPresentationGridTile(p, slide, picture, true, false, palette);
            }
            const int y = int(slide.center().y());
            // Two colours count as equal when their channel differences add up to 6 or less, which
            // allows for rounding while painting. A blend of one eighth black into white differs
            // by about 96 and is not near.
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 6;
            };
            // Walks left from the slide's middle to the first pixel that is no longer the slide's
            // colour. The bound at 0 ends the walk when slide and ground share a colour and
            // nothing lies between them.
            int inner = int(slide.center().x());
            while (inner > 0 && near(shot.pixelColor(inner, y), colour))
                --inner;
            int outer = 0;
            // Walks right from the image's edge but not past inner, so a missing selection leaves
            // an empty range. On a white slide without one, inner stops at 29, the last ground
            // pixel, and outer ends at 30.
            while (outer <= inner && near(shot.pixelColor(outer, y), ground))
                ++outer;
            std::vector<QColor> ring;
            for (int x = outer; x <= inner; ++x)
                ring.push_back(shot.pixelColor(x, y));
            if (ring.empty()) {
                // Records the failure and goes on with the next colour. An ASSERT would leave the
                // whole test at the first bad palette, and any_of over an empty ring would only
                // add two misleading failures.
                ADD_FAILURE() << "nothing sets the tile apart";
                continue;
            }
            const QColor slideColour = colour; // a lambda may not name a structured binding in every compiler
            // A ratio of 3 to 1 is the usual accessibility minimum for graphics. Different pixels
            // may meet it for the slide and for the ground, so a selection of two colours passes
            // where neither colour alone would.
            EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [&](QColor c) { return contrastOf(c, slideColour) >= 3; }))
                << "lost against the slide";
            EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [&](QColor c) { return contrastOf(c, ground) >= 3; }))
                << "lost against the ground";
            // The one pixel beyond kGridTileRing allows for an antialiased edge. A wider selection
            // would run into the neighbouring tile's space.
            EXPECT_LE(int(ring.size()), int(kGridTileRing) + 1) << "inside the room tiles keep for it";
            // Looks at x = 31, one pixel inside the slide, where a selection painted inwards over
            // the picture would show.
            EXPECT_TRUE(near(shot.pixelColor(int(slide.left()) + 1, y), colour)) << "the slide's edge stays visible";
        }
    }
}

// Builds three slides that each put one part of the rule to the test: s1 mixes what is read with
// what is left out, s2 holds nothing but a title, and s3 has its title after another object.
TEST(PresentationView, SpokenTextIsTheTitleThenEachShownObjectsTextOnce)
{
    namespace real = model::testing::real;
    using model::makeRef;
    // What makes a shape the title is its placeholder role, not its id or its place on the slide;
    // the shape called late on s3 is a title by this alone.
    const auto titleIn = [](const char* slide) {
        model::ObjectBase b = real::baseIn(slide);
        b.placeholder = model::PlaceholderLink{model::PlaceholderRole::title, 0};
        return b;
    };
    // The decorative image is given alt text on purpose: without it the image would add nothing
    // anyway, and the test could not tell that the decorative flag is honoured.
    model::ObjectBase decorative = real::baseIn("s1");
    decorative.decorative = true;
    decorative.altText = QStringLiteral("ornament");
    model::ObjectBase hidden = real::baseIn("s1");
    hidden.hidden = true;
    model::ObjectBase chart = real::baseIn("s1");
    // The spaces around the alt text must be gone from the spoken text. The chart shape has no
    // text of its own, so its alt text stands in.
    chart.altText = QStringLiteral("  Sales by year ");
    // This shape's parent is the group, not the slide, so its text is reached only if the group is
    // entered. It says Welcome like the title.
    model::ObjectBase repeat = real::baseIn("g1");
    const model::Presentation deck = real::unchecked({
        real::root({"s1", "s2", "s3"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
        real::slide("s1", "l1", {"title", "body", "ornament", "secret", "chart", "g1"}),
        real::slide("s2", "l1", {"only"}),
        real::slide("s3", "l1", {"lead", "late"}),
        real::shape("lead", "s3", real::textOfParagraphs({"Opening words"})),
        real::shapeWith("late", titleIn("s3"), real::textOfParagraphs({"Late title"})),
        real::shapeWith("title", titleIn("s1"), real::textOfParagraphs({"Welcome"})),
        real::shape("body", "s1", real::textOfParagraphs({"Point one", "Point two"})),
        makeRef<model::ImageObject>("ornament", decorative, QStringLiteral("img")),
        real::shapeWith("secret", hidden, real::textOfParagraphs({"Hidden words"})),
        real::shapeWith("chart", chart),
        real::group("g1", "s1", {"again", "inner"}),
        real::shapeWith("again", repeat, real::textOfParagraphs({"Welcome"})),
        real::shape("inner", "g1", real::textOfParagraphs({"Inside the group"})),
        real::shapeWith("only", titleIn("s2"), real::textOfParagraphs({"Just a title"})),
    });
    // Following s1 in order: the title, the body with its two paragraphs joined by a space, no
    // ornament, no hidden words, the trimmed alt text, then from the group only the inner text,
    // because Welcome was already said.
    EXPECT_EQ(slideSpokenText(deck, QStringLiteral("s1")),
              QStringLiteral("Welcome\nPoint one Point two\nSales by year\nInside the group"));
    // The title is also one of the slide's objects, so a plain walk over the objects after the
    // title would say it a second time.
    EXPECT_EQ(slideSpokenText(deck, QStringLiteral("s2")), QStringLiteral("Just a title")) << "the title once";
    EXPECT_EQ(slideSpokenText(deck, QStringLiteral("s3")), QStringLiteral("Late title\nOpening words"))
        << "the title leads wherever it stands";
    // The id exists in the deck but names a shape, so this differs from an unknown id: the kind of
    // the entity is what counts.
    EXPECT_EQ(slideSpokenText(deck, QStringLiteral("title")), QString()) << "not a slide";
}

TEST(PresentationMedia, TheNoticeSitsAtTheBoxsBottomCentreShrunkToFitAndNeverEnlarged)
{
    // A QWidget cannot be made before the application object exists, and this test has no fixture
    // that would make one.
    apptest::ensureGuiApp();
    QWidget context;
    // The notice takes its theme from a context widget, so a bare widget that is not shown carries
    // the dark theme of the show.
    ox::setContextValue(&context, presentationDarkTheme());
    // The columns and rows where anything was painted over a red ground.
    const auto painted = [&](QSize size, QRectF box) {
        // Returns the bounding rectangle of the pixels that are no longer red. Uniting with a null
        // QRect gives the other rectangle, so the first pixel found starts it, and an empty result
        // means that nothing was painted.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        {
            QPainter p(&image);
            paintMediaStageNotice(p, QPolygonF(box), &context);
        }
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != QColor(Qt::red).rgba())
                    ink |= QRect(x, y, 1, 1);
        return ink;
    };
    const QRect wide = painted(QSize(800, 400), QRectF(0, 0, 800, 400));
    ASSERT_FALSE(wide.isEmpty());
    EXPECT_NEAR(wide.center().x(), 400, 2);
    // The notice keeps 8 px from the box's lower edge, and QRect::bottom() names the last row
    // inside the rectangle, hence the further 1: 400 - 8 - 1 = 391.
    EXPECT_NEAR(wide.bottom(), 400 - 8 - 1, 1);
    EXPECT_LT(wide.height(), 60) << "its natural size in a large box";
    // The box runs from x = 100 to 220. With 8 px clear on each side the notice has 108 to 212,
    // which is 104 px; the checks allow one more pixel for soft edges.
    const QRect narrow = painted(QSize(800, 400), QRectF(100, 100, 120, 200));
    ASSERT_FALSE(narrow.isEmpty());
    EXPECT_GE(narrow.left(), 108 - 1);
    EXPECT_LE(narrow.right(), 212 + 1) << "shrunk to the box, 8 px clear";
    EXPECT_LT(narrow.width(), wide.width());
    // A box of 12 px has no width left after 8 px on each side (12 - 16 = -4), and the notice is
    // left out instead of being drawn at a negative or tiny scale.
    EXPECT_TRUE(painted(QSize(100, 100), QRectF(0, 0, 12, 12)).isEmpty()) << "no room: nothing";
}

// Feeds digits to the session and reads the badge after each one. The show has ten slides, so 12
// can be typed but not reached, and the badge has to carry both the echo and the refusal.
TEST_F(PresenterTest, TheBadgeEchoesTypedAndRejectedNumbers)
{
    PresenterRun* run = start(deck(10));
    // ASSERT leaves the test at once, which matters here because the next line dereferences the
    // run. The same guard stands before each view in the tests below.
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(800, 450);
    view.show();
    PresentationGoToBadge* badge = view.overlays()->badge();
    engine::PresentationSession& session = run->session();
    session.handle(PresentationIntent::digit, 0);
    EXPECT_TRUE(badge->isHidden()) << "a lone zero shows nothing";
    session.handle(PresentationIntent::digit, 1);
    // Digits gather into one number, so 1 and then 2 read as 12. The leading zero from before adds
    // nothing to it.
    session.handle(PresentationIntent::digit, 2);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), QStringLiteral("Go to slide 12"));
    EXPECT_FALSE(badge->warns());
    EXPECT_EQ(badge->geometry().top(), 24);
    EXPECT_NEAR(badge->geometry().center().x(), view.width() / 2, 1);
    // Confirming a number past the last slide keeps the badge up with a warning, and the typed
    // number is used up: the 3 that follows starts afresh and does not make 123.
    session.handle(PresentationIntent::confirm);
    EXPECT_EQ(badge->text(), QStringLiteral("There is no slide 12"));
    EXPECT_TRUE(badge->warns());
    session.handle(PresentationIntent::digit, 3);
    EXPECT_EQ(badge->text(), QStringLiteral("Go to slide 3"));
    EXPECT_FALSE(badge->warns());
    session.handle(PresentationIntent::confirm);
    EXPECT_TRUE(badge->isHidden());
    // Typed numbers count from one and the state's index from zero, so slide 3 is index 2.
    EXPECT_EQ(session.state().index, 2);
    (void)presenter.stop();
}

// Follows the grid from the intent that opens it to the tap that closes it. The view is 600 px
// wide, which gives two columns, so the four slides of the deck make two full rows.
TEST_F(PresenterTest, TheGridShowsEverySlideFadesTheHiddenOneAndJumpsOnATap)
{
    PresenterRun* run = start(notedDeck());
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(600, 400);
    view.show();
    engine::PresentationSession& session = run->session();
    // The grid widget does not exist until it is asked for, so its pointer doubles as the sign
    // that the grid is open or still fading.
    EXPECT_EQ(view.overlays()->grid(), nullptr);
    session.handle(PresentationIntent::grid);
    PresentationGrid* grid = view.overlays()->grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->geometry(), view.rect()) << "it fills the view";
    // The pixel near the bottom right corner lies away from the tiles, where the ground of the
    // scroll area would show through.
    EXPECT_LT(shotOf(view).pixelColor(view.width() - 4, view.height() - 4).lightness(), 80)
        << "the dark ground, not the scroll area's light one";
    EXPECT_EQ(grid->columns(), 2);
    EXPECT_EQ(view.gridColumns(), 2) << "reported to the view's grid keys";
    // The hidden slide keeps its tile: four slides give cells 0 to 3, and an index past the end
    // gives null.
    ASSERT_NE(grid->cell(3), nullptr);
    EXPECT_EQ(grid->cell(4), nullptr);
    // Accessible names count slides from one as a person does, while cell indexes and object names
    // count from zero, so cell 2 is grid-2 and reads as slide 3.
    EXPECT_EQ(grid->cell(2)->accessibleName(), QStringLiteral("Slide 3, hidden"));
    EXPECT_EQ(grid->cell(1)->accessibleName(), QStringLiteral("Slide 2"));
    EXPECT_EQ(grid->cell(2)->objectName(), QStringLiteral("grid-2"));
    EXPECT_EQ(grid->cell(1)->geometry().top(), grid->cell(0)->geometry().top()) << "two a row";
    EXPECT_GT(grid->cell(2)->geometry().top(), grid->cell(0)->geometry().bottom());
    // Thumbnails come in after the first paints.
    apptest::spinUntil([&] { return !grid->thumbnails().imageFor(QStringLiteral("s4")).isNull(); }, 10000);
    // The wait's outcome is not read, so the image is checked again: a wait that ran out must fail
    // the test here.
    EXPECT_FALSE(grid->thumbnails().imageFor(QStringLiteral("s4")).isNull());

    // The session moves by the column count that the grid reported: with two columns, Down goes
    // from index 0 to 2. A stale count would land on the wrong tile.
    EXPECT_TRUE(view.handleKey(Qt::Key_Down, Qt::NoModifier, {}, false, false));
    EXPECT_EQ(session.state().gridIndex, 2) << "one row of two down";

    click(grid->cell(3));
    EXPECT_EQ(session.state().overlay, engine::PresentationOverlay::none);
    EXPECT_EQ(session.state().index, 3);
    // The session's state changes at once on the tap, but the widget stays for its fade, so its
    // removal has to be waited for.
    apptest::spinUntil([&] { return view.overlays()->grid() == nullptr; });
    EXPECT_EQ(view.overlays()->grid(), nullptr);
    (void)presenter.stop();
}

// Escape with the slide grid or the help card open closes it and the show goes
// on; the next Escape ends it. The same in the full-screen and the presenter
// arrangement, by the keys a person types.
TEST_F(PresenterTest, EscapeClosesWhatLiesOverTheShowBeforeItEndsTheShow)
{
    // Pairs the key that opens a layer with the overlay the session must then report, so the same
    // steps run for both layers in both arrangements.
    struct Layer {
        const char* name;
        std::function<void(QWidget*)> open;
        engine::PresentationOverlay overlay;
    };
    const Layer layers[] = {
        {"slide grid", [](QWidget* at) { QTest::keyClick(at, Qt::Key_G); }, engine::PresentationOverlay::grid},
        {"help card", [](QWidget* at) { QTest::keyClick(at, Qt::Key_Question, Qt::ShiftModifier); },
         engine::PresentationOverlay::help},
    };
    for (const Layer& layer : layers) {
        for (const bool presenterArrangement : {false, true}) {
            SCOPED_TRACE(std::string(layer.name) + (presenterArrangement ? ", presenter view" : ", full screen"));
            PresenterRun* run = start(deck(6), ShowRequest{.presenterView = presenterArrangement});
            ASSERT_NE(run, nullptr);
            {
                PresentationView view(*run, settings);
                view.resize(1280, 800);
                view.show();
                ASSERT_EQ(view.presenterView() != nullptr, presenterArrangement);
                engine::PresentationSession& session = run->session();
                // Moving to index 1 first lets the later check tell a show that stayed on its
                // slide from one that was sent back to the start.
                QTest::keyClick(&view, Qt::Key_Right);
                layer.open(&view);
                ASSERT_EQ(session.state().overlay, layer.overlay);
                // This must be an ASSERT on the session: if the first Escape did end the show, the
                // run would soon be gone and the checks that follow would read a dead session.
                QTest::keyClick(&view, Qt::Key_Escape);
                // Once ended the run goes at the next frame: nothing more is asked of it then.
                ASSERT_FALSE(session.isClosed()) << "Escape ended the show under the " << layer.name;
                EXPECT_EQ(session.state().overlay, engine::PresentationOverlay::none);
                EXPECT_EQ(session.state().index, 1) << "the show stays on its slide";
                QTest::keyClick(&view, Qt::Key_Escape);
                EXPECT_TRUE(session.isClosed()) << "with nothing over the show Escape ends it";
                (void)presenter.stop();
            }
            // The view is destroyed at the end of the block above; settling then lets the ended
            // run be cleared away, so that start() in the next round finds no show still running.
            settle();
            EXPECT_EQ(presenter.run().value(), nullptr) << "a new show can start";
        }
    }
}

// Reads the card's rows, its look and its closing tap. The view is wider than the card's limit of
// 620 px, so the limit and not the window decides the width.
TEST_F(PresenterTest, TheHelpCardListsTheShowKeysAndATapClosesIt)
{
    PresenterRun* run = start(deck(3));
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(900, 700);
    view.show();
    engine::PresentationSession& session = run->session();
    session.handle(PresentationIntent::help);
    PresentationHelp* help = view.overlays()->help();
    ASSERT_NE(help, nullptr);
    const QStringList labels = help->labels();
    ASSERT_EQ(labels.size(), 15);
    EXPECT_EQ(labels.front(), QStringLiteral("Next"));
    EXPECT_EQ(labels[2], QStringLiteral("Number then Enter: go to slide"));
    EXPECT_EQ(labels.back(), QStringLiteral("Exit the slideshow"));
    const QWidget* card = help->findChild<PresentationCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->width(), 620);
    const QImage shot = shotOf(view);
    // The point lies 12 px in from the card's lower right corner, within the padding and clear of
    // rounded corners, and is mapped because the picture is in the view's coordinates.
    const QPoint inside = card->mapTo(&view, QPoint(card->width() - 12, card->height() - 12));
    EXPECT_LT(shot.pixelColor(inside).lightness(), 80) << "a dark card";
    EXPECT_GT(help->findChildren<ux::UxShortcutLabel*>().size(), 15) << "a label per key, some rows have two";
    click(help, QPoint(5, 5));
    EXPECT_EQ(session.state().overlay, engine::PresentationOverlay::none);
    EXPECT_EQ(session.state().index, 0) << "the tap only closed the card";
    (void)presenter.stop();
}

// Walks the bar through its life: hidden at first, shown by a move, used by clicks, faded after
// idling, and removed when the setting is turned off.
TEST_F(PresenterTest, TheControlsBarSendsIntentsWithoutTakingTheFocusAndFadesWhenIdle)
{
    PresenterRun* run = start(deck(3));
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(1000, 600);
    view.show();
    // The view takes the focus before any click, so the later checks can tell whether a click on a
    // button took it away.
    view.activateWindow();
    view.setFocus();
    engine::PresentationSession& session = run->session();
    PresentationControlsBar* bar = view.controls();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->counterText(), QStringLiteral("Slide 1 of 3"));
    EXPECT_EQ(bar->geometry().left(), 16);
    // The bar keeps 16 px from the bottom: QRect::bottom() is the last row inside, so 600 - 17 =
    // 583 leaves rows 584 to 599 free.
    EXPECT_EQ(bar->geometry().bottom(), view.height() - 17);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "hidden until the mouse moves";
    for (const char* key : {"ctl-prev", "ctl-next", "ctl-grid", "ctl-black", "ctl-laser", "ctl-swap", "ctl-help",
                            "ctl-end"}) {
        ux::UxIconButton* button = bar->button(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << key;
    }
    // The tooltip names the arrangement that a press leads to, not the current one; in the
    // presenter view the same key has the other text.
    EXPECT_EQ(bar->button(QStringLiteral("ctl-swap"))->buttonProps().tooltip, QStringLiteral("Presenter View"));

    move(&view, QPointF(500, 300));
    EXPECT_TRUE(view.controlsVisible());
    EXPECT_FALSE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    click(bar->button(QStringLiteral("ctl-next")));
    EXPECT_EQ(session.state().index, 1);
    EXPECT_EQ(bar->counterText(), QStringLiteral("Slide 2 of 3"));
    // On a platform where the test window is not activated no widget has the focus at all, so null
    // is accepted as well; what must not happen is that the button holds it.
    EXPECT_TRUE(view.hasFocus() || QApplication::focusWidget() == nullptr) << "the view keeps the keys";
    EXPECT_NE(QApplication::focusWidget(), bar->button(QStringLiteral("ctl-next")));
    EXPECT_TRUE(view.handleKey(Qt::Key_Right, Qt::NoModifier, {}, false, false));
    EXPECT_EQ(session.state().index, 2) << "the arrows still work after a click";

    click(bar->button(QStringLiteral("ctl-black")));
    EXPECT_EQ(session.state().curtain, engine::StageCurtain::black);
    EXPECT_TRUE(bar->button(QStringLiteral("ctl-black"))->buttonProps().selected);
    click(bar->button(QStringLiteral("ctl-grid")));
    EXPECT_TRUE(bar->button(QStringLiteral("ctl-grid"))->buttonProps().selected);

    // The bar fades after kIdleMs without a pointer move. The extra two seconds are slack for a
    // slow machine.
    apptest::spinUntil([&] { return view.pointerIdle(); }, PresentationView::kIdleMs + 2000);
    EXPECT_FALSE(view.controlsVisible());
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "an invisible bar takes no clicks";

    // Starts from the current values and changes one, so the save leaves the other settings as
    // they were. The view follows the saved settings while it is open and drops the bar.
    PresentationSettingsValues off = settings.values().value();
    off.showControls = false;
    apptest::awaitFuture(settings.save(off));
    EXPECT_EQ(view.controls(), nullptr);
    EXPECT_TRUE(view.handleKey(Qt::Key_Left, Qt::NoModifier, {}, false, false)) << "keys work without the bar";
    (void)presenter.stop();
}

// The controls bar halfway through its fade, repainted where a dozen things
// changed side by side over it, while Qt's pool is held busy (as an export's
// drawing threads hold it): painted on the interface thread, with the pixels of
// Qt's own opacity effect at the same opacity.
TEST_F(PresenterTest, TheFadingControlsBarPaintsWithoutWaitingForQtsPoolWithQtsPixels)
{
    PresenterRun* run = start(deck(3));
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(1000, 600);
    view.show();
    PresentationControlsBar* bar = view.controls();
    ASSERT_NE(bar, nullptr);
    move(&view, QPointF(500, 300));
    ASSERT_NE(bar->graphicsEffect(), nullptr);
    // The fade-in must be over before the opacity is set by hand, or its next step would overwrite
    // the 0.5.
    apptest::spinUntil([&] { return bar->graphicsEffect()->property("opacity").toDouble() >= 1; }, 5000);
    // Going through the property by name spares the test from knowing the effect's class, which
    // need not be Qt's own.
    bar->graphicsEffect()->setProperty("opacity", 0.5);
    // Only the bar is looked at: the slide under it is the stage's own painting.
    QWidget* audience = view.findChild<QWidget*>(QStringLiteral("presentation-audience"));
    ASSERT_NE(audience, nullptr);
    audience->hide();
    const QRect at = bar->geometry();
    QRegion changed;
    // Each strip is 4 px narrower than a twelfth of the bar. The gaps keep the region as twelve
    // rectangles; touching ones would merge into a single one and lose the case under test.
    for (int i = 0; i < 12; ++i)
        changed += QRect(at.left() + i * at.width() / 12, at.top(), at.width() / 12 - 4, at.height());
    // Both pictures are taken through this one function, with the same size, ground and region, so
    // the effect on the bar is the sole difference between them.
    const auto shot = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image, QPoint(), changed);
        return image;
    };
    // The first picture has to be taken while the pool is held, and end() is called before the
    // second, so the hold covers only the painting under test.
    pellavo::ox::testing::HeldQtPool held;
    const QImage image = shot();
    EXPECT_FALSE(held.end()) << "the controls bar's painting waited for Qt's pool";
    auto* qts = new QGraphicsOpacityEffect;
    qts->setOpacity(0.5);
    // The widget owns its effect and deletes the old one here, so a pointer to the former effect
    // must not be kept across this line.
    bar->setGraphicsEffect(qts);
    // The images are compared pixel by pixel without tolerance: a rounding difference of one step
    // in one channel fails.
    EXPECT_EQ(image, shot());
    (void)presenter.stop();
}

// Slides s1..s3 filled red, green and blue.
model::Presentation colouredDeck()
{
    namespace real = model::testing::real;
    const QStringList ids{"s1", "s2", "s3"};
    // Pure colours in 0xRRGGBB form. Read back from a picture they have the opaque alpha in front,
    // so 0xff0000 is compared as 0xFFFF0000.
    const int64_t colours[] = {0xff0000, 0x00ff00, 0x0000ff};
    std::vector<model::EntityRef> entities{real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                           real::layout("l1", "m1")};
    for (int i = 0; i < 3; ++i)
        entities.push_back(model::makeRef<model::Slide>(ids[i], "l1", QString(), false,
                                                        builder_deck::solid(colours[i])));
    return real::unchecked(entities);
}

// The frames the stage painted, by the slide each showed.
struct ShownSlides final : engine::StagePaintObserver {
    // Notes one entry per painted frame in order. A frame without a slide gives an empty string,
    // so it is still counted and cannot be mistaken for a slide.
    void painted(const engine::StageFrame& frame, int64_t, bool) override
    {
        shown.push_back(frame.slideId.value_or(QString()));
    }
    std::vector<QString> shown;
};

// Relies on two counters of the stage's images: attempts() must stay at zero, since it counts
// slides prepared on the interface thread, while preparedAhead() shows that the worker did the
// job.
TEST_F(PresenterTest, TheShowDrawsSlidesItPreparedAheadNotFromScratchInTheFrame)
{
    PresenterRun* run = start(colouredDeck());
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    engine::SlideStage& stage = *view.stage();
    ShownSlides frames;
    // Set before the view is shown, so that the very first frame is recorded too.
    stage.setObserver(&frames);
    view.resize(800, 450);
    view.show();
    // Maps the stage's centre into the view, since the picture is of the whole view. Each slide is
    // one flat colour, so a single pixel tells which one is drawn.
    const auto centre = [&] { return shotOf(view).pixel(stage.mapTo(&view, stage.rect().center())); };

    // The first slide comes from the worker: no frame prepares it, and none shows
    // anything of it before it has come.
    apptest::spinUntil([&] { return !frames.shown.empty(); });
    EXPECT_EQ(frames.shown.front(), QStringLiteral("s1"));
    EXPECT_EQ(stage.images().attempts(), 0);
    EXPECT_GE(stage.images().preparedAhead(), 1);
    EXPECT_EQ(centre(), 0xFFFF0000u);

    for (const auto& step : {std::pair{QStringLiteral("s2"), 0xFF00FF00u}, {QStringLiteral("s3"), 0xFF0000FFu}}) {
        // Named, not bound: the compiler of the sanitizer build lets no lambda capture a binding.
        const QString& slide = step.first;
        const uint32_t colour = step.second;
        SCOPED_TRACE(slide.toStdString());
        // What a presenter gives the next slide by looking at this one: it comes from the worker.
        apptest::spinUntil([&] { return stage.images().find(slide) && !stage.images().isComing(slide, stage.pixelScale()); });
        EXPECT_EQ(stage.images().attempts(), 0) << "a slide was prepared on the interface thread";
        const int attempts = stage.images().attempts();
        // Counted just before the key press, so that the wait ends on a frame painted after the
        // change and not on an earlier one.
        const size_t before = frames.shown.size();
        QTest::keyClick(&view, Qt::Key_Right);
        apptest::spinUntil([&] { return frames.shown.size() > before; });
        EXPECT_EQ(frames.shown.back(), slide);
        EXPECT_EQ(stage.images().attempts(), attempts) << "the frame of the change prepared the slide itself";
        EXPECT_EQ(centre(), colour);
    }
    // The observer was declared after the view and is destroyed before it, so it has to be taken
    // off or the stage would keep a pointer to a dead object.
    stage.setObserver(nullptr);
    (void)presenter.stop();
}

// Slides s1..s3, s3 holding a blue outline of 200,000 random segments: a path
// the interface thread leaves to a worker to raster.
model::Presentation heavyOutlineDeck()
{
    namespace real = model::testing::real;
    const QStringList ids{"s1", "s2", "s3"};
    std::vector<model::EntityRef> entities{real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                           real::layout("l1", "m1")};
    for (const QString& id : ids)
        entities.push_back(model::makeRef<model::Slide>(id, "l1", QString(), false, builder_deck::solid(0xffffff),
                                                        std::nullopt, true,
                                                        id == QLatin1String("s3") ? QStringList{"f"} : QStringList{}));
    // A fixed seed gives the same path on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> at(0, 99999);
    std::vector<model::Vec2> points;
    // The points fall in 0 to 99999, inside the path's own space of 100000 by 100000 given below,
    // so the outline fills its frame whatever size that has.
    for (int i = 0; i < 200000; ++i)
        points.push_back({double(at(random)), double(at(random))});
    // A line of 12700 EMU is one point wide, and the shape has no fill, so the blue pixels counted
    // later come from the outline alone. The frame's sides of 3810000 EMU are 300 points.
    const builder_deck::Look look{model::NoFill::instance(), builder_deck::line(builder_deck::solid(0x0000ff), 12700)};
    entities.push_back(model::makeRef<model::ShapeObject>(
        "f", builder_deck::based("s3", model::EmuFrame{2540000, 1270000, 3810000, 3810000}, look),
        model::PathGeometry::make(model::PathData::polygon(points), 100000, 100000, false), nullptr));
    return real::unchecked(entities);
}

// Pixels of the view painted the outline's blue, over a white ground.
int bluePixels(QWidget& view)
{
    // The white ground keeps unpainted places from counting as blue, since red and green must both
    // be low.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Takes pixels that are close to full blue: (0, 0, 255) counts, while an edge blended
            // half with white, about (127, 127, 255), does not.
            count += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
        }
    return count;
}

// A slide with a heavy path shows it wherever the show draws the slide, though a
// stage on the interface thread leaves the path out while a worker rasters it: the
// presenter's next slide (a stage without a worker of its own), the current one
// reached by a jump past what was prepared ahead, and the audience's full screen.
TEST_F(PresenterTest, AHeavyPathShowsOnEveryStageOnceItIsRastered)
{
    {
        // First the presenter arrangement, in a block of its own so that the view is gone before
        // the show is stopped and the second show starts.
        ShowRequest request;
        request.presenterView = true;
        PresenterRun* run = start(heavyOutlineDeck(), request);
        ASSERT_NE(run, nullptr);
        PresentationView view(*run, settings);
        view.resize(1280, 800);
        view.show();
        PresenterView* presenterView = view.presenterView();
        ASSERT_NE(presenterView, nullptr);
        engine::SlideStage& next = *presenterView->next();
        run->session().handle(PresentationIntent::next); // s2 shown, s3 next
        // The frame names s3 at once, though its outline may still be missing from the picture;
        // the pixels are what has to be waited for.
        ASSERT_EQ(next.frame().slideId, QStringLiteral("s3"));
        apptest::spinUntil([&] { return bluePixels(next) > 500; });
        EXPECT_GT(bluePixels(next), 500) << "the next slide lacks the outline";
    }
    (void)presenter.stop();

    PresenterRun* run = start(heavyOutlineDeck());
    ASSERT_NE(run, nullptr);
    {
        PresentationView audience(*run, settings);
        audience.resize(800, 450);
        audience.show();
        engine::SlideStage& stage = *audience.stage();
        // Waits until s1 is there, then jumps from index 0 to 2 past s2, so that s3 is reached
        // other than by a step to the next slide.
        apptest::spinUntil([&] { return stage.images().find(QStringLiteral("s1")) != nullptr; });
        run->session().handle(PresentationIntent::last);
        ASSERT_EQ(stage.frame().slideId, QStringLiteral("s3"));
        apptest::spinUntil([&] { return bluePixels(audience) > 500; });
        // More than 500 blue pixels stand for a drawn outline: a stray pixel or two cannot pass,
        // and the exact count, which depends on scale and smoothing, does not matter.
        EXPECT_GT(bluePixels(audience), 500) << "the show lacks the outline after a jump";
    }
    (void)presenter.stop();
}

// The presenter's current and next slides, each of more heavy freeforms than the
// rasters kept for everyone (red on s1, blue on s2), painted as the window goes,
// come to rest with all of them drawn.
TEST_F(PresenterTest, ThePresentersSlidesOfMoreHeavyFreeformsThanTheRastersKeptComeToRestWithEachDrawn)
{
    namespace real = model::testing::real;
    std::vector<model::EntityRef> entities{real::root({"s1", "s2"}, {"m1"}), real::theme("t1"),
                                           real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")};
    // Each slide has its own colour, so a freeform drawn from the other slide's raster would show
    // up as a wrong pixel and not just as a present one.
    for (const auto& [slide, colour] : {std::pair{QStringLiteral("s1"), 0xFF0000}, {QStringLiteral("s2"), 0x0000FF}}) {
        entities.push_back(model::makeRef<model::Slide>(slide, "l1", QString(), false, builder_deck::solid(0xffffff),
                                                        std::nullopt, true, heavy_freeforms::idsOn(slide)));
        // The slide lists its freeforms by id in the line above, and the objects with those ids
        // are added here; both come from the same helper, so the two sides agree.
        heavy_freeforms::addOn(slide, entities, colour);
    }
    ShowRequest request;
    request.presenterView = true;
    PresenterRun* run = start(real::unchecked(entities), request);
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(1280, 800);
    view.show();
    PresenterView* presenterView = view.presenterView();
    ASSERT_NE(presenterView, nullptr);
    // Named members rather than a structured binding: clang before 16 lets no
    // lambda capture one.
    struct Shown {
        engine::SlideStage* stage;
        QString slideId;
        uint32_t colour;
    };
    const Shown stages[] = {{presenterView->current(), QStringLiteral("s1"), 0xFFFF0000u},
                            {presenterView->next(), QStringLiteral("s2"), 0xFF0000FFu}};
    for (const Shown& shown : stages) {
        engine::SlideStage* const stage = shown.stage;
        const QString& slideId = shown.slideId;
        const uint32_t colour = shown.colour;
        SCOPED_TRACE(stage->objectName().toStdString());
        // The current slide comes from the stage's worker first.
        apptest::spinUntil([&] {
            (void)stage->grab();
            return stage->images().find(slideId) && !stage->images().isComing(slideId, stage->pixelScale());
        });
        // Declared outside the lambda so that the picture of the last paint remains for the pixel
        // checks below.
        QImage shot;
        ASSERT_TRUE(heavy_freeforms::comesToRest([&] { shot = stage->grab().toImage(); }))
            << "still painted without some freeforms";
        const QRectF slide = stage->stageRect();
        for (int i = 0; i < heavy_freeforms::kCount; ++i) {
            // The helper gives the middles in a space 960 wide, scaled here to the stage: on a
            // slide drawn 480 px wide, x = 100 lands 50 px from the slide's left edge.
            const QPointF at = slide.topLeft() + heavy_freeforms::middleOf(i) * (slide.width() / 960);
            EXPECT_EQ(shot.pixel(int(at.x()), int(at.y())), colour) << "freeform " << i << " is not drawn";
        }
    }
    (void)presenter.stop();
}

// Runs with one slide and with three, because in a show of one slide the first is also the last
// and going to the last changes nothing before the end is reached.
TEST_F(PresenterTest, AScreenReaderHearsWhichSlideTheAudienceSeesThenTheEnd)
{
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        PresenterRun* run = start(deck(count));
        ASSERT_NE(run, nullptr);
        PresentationView view(*run, settings);
        view.show();
        auto* audience = view.findChild<QWidget*>(QStringLiteral("presentation-audience"));
        ASSERT_NE(audience, nullptr);
        EXPECT_EQ(audience->accessibleName(), QStringLiteral("Slideshow: slide 1 of %1").arg(count));
        engine::PresentationSession& session = run->session();
        session.handle(PresentationIntent::last);
        // arg() replaces each %1 in the text, so with three slides this reads slide 3 of 3.
        EXPECT_EQ(audience->accessibleName(), QStringLiteral("Slideshow: slide %1 of %1").arg(count));
        session.handle(PresentationIntent::next);
        ASSERT_TRUE(session.state().atEnd);
        EXPECT_EQ(audience->accessibleName(), QStringLiteral("End of slideshow"));
        // Ending through the session closes this show, so the next round can start one with
        // another deck.
        session.handle(PresentationIntent::end);
    }
}

TEST_F(PresenterTest, TheEndScreenLiesOverTheLastSlideAndALetterboxPointerIsNone)
{
    PresenterRun* run = start(deck(2));
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    // The slide takes 800 by 450 in this window, which leaves bands of (800 - 450) / 2 = 175 px.
    // So y = 400 is on the slide and y = 20 is in the upper band.
    view.resize(800, 800); // a 16:9 deck leaves bands above and below
    view.show();
    engine::PresentationSession& session = run->session();
    EXPECT_TRUE(view.endScreen()->isHidden());
    session.handle(PresentationIntent::laser);
    move(&view, QPointF(400, 400));
    ASSERT_TRUE(session.state().pointer);
    // The pointer is kept as fractions of the slide and not in pixels, so that stages of other
    // sizes can place it: 400 / 800 = 0.5.
    EXPECT_NEAR(session.state().pointer->x(), 0.5, 0.01);
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor) << "the laser dot replaces the cursor";
    move(&view, QPointF(400, 20));
    EXPECT_FALSE(session.state().pointer) << "a pointer in a band is none";
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    move(&view, QPointF(400, 400));
    ASSERT_TRUE(session.state().pointer);
    // The event is sent by hand because no real cursor takes part in the test and none would leave
    // the view.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(session.state().pointer) << "leaving the view takes the dot away";
    // The same intent switches the laser off again, so the rest of the test runs with the ordinary
    // pointer.
    session.handle(PresentationIntent::laser);

    session.handle(PresentationIntent::last);
    session.handle(PresentationIntent::next);
    ASSERT_TRUE(session.state().atEnd);
    EXPECT_FALSE(view.endScreen()->isHidden());
    EXPECT_TRUE(view.endScreen()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a click still ends the show";
    // The click lands in the middle of the view, under the end screen; it must pass through to the
    // view, which at the end takes it as the step that closes the show.
    click(&view);
    EXPECT_TRUE(session.isClosed());
}

// One long show that goes s1, s2, s4, end and back. The checks build on each other's state, so a
// step added in the middle shifts what the later ones see.
TEST_F(PresenterTest, ThePresenterViewShowsNotesNextSlideAndTimer)
{
    ShowRequest request;
    request.presenterView = true;
    PresenterRun* run = start(notedDeck(), request);
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(1280, 800);
    view.show();
    engine::PresentationSession& session = run->session();
    PresenterView* presenterView = view.presenterView();
    ASSERT_NE(presenterView, nullptr);
    EXPECT_EQ(view.controls(), nullptr) << "the presenter view carries its own bar";
    EXPECT_EQ(presenterView->controls()->button(QStringLiteral("ctl-swap"))->buttonProps().tooltip,
              QStringLiteral("Show what the audience sees"));
    // The counter's total includes the hidden slide: four, although only three are shown in turn.
    EXPECT_EQ(child<ox::KitText>(*presenterView, "presenter-counter")->props().text, QStringLiteral("Slide 1 of 4"));
    EXPECT_EQ(presenterView->notes()->props().text, QStringLiteral("First\nSecond"));
    EXPECT_EQ(presenterView->next()->frame().slideId, QStringLiteral("s2"));
    EXPECT_TRUE(presenterView->nextEnd()->isHidden());
    EXPECT_GT(presenterView->currentArea()->width(), presenterView->next()->width()) << "three parts to two";
    EXPECT_NEAR(double(presenterView->next()->width()) / presenterView->next()->height(), 16.0 / 9.0, 0.05)
        << "the preview has the slide's shape";

    // The notes size buttons save the setting, and stop at either end.
    auto* smaller = child<ux::UxIconButton>(*presenterView, "notes-smaller");
    auto* larger = child<ux::UxIconButton>(*presenterView, "notes-larger");
    // Both directions are open at the start, and one press of the larger button must reach large,
    // so the setting begins between small and large.
    EXPECT_TRUE(enabled(smaller));
    click(larger);
    // The setting is saved asynchronously and the next press steps from the saved value, so each
    // press waits for the one before.
    apptest::spinUntil([&] { return settings.values().value().notesSize == NotesTextSize::large; });
    click(larger);
    apptest::spinUntil([&] { return settings.values().value().notesSize == NotesTextSize::huge; });
    EXPECT_EQ(settings.values().value().notesSize, NotesTextSize::huge);
    EXPECT_FALSE(enabled(larger));
    EXPECT_TRUE(enabled(smaller));
    const int hugeSize = presenterView->notes()->props().font.pixelSize();
    click(smaller);
    apptest::spinUntil([&] { return settings.values().value().notesSize == NotesTextSize::large; });
    // Compared with the size read at huge and not with a fixed number, so the sizes may be tuned
    // as long as their order holds.
    EXPECT_LT(presenterView->notes()->props().font.pixelSize(), hugeSize);
    EXPECT_DOUBLE_EQ(presenterView->notes()->props().lineHeight, 1.35) << "notes lines are spaced apart";

    // A slide without notes; the hidden slide is skipped by the preview.
    session.handle(PresentationIntent::next);
    EXPECT_EQ(presenterView->notes()->props().text, QStringLiteral("This slide has no notes"));
    EXPECT_EQ(presenterView->next()->frame().slideId, QStringLiteral("s4"));

    // The timer: paused shows the play icon, the word and says it.
    PresenterTimerText* timer = presenterView->timer();
    EXPECT_FALSE(timer->paused());
    EXPECT_TRUE(timer->ticking());
    session.handle(PresentationIntent::pauseTimer);
    auto* pause = child<ux::UxIconButton>(*presenterView, "timer-pause");
    // The button shows what a press will do and not the present state: play while paused, pause
    // while running. Its click below goes the other way to the intent, so both ways in are
    // covered.
    EXPECT_EQ(pause->buttonProps().icon, ox::OxIcons::playerPlay);
    EXPECT_EQ(pause->buttonProps().tooltip, QStringLiteral("Resume timer"));
    EXPECT_TRUE(timer->paused());
    EXPECT_EQ(timer->accessibleName(), QStringLiteral("Elapsed time: 00:00 (Paused)"));
    click(pause);
    EXPECT_FALSE(timer->paused());
    EXPECT_EQ(pause->buttonProps().icon, ox::OxIcons::playerPause);
    EXPECT_EQ(pause->focusPolicy(), Qt::NoFocus);

    // The last slide previews the end; the end screen lies over the current slide.
    session.handle(PresentationIntent::next);
    EXPECT_FALSE(presenterView->nextEnd()->isHidden());
    EXPECT_EQ(presenterView->next()->frame().slideId, std::nullopt);
    session.handle(PresentationIntent::next);
    EXPECT_FALSE(presenterView->endScreen()->isHidden());
    EXPECT_EQ(presenterView->notes()->props().text, QStringLiteral("This slide has no notes")) << "none at the end";

    // Notes off leaves the preview alone in its column.
    session.handle(PresentationIntent::previous);
    session.handle(PresentationIntent::notes);
    EXPECT_FALSE(session.state().notesVisible);
    EXPECT_TRUE(presenterView->notesBox()->isHidden());
    // isHidden() tells about the widget's own flag, while a button inside a hidden parent is found
    // by isVisibleTo(). Either way of hiding the button is accepted.
    EXPECT_TRUE(child<QWidget>(*presenterView, "notes-larger")->isHidden() ||
                !child<QWidget>(*presenterView, "notes-larger")->isVisibleTo(presenterView));
    (void)presenter.stop();
}

// The audience view's pointer rules again, here on the current slide's area inside the presenter
// view, which has its own rectangle to turn positions into fractions.
TEST_F(PresenterTest, ThePresenterViewSendsTheLaserAsSlideFractionsAndNoneOnLeaving)
{
    ShowRequest request;
    request.presenterView = true;
    PresenterRun* run = start(deck(3), request);
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(1280, 800);
    view.show();
    engine::PresentationSession& session = run->session();
    PresenterView* presenterView = view.presenterView();
    ASSERT_NE(presenterView, nullptr);
    QWidget* area = presenterView->currentArea();
    const QRectF rect = presenterView->currentStageRect();
    ASSERT_FALSE(rect.isEmpty());
    move(area, rect.center());
    EXPECT_FALSE(session.state().pointer) << "no laser, no dot";
    session.handle(PresentationIntent::laser);
    // A quarter of the way across and half of the way down the slide's rectangle must arrive as
    // (0.25, 0.5). The two differ, so swapped axes would be noticed.
    move(area, QPointF(rect.left() + rect.width() / 4, rect.top() + rect.height() / 2));
    ASSERT_TRUE(session.state().pointer);
    EXPECT_NEAR(session.state().pointer->x(), 0.25, 0.01);
    EXPECT_NEAR(session.state().pointer->y(), 0.5, 0.01);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(area, &leave);
    EXPECT_FALSE(session.state().pointer);
    click(area);
    EXPECT_EQ(session.state().index, 1) << "a tap on the current slide advances";

    // Swapping back to the audience arrangement drops the presenter view.
    session.handle(PresentationIntent::swap);
    EXPECT_EQ(view.presenterView(), nullptr);
    EXPECT_NE(view.controls(), nullptr);
    (void)presenter.stop();
}

} // namespace presenter_views_test
