#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_list_diff.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/tests/gui_app.h"

#include "model/geometry/affine.h"
#include "model/geometry/path_data.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace draw_list_diff_test {

using namespace pellavo;
using namespace pellavo::render;
using model::Affine;
using model::Box;
using model::PathData;

namespace {

// A filled rectangle; its bounds reach one point past it on every side.
DrawOpRef rect(const QString& id, double x, double y, double w, double h, uint32_t argb = 0xFF2050C0)
{
    return DrawPath::make(id, PathData::rect(x, y, w, h), SolidFill::make(argb));
}

DrawOpRef group(const QString& id, std::vector<DrawOpRef> ops, std::optional<Affine> transform = std::nullopt,
                std::optional<DrawShadow> shadow = std::nullopt)
{
    return DrawGroup::make(std::optional<QString>(id), std::move(ops), transform, 1.0, std::nullopt, shadow);
}

QStringList idsOf(const std::vector<DrawOpRef>& ops)
{
    QStringList ids;
    for (const DrawOpRef& op : ops)
        ids << op->sourceId.value_or(QStringLiteral("?"));
    return ids;
}

// ops painted over white at one pixel per point, only inside clip when given.
QImage painted(const std::vector<DrawOpRef>& ops, const std::optional<QRect>& clip = std::nullopt)
{
    gui_app::ensureGuiApp();
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter qp(&image);
    qp.setRenderHint(QPainter::Antialiasing);
    if (clip)
        qp.setClipRect(*clip);
    Canvas canvas(qp);
    DrawListPainter().paintOps(canvas, ops);
    return image;
}

// How many pixels of two images differ inside area, and how many of the second are
// not white there.
struct Within {
    int differing = 0;
    int inked = 0;
};

Within compare(const QImage& a, const QImage& b, const QRect& area)
{
    Within out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            out.differing += a.pixel(x, y) != b.pixel(x, y);
            out.inked += b.pixel(x, y) != 0xFFFFFFFFu;
        }
    return out;
}

// How many pixels of two images differ, and how many of those lie outside area.
struct Spill {
    int differing = 0;
    int outside = 0;
};

Spill spillOf(const QImage& a, const QImage& b, const Box& area)
{
    Spill out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            ++out.differing;
            const bool inside = x + 1 > area.x && x < area.x + area.width && y + 1 > area.y && y < area.y + area.height;
            out.outside += inside ? 0 : 1;
        }
    return out;
}

} // namespace

// An op belongs to a repaint of an area when its bounds meet it, touching edges
// included: anti-aliasing reaches the pixel beside an edge.
TEST(DrawListDiff, TheOpsMeetingAnAreaAreThoseWhoseBoundsReachIt)
{
    const Box area{40, 40, 20, 20};
    struct Case {
        const char* name;
        DrawOpRef op;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"inside", rect("in", 45, 45, 5, 5), true},
        {"across it", rect("across", 0, 50, 200, 2), true},
        {"around it", rect("around", 0, 0, 200, 120), true},
        {"its bounds touching the left edge", rect("left", 10, 40, 29, 20), true},
        {"its bounds touching the bottom edge", rect("bottom", 40, 61, 20, 10), true},
        {"a point to the left", rect("apart", 10, 40, 28, 20), false},
        {"below", rect("below", 40, 70, 20, 10), false},
        {"to the right", rect("right", 100, 40, 20, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DrawOpRef> meeting = opsMeeting({c.op}, area);
        ASSERT_EQ(meeting.size(), c.kept ? 1u : 0u) << "bounds " << c.op->bounds().toString().toStdString();
        if (c.kept) {
            EXPECT_EQ(meeting.front(), c.op) << "a leaf is kept as it is";
        }
    }
}

TEST(DrawListDiff, GroupsKeepTheChildrenThatMeetTheAreaAndAShadowedGroupStaysWhole)
{
    const Box area{40, 40, 20, 20};
    const std::vector<DrawOpRef> children = {rect("a", 45, 45, 5, 5), rect("b", 100, 10, 10, 10),
                                             rect("c", 0, 100, 10, 10)};
    const DrawOpRef plain = group("g", children);
    const std::vector<DrawOpRef> part = opsMeeting({plain}, area);
    ASSERT_EQ(part.size(), 1u);
    ASSERT_TRUE(part[0]->is<DrawGroup>());
    EXPECT_EQ(part[0]->sourceId, QStringLiteral("g"));
    EXPECT_EQ(idsOf(part[0]->as<DrawGroup>().ops), QStringList{"a"});

    const DrawOpRef allMeet = group("all", {rect("a", 45, 45, 5, 5), rect("b", 50, 50, 5, 5)});
    EXPECT_EQ(opsMeeting({allMeet}, area), std::vector<DrawOpRef>{allMeet}) << "every child meets: the group as it is";

    // In the group's own space the area lies 100 points to the left.
    const DrawOpRef moved = group("moved", {rect("near", -55, 45, 5, 5), rect("far", 45, 45, 5, 5)},
                                  Affine::translation(100, 0));
    const std::vector<DrawOpRef> movedPart = opsMeeting({moved}, area);
    ASSERT_EQ(movedPart.size(), 1u);
    EXPECT_EQ(idsOf(movedPart[0]->as<DrawGroup>().ops), QStringList{"near"});
    EXPECT_EQ(movedPart[0]->as<DrawGroup>().transform, Affine::translation(100, 0));

    // A shadow blurs the silhouette of every child: the group stays whole.
    const DrawOpRef shadowed = group("shadowed", children, std::nullopt, DrawShadow{0x80000000, 2, 3, 3});
    EXPECT_EQ(opsMeeting({shadowed}, area), std::vector<DrawOpRef>{shadowed});

    EXPECT_TRUE(opsMeeting({group("away", {rect("b", 100, 10, 10, 10)})}, area).empty());
}

// A text meeting the area keeps the runs that may draw there: those whose reach (the
// painter's bound of a run's glyphs, twice its size around its box) meets it.
TEST(DrawListDiff, ATextMeetingAnAreaKeepsTheRunsThatMayDrawThere)
{
    const auto lines = [](const Affine& transform) {
        std::vector<DrawTextRun> runs;
        for (int i = 0; i < 4; ++i) {
            DrawTextRun run;
            run.text = QStringLiteral("line %1").arg(i);
            run.x = 10;
            run.baselineY = 20 + 30 * i; // its box 8 above and 2 below, its reach 10 more around
            run.width = 100;
            run.ascent = 8;
            run.descent = 2;
            run.size = 5;
            runs.push_back(run);
        }
        return DrawOpRef(DrawText::make(QStringLiteral("t"), std::move(runs), transform));
    };
    const struct {
        const char* what;
        Box area;
        Affine transform;
        QStringList kept; // empty: the op is left out
    } cases[] = {
        {"across one line's box", {0, 45, 200, 10}, Affine(), {"line 1"}},
        {"in one line's reach only", {0, 34, 200, 2}, Affine(), {"line 1"}},
        {"moved with the text", {0, 145, 200, 10}, Affine::translation(0, 100), {"line 1"}},
        {"beside the lines' reach", {125, 0, 20, 120}, Affine(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DrawOpRef> meeting = opsMeeting({lines(c.transform)}, c.area);
        ASSERT_EQ(meeting.size(), c.kept.isEmpty() ? 0u : 1u);
        if (c.kept.isEmpty())
            continue;
        QStringList texts;
        for (const DrawTextRun& run : meeting.front()->as<DrawText>().runs)
            texts << run.text;
        EXPECT_EQ(texts, c.kept);
        EXPECT_EQ(meeting.front()->sourceId, QStringLiteral("t"));
        EXPECT_EQ(meeting.front()->as<DrawText>().transform, c.transform);
    }
    const DrawOpRef all = lines(Affine());
    EXPECT_EQ(opsMeeting({all}, Box{0, 0, 200, 120}), std::vector<DrawOpRef>{all}) << "every run meets: the op as it is";
}

// Painted under a clip to an area, the ops meeting it give the very pixels all the
// ops give there: what a view's partial repaint relies on.
TEST(DrawListDiff, TheOpsMeetingAnAreaPaintItsVeryPixels)
{
    const std::vector<DrawOpRef> ops = {
        rect("back", 5, 5, 190, 110, 0xFFE0E8F0),
        rect("bar", 20, 30, 12, 70, 0xFFC03020),
        group("turned", {rect("square", 0, 0, 30, 30, 0xFF208040), rect("dot", 40, 0, 6, 6, 0xFF000000)},
              Affine::translation(90, 20).multiply(Affine::rotation(0.4))),
        group("shadowed", {rect("card", 140, 60, 40, 30, 0xFFF0C000)}, std::nullopt, DrawShadow{0x80000000, 3, 4, 4}),
    };
    const QImage whole = painted(ops);
    const std::vector<QRect> areas = {{18, 40, 20, 20}, {85, 25, 30, 20}, {150, 85, 40, 20}, {0, 0, 200, 120}};
    for (const QRect& clip : areas) {
        SCOPED_TRACE(QStringLiteral("area %1,%2 %3x%4").arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height()).toStdString());
        const std::vector<DrawOpRef> meeting =
            opsMeeting(ops, Box{double(clip.x()), double(clip.y()), double(clip.width()), double(clip.height())});
        const Within w = compare(painted(meeting, clip), whole, clip);
        EXPECT_GT(w.inked, clip.width() * clip.height() / 2) << "the area has the ops' paint";
        EXPECT_EQ(w.differing, 0) << "of " << clip.width() * clip.height() << " pixels, kept " << meeting.size()
                                  << " of " << ops.size() << " ops";
    }
}

// What changed between two lists: the bounds of the ops that differ, before and
// after, in the lists' space; a list of another shape is a whole repaint.
TEST(DrawListDiff, AChangeIsWhereTheOpsDifferOrTheWholeWhenTheListsDifferInShape)
{
    const auto list = [](double barHeight, std::optional<DrawShadow> shadow = std::nullopt, double opacity = 1) {
        return std::vector<DrawOpRef>{
            rect("back", 0, 0, 200, 120, 0xFFFFFFFF),
            DrawGroup::make(std::optional<QString>("g"),
                            std::vector<DrawOpRef>{rect("bar", 10, 10, 5, barHeight), rect("other", 50, 10, 5, 5)},
                            Affine::translation(100, 0), opacity, std::nullopt, shadow),
        };
    };
    const OpsChange same = changeBetween(list(20), list(20));
    EXPECT_FALSE(same.whole);
    EXPECT_FALSE(same.area) << "equal ops built apart draw the same";

    // The bar grows inside the moved group: the band its lower side moved across, with a
    // point of anti-aliasing, moved with the group.
    const OpsChange grown = changeBetween(list(20), list(40));
    EXPECT_FALSE(grown.whole);
    ASSERT_TRUE(grown.area);
    EXPECT_EQ(*grown.area, (Box{109, 29, 7, 22}));

    // With a shadow, the silhouette changes where the children did, moved by the
    // shadow's offset and spread by its blur: every pixel that differs lies in the
    // area, which leaves out the part of the group that did not change.
    const DrawShadow shadow{0x80000000, 2, 3, 3};
    const OpsChange shadowed = changeBetween(list(20, shadow), list(40, shadow));
    ASSERT_TRUE(shadowed.area);
    EXPECT_FALSE(shadowed.whole);
    const Box groupBounds = list(40, shadow)[1]->bounds().unionWith(list(20, shadow)[1]->bounds());
    EXPECT_LT(shadowed.area->width * shadowed.area->height, groupBounds.width * groupBounds.height);
    const QImage before = painted(list(20, shadow));
    const QImage after = painted(list(40, shadow));
    const Spill spill = spillOf(before, after, *shadowed.area);
    EXPECT_GT(spill.differing, 0);
    EXPECT_EQ(spill.outside, 0) << "of " << spill.differing << " pixels that differ";

    std::vector<DrawOpRef> fewer = list(20);
    fewer.pop_back();
    struct Whole {
        const char* name;
        std::vector<DrawOpRef> after;
    };
    const std::vector<Whole> wholes = {
        {"an op fewer", fewer},
        {"a group faded", list(20, std::nullopt, 0.5)},
        {"a shadow added", list(20, shadow)},
        {"a leaf in the place of a group", {list(20)[0], rect("g", 0, 0, 5, 5)}},
    };
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.name);
        const OpsChange change = changeBetween(list(20), w.after);
        EXPECT_TRUE(change.whole);
        EXPECT_FALSE(change.area);
    }
}

// A text edited in some of its lines changes only where those lines' runs were and are
// (their boxes, two points around): a view's partial repaint redraws that band, and every
// pixel the edit changes lies in it. A text moved changes wherever it was or is.
TEST(DrawListDiff, AnEditedTextChangesWhereItsChangedRunsAreDrawn)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const LoadedFontFace* face = registry.loadedFace(registry.match(QStringLiteral("Inter"), false, false));
    ASSERT_NE(face, nullptr);
    const auto text = [&](const QStringList& lines, const Affine& transform) {
        std::vector<DrawTextRun> runs;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            DrawTextRun run;
            run.text = lines[i];
            run.x = 10;
            run.baselineY = 20 + 25 * double(i);
            run.width = 12 * double(lines[i].size());
            run.ascent = 12;
            run.descent = 4;
            run.family = face->runtimeFamily;
            run.size = 14;
            run.argb = 0xFF000000;
            runs.push_back(run);
        }
        return std::vector<DrawOpRef>{rect("back", 0, 0, 200, 120, 0xFFFFFFFF),
                                      DrawText::make(QStringLiteral("t"), std::move(runs), transform)};
    };
    const Affine moved = Affine::translation(20, 0);
    const QStringList three{"first", "second", "third"};
    const struct {
        const char* what;
        QStringList before;
        QStringList after;
        Affine afterTransform;
        std::optional<Box> area; // none: the bounds of both texts
    } cases[] = {
        {"a line retyped", three, {"first", "changed", "third"}, moved, Box{28, 31, 88, 20}},
        {"a line added", {"first", "second"}, three, moved, Box{28, 56, 64, 20}},
        {"a line taken away", three, {"first", "second"}, moved, Box{28, 56, 64, 20}},
        {"the text moved", three, three, Affine::translation(30, 5), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DrawOpRef> before = text(c.before, moved);
        const std::vector<DrawOpRef> after = text(c.after, c.afterTransform);
        const OpsChange change = changeBetween(before, after);
        EXPECT_FALSE(change.whole);
        ASSERT_TRUE(change.area);
        EXPECT_EQ(change.area->toString(), c.area.value_or(before[1]->bounds().unionWith(after[1]->bounds())).toString())
            << "the area of the change";
        const Spill spill = spillOf(painted(before), painted(after), *change.area);
        EXPECT_GT(spill.differing, 0);
        EXPECT_EQ(spill.outside, 0) << "of " << spill.differing << " pixels that differ";
    }
}


// A shape whose radial gradient or picture fill changes in any one of its settings,
// and in nothing else, changes where it is drawn: the preview repaints it. The same
// fill built apart changes nothing.
TEST(DrawListDiff, AFillChangedInOneSettingChangesWhereItsShapeIs)
{
    using model::ImageCrop;
    const std::vector<GradientStop> stops = {{0, 0xFF000000}, {1, 0xFFFFFFFF}};
    const FillSpace space{Box{0, 0, 400, 300}, Affine::identity};
    const auto box = [](const model::Ref<DrawFill>& fill) {
        return std::vector<DrawOpRef>{DrawPath::make(QStringLiteral("a"), PathData::rect(20, 10, 120, 40), fill)};
    };
    const auto radial = [&](std::vector<GradientStop> s, double x, double y, std::optional<FillSpace> sp, bool e) {
        return RadialGradientFill::make(std::move(s), x, y, std::move(sp), e);
    };
    const auto picture = [](QString id, ImageCrop crop, bool tile, double scale, double opacity,
                            std::optional<FillSpace> sp = std::nullopt) {
        return ImageFill::make(std::move(id), crop, tile, scale, opacity, std::move(sp));
    };
    const model::Ref<DrawFill> radialBefore = radial(stops, 0.5, 0.5, std::nullopt, false);
    const model::Ref<DrawFill> pictureBefore = picture("p", ImageCrop::whole(), false, 0.75, 1);
    const struct {
        const char* what;
        model::Ref<DrawFill> before, after;
    } cases[] = {
        {"a radial gradient's stops", radialBefore, radial({{0, 0xFF000000}, {1, 0xFFFF0000}}, 0.5, 0.5, std::nullopt, false)},
        {"a radial gradient's centre across", radialBefore, radial(stops, 0.2, 0.5, std::nullopt, false)},
        {"a radial gradient's centre down", radialBefore, radial(stops, 0.5, 0.8, std::nullopt, false)},
        {"a radial gradient's space", radialBefore, radial(stops, 0.5, 0.5, space, false)},
        {"a radial gradient made elliptical", radialBefore, radial(stops, 0.5, 0.5, std::nullopt, true)},
        {"another picture", pictureBefore, picture("q", ImageCrop::whole(), false, 0.75, 1)},
        {"a picture cropped", pictureBefore, picture("p", ImageCrop{0.1, 0, 0.9, 1}, false, 0.75, 1)},
        {"a picture tiled", pictureBefore, picture("p", ImageCrop::whole(), true, 0.75, 1)},
        {"a picture's tile scale", pictureBefore, picture("p", ImageCrop::whole(), false, 0.5, 1)},
        {"a picture's opacity", pictureBefore, picture("p", ImageCrop::whole(), false, 0.75, 0.5)},
        {"a picture's space", pictureBefore, picture("p", ImageCrop::whole(), false, 0.75, 1, space)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OpsChange change = changeBetween(box(c.before), box(c.after));
        EXPECT_FALSE(change.whole);
        if (!change.area) {
            ADD_FAILURE() << "nothing changed";
            continue;
        }
        EXPECT_EQ(*change.area, box(c.after)[0]->bounds());
    }
    const OpsChange sameRadial = changeBetween(box(radialBefore), box(radial(stops, 0.5, 0.5, std::nullopt, false)));
    EXPECT_FALSE(sameRadial.whole || sameRadial.area) << "the same radial gradient built apart";
    const OpsChange samePicture = changeBetween(box(pictureBefore), box(picture("p", ImageCrop::whole(), false, 0.75, 1)));
    EXPECT_FALSE(samePicture.whole || samePicture.area) << "the same picture fill built apart";
}

} // namespace draw_list_diff_test

namespace draw_list_diff_test {

// Ops rebuilt equal take the place of the earlier ones, so what is kept by op is
// found again; an op that changed, or a group with a child that changed, stays new.
TEST(DrawListDiff, TheOpsThatDrawTheSameKeepTheirEarlierIdentity)
{
    const auto list = [](double barHeight) {
        return std::vector<DrawOpRef>{
            rect("back", 0, 0, 200, 120, 0xFFFFFFFF),
            group("shadowed", {rect("box", 10, 10, 50, 50)}, std::nullopt, DrawShadow{0x80000000, 4, 3, 3}),
            group("g", {rect("bar", 10, 10, 5, barHeight), rect("other", 50, 10, 5, 5)}),
            rect("bar", 80, 10, 5, barHeight),
        };
    };
    const std::vector<DrawOpRef> before = list(20);
    const std::vector<DrawOpRef> after = list(40);
    const std::vector<DrawOpRef> kept = keptWhereSame(before, after);
    ASSERT_EQ(kept.size(), after.size());
    EXPECT_EQ(kept[0], before[0]);
    EXPECT_EQ(kept[1], before[1]) << "an unchanged shadowed group";
    EXPECT_EQ(kept[2], after[2]) << "a group whose child changed";
    EXPECT_EQ(kept[3], after[3]);
    // More ops after: the new ones are kept as made.
    std::vector<DrawOpRef> longer = list(20);
    longer.push_back(rect("new", 0, 0, 5, 5));
    const std::vector<DrawOpRef> grown = keptWhereSame(before, longer);
    ASSERT_EQ(grown.size(), 5u);
    EXPECT_EQ(grown[3], before[3]);
    EXPECT_EQ(grown[4], longer[4]);
}

} // namespace draw_list_diff_test

namespace draw_list_diff_test {

// A rectangle that only moved a side (a box grown by its lines) changes in the band
// that side, its stroke and its anti-aliasing moved across: every pixel that differs
// lies there. A gradient spread over the box, or dashes that run round from a corner,
// change it all.
TEST(DrawListDiff, ARectangleThatMovedASideChangesInTheBandItMovedAcross)
{
    const DrawStroke line{6, 0xFF802020};
    const auto box = [](double x, double y, double w, double h, model::Ref<DrawFill> fill,
                        std::optional<DrawStroke> stroke) {
        return std::vector<DrawOpRef>{DrawPath::make(QStringLiteral("a"), PathData::rect(x, y, w, h), fill, stroke)};
    };
    const model::Ref<DrawFill> solid = SolidFill::make(0xFF2050C0);
    struct Case {
        const char* name;
        std::vector<DrawOpRef> before, after;
        bool band;
    };
    DrawStroke dashed = line;
    dashed.dashes = std::vector<double>{6, 4};
    const model::Ref<DrawFill> gradient =
        LinearGradientFill::make({{0, 0xFF000000}, {1, 0xFFFFFFFF}}, 90);
    const Case cases[] = {
        {"grown down", box(20, 10, 120, 40, solid, line), box(20, 10, 120, 70, solid, line), true},
        {"grown up", box(20, 30, 120, 40, solid, line), box(20, 10, 120, 60, solid, line), true},
        {"grown right", box(20, 10, 60, 40, solid, std::nullopt), box(20, 10, 150, 40, solid, std::nullopt), true},
        {"outlined only", box(20, 10, 120, 40, nullptr, line), box(20, 10, 120, 70, nullptr, line), true},
        {"a gradient", box(20, 10, 120, 40, gradient, line), box(20, 10, 120, 70, gradient, line), false},
        {"dashed", box(20, 10, 120, 40, solid, dashed), box(20, 10, 120, 70, solid, dashed), false},
        {"moved", box(20, 10, 120, 40, solid, line), box(25, 20, 120, 40, solid, line), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpsChange change = changeBetween(c.before, c.after);
        ASSERT_FALSE(change.whole);
        ASSERT_TRUE(change.area);
        const Box both = c.before[0]->bounds().unionWith(c.after[0]->bounds());
        if (c.band)
            EXPECT_LT(change.area->width * change.area->height, 0.75 * both.width * both.height);
        else
            EXPECT_EQ(*change.area, both);
        const QImage before = painted(c.before);
        const QImage after = painted(c.after);
        const Spill spill = spillOf(before, after, *change.area);
        EXPECT_GT(spill.differing, 0);
        EXPECT_EQ(spill.outside, 0) << "of " << spill.differing << " pixels that differ";
    }
}

} // namespace draw_list_diff_test
