/*
 * Runs forEachRef on each kind of entity and compares the full list of reported ids and kinds with
 * one written out by hand. The comparison keeps order and repeats, so a lost, added, merged or
 * moved reference fails a test. Drawn objects share one base, which puts their parent first, then
 * their style and the pictures of their appearance, with the references of the particular kind
 * after that. Masters, layouts and deck themes have no such base and are built and checked
 * directly.
 */
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace entity_refs_test {

using namespace pellavo::model;

namespace {

using Refs = std::vector<std::pair<QString, RefKind>>;

// Collects the callbacks in the order they arrive. A vector rather than a set or map is what lets
// the tests see both order and repeated ids.
Refs refsOf(const Entity& entity)
{
    Refs out;
    entity.forEachRef([&](const QString& id, RefKind kind) { out.emplace_back(id, kind); });
    return out;
}

// Reads up to the terminating zero of the literal, so expected lists can be written with plain
// u"..." strings and no length.
std::pair<QString, RefKind> ref(const char16_t* id, RefKind kind)
{
    return {QString::fromUtf16(id), kind};
}

// A body whose paragraphs name the given styles; an empty name means no style.
Ref<TextBody> bodyWithStyles(std::initializer_list<const char16_t*> styles)
{
    TextContent::ParagraphList paragraphs;
    for (const char16_t* style : styles) {
        ParagraphAttrs attrs;
        // The first unit of an empty literal is its terminator, so the id is set only for a real
        // name. Otherwise styleId keeps its default, rather than holding an empty string that
        // could be reported as a reference.
        if (*style)
            attrs.styleId = QString::fromUtf16(style);
        paragraphs.push_back(Paragraph::make(makeRef<ParagraphAttrs>(attrs)));
    }
    return makeRef<TextBody>(TextBody{.content = TextContent::make(std::move(paragraphs))});
}

// The defaults make the barest object: no style and an empty appearance, so its common part
// reports only the parent s1. Tests pass a style or a look just where they want further entries
// between the parent and the references of the kind.
ObjectBase base(std::optional<QString> styleId = std::nullopt, Ref<AppearanceProps> look = AppearanceProps::empty())
{
    return ObjectBase{.parentId = u"s1"_qs, .frame = EmuFrame(0, 0, 10, 10), .styleId = std::move(styleId),
                      .appearance = std::move(look)};
}

} // namespace

// Covers the common part and the text together, so the order across the two is pinned as well as
// the order inside each.
TEST(EntityRefs, ShapeReportsParentStyleMediaThenParagraphStyles)
{
    const auto picture = PictureFill::make(u"i1"_qs);
    // One picture serves as both the fill and the stroke's fill. It is expected twice as i1, once
    // per use, which shows that references are not merged by id.
    const auto look = makeRef<AppearanceProps>(
        AppearanceProps{.fill = picture, .stroke = makeRef<StrokeProps>(StrokeProps{.fill = picture})});
    // The middle paragraph has no style and must add nothing, not even an empty id. The other two
    // both name y2, so y2 is expected twice.
    const ShapeObject shape(u"o1"_qs, base(u"y1"_qs, look), PresetGeometry::make(u"rect"_qs),
                            bodyWithStyles({u"y2", u"", u"y2"}));
    EXPECT_EQ(refsOf(shape), (Refs{ref(u"s1", RefKind::parent), ref(u"y1", RefKind::style),
                                   ref(u"i1", RefKind::media), ref(u"i1", RefKind::media),
                                   ref(u"y2", RefKind::style), ref(u"y2", RefKind::style)}));
    // Without style, fills or text only the parent remains.
    EXPECT_EQ(refsOf(ShapeObject(u"o1"_qs, base(), PresetGeometry::make(u"rect"_qs))),
              (Refs{ref(u"s1", RefKind::parent)}));
}

TEST(EntityRefs, KindMediaFollowTheAppearanceMedia)
{
    // Each media id differs here, so the result shows which source reported it: i0 can come only
    // from the appearance, i1 and i2 only from the image itself.
    const auto look = makeRef<AppearanceProps>(AppearanceProps{.fill = PictureFill::make(u"i0"_qs)});
    const ImageObject image(u"o1"_qs, base(std::nullopt, look), u"i1"_qs, ImageCrop::whole(), nullptr, 0, 0, false,
                            u"i2"_qs);
    EXPECT_EQ(refsOf(image), (Refs{ref(u"s1", RefKind::parent), ref(u"i0", RefKind::media),
                                   ref(u"i1", RefKind::media), ref(u"i2", RefKind::media)}));
    // The second media id is optional. With it the clip reports i3 then i4; without it, as in the
    // next check, the list ends at i3 and holds no empty entry.
    const MediaObject clip(u"o2"_qs, base(), u"i3"_qs, u"i4"_qs);
    EXPECT_EQ(refsOf(clip), (Refs{ref(u"s1", RefKind::parent), ref(u"i3", RefKind::media), ref(u"i4", RefKind::media)}));
    EXPECT_EQ(refsOf(MediaObject(u"o2"_qs, base(), u"i3"_qs)),
              (Refs{ref(u"s1", RefKind::parent), ref(u"i3", RefKind::media)}));
    // The text "embedded" is plain data and must not turn up as a reference; only the media id
    // after it does, and only when it is given.
    EXPECT_EQ(refsOf(PreservedObject(u"o3"_qs, base(), u"embedded"_qs, u"i5"_qs)),
              (Refs{ref(u"s1", RefKind::parent), ref(u"i5", RefKind::media)}));
    EXPECT_EQ(refsOf(PreservedObject(u"o3"_qs, base(), u"embedded"_qs)), (Refs{ref(u"s1", RefKind::parent)}));
}

TEST(EntityRefs, ContainersReportChildrenAfterTheCommonPart)
{
    // Children keep the order of the id list, a then b, and follow the style, since the common
    // part is reported first.
    const GroupObject group(u"g"_qs, base(u"y1"_qs), QStringList{u"a"_qs, u"b"_qs}, EmuRect{});
    EXPECT_EQ(refsOf(group), (Refs{ref(u"s1", RefKind::parent), ref(u"y1", RefKind::style),
                                   ref(u"a", RefKind::child), ref(u"b", RefKind::child)}));
    // The string "list" is passed next to the object's own id but names no entity, so the expected
    // list has only the parent and the child c.
    const DiagramObject diagram(u"d"_qs, base(), u"list"_qs, DiagramItems{}, DiagramOptions{}, QStringList{u"c"_qs},
                                EmuRect{});
    EXPECT_EQ(refsOf(diagram), (Refs{ref(u"s1", RefKind::parent), ref(u"c", RefKind::child)}));
}

TEST(EntityRefs, ConnectorReportsOnlyAttachedEnds)
{
    // The start is absent and the end is attached to b. Only the object's id is reported; the
    // number 2 beside it has no place in the result.
    const ConnectorObject endOnly(u"c"_qs, base(), ConnectorKind::straight, {}, std::nullopt, ConnectorEnd{u"b"_qs, 2});
    EXPECT_EQ(refsOf(endOnly), (Refs{ref(u"s1", RefKind::parent), ref(u"b", RefKind::object)}));
    // Both ends sit on the same object at different places, 0 and 1. Each end counts separately,
    // so a appears twice, with the kind object rather than child because a connector does not
    // contain what it touches.
    const ConnectorObject both(u"c"_qs, base(), ConnectorKind::elbow, {}, ConnectorEnd{u"a"_qs, 0},
                               ConnectorEnd{u"a"_qs, 1});
    EXPECT_EQ(refsOf(both), (Refs{ref(u"s1", RefKind::parent), ref(u"a", RefKind::object), ref(u"a", RefKind::object)}));
}

// Shows that the table is walked twice: once for the fills of the cells, then again for the styles
// of their paragraphs.
TEST(EntityRefs, TableReportsCellMediaThenCellParagraphStylesRowByRow)
{
    // Builds a cell from a body and an optional fill; the null default stands for a cell without
    // one, which must report no media.
    auto cell = [](Ref<TextBody> body, Ref<Fill> fill = nullptr) {
        return makeRef<TableCellData>(TableCellData{.body = std::move(body), .fill = std::move(fill)});
    };
    // The picture i1 is in the second cell, after the y1 of the first, yet it is expected before
    // y1. A single walk over the cells would give y1, i1, y2, y3, y1 instead of i1, y1, y2, y3,
    // y1.
    const std::vector<TableModel::Row> rows{
        {cell(bodyWithStyles({u"y1"})), cell(bodyWithStyles({u""}), PictureFill::make(u"i1"_qs))},
        {cell(bodyWithStyles({u"y2", u"y3"})), cell(bodyWithStyles({u"y1"}))},
    };
    const TableObject tableObject(u"t"_qs, base(),
                                  makeRef<TableModel>(std::vector<int64_t>{10, 10}, std::vector<int64_t>{5, 5}, rows));
    EXPECT_EQ(refsOf(tableObject), (Refs{ref(u"s1", RefKind::parent), ref(u"i1", RefKind::media),
                                         ref(u"y1", RefKind::style), ref(u"y2", RefKind::style),
                                         ref(u"y3", RefKind::style), ref(u"y1", RefKind::style)}));

    // A cell with neither fill nor paragraph style leaves just the parent, so the walk has to cope
    // with null fills and missing styles.
    const std::vector<TableModel::Row> plainRows{{cell(bodyWithStyles({u""}))}};
    const TableObject plain(u"t"_qs, base(),
                            makeRef<TableModel>(std::vector<int64_t>{10}, std::vector<int64_t>{5}, plainRows));
    EXPECT_EQ(refsOf(plain), (Refs{ref(u"s1", RefKind::parent)}));
}

TEST(EntityRefs, MasterReportsThemeChildrenLayoutsThenBackgroundPicture)
{
    // A master starts with its theme and reports no parent. Its background picture comes last,
    // after the layouts, unlike the pictures of an object's appearance, which come before its
    // children.
    const Master pictured(u"m"_qs, u"M"_qs, u"t"_qs, ColorMap(), PictureFill::make(u"i1"_qs),
                          QStringList{u"o1"_qs, u"o2"_qs}, QStringList{u"l1"_qs});
    EXPECT_EQ(refsOf(pictured), (Refs{ref(u"t", RefKind::theme), ref(u"o1", RefKind::child), ref(u"o2", RefKind::child),
                                      ref(u"l1", RefKind::layoutOfMaster), ref(u"i1", RefKind::media)}));
    // A colour background names no media, and an empty child list leaves no gap: the theme is
    // followed directly by the layout.
    const Master coloured(u"m"_qs, u"M"_qs, u"t"_qs, ColorMap(), ColorFill::make(FixedColor::make(0xffffff)), {},
                          QStringList{u"l1"_qs});
    EXPECT_EQ(refsOf(coloured), (Refs{ref(u"t", RefKind::theme), ref(u"l1", RefKind::layoutOfMaster)}));
}

TEST(EntityRefs, LayoutReportsMasterChildrenThenBackgroundPicture)
{
    // The two layouts differ only in their background. The colour adds nothing, while the picture
    // below adds i1 at the end, after the child.
    const Layout solid(u"l"_qs, u"m"_qs, u"L"_qs, LayoutRole::blank, ColorFill::make(FixedColor::make(0)), std::nullopt,
                       true, QStringList{u"o1"_qs});
    EXPECT_EQ(refsOf(solid), (Refs{ref(u"m", RefKind::master), ref(u"o1", RefKind::child)}));
    const Layout pictured(u"l"_qs, u"m"_qs, u"L"_qs, LayoutRole::blank, PictureFill::make(u"i1"_qs), std::nullopt,
                          true, QStringList{u"o1"_qs});
    EXPECT_EQ(refsOf(pictured),
              (Refs{ref(u"m", RefKind::master), ref(u"o1", RefKind::child), ref(u"i1", RefKind::media)}));
}

TEST(EntityRefs, DeckThemeReportsPictureBackgroundsInOrder)
{
    // With no backgrounds the list is empty: a theme reports neither itself nor a parent.
    const DeckTheme bare(u"t"_qs, u"T"_qs, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, 0);
    EXPECT_TRUE(refsOf(bare).empty());
    // The fill without a picture is skipped between the other two. Having i2 before i1 shows that
    // the order of the list is kept and the ids are not sorted.
    const DeckTheme pictured(u"t"_qs, u"T"_qs, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             {PictureFill::make(u"i2"_qs), NoFill::instance(), PictureFill::make(u"i1"_qs)}, 0);
    EXPECT_EQ(refsOf(pictured), (Refs{ref(u"i2", RefKind::media), ref(u"i1", RefKind::media)}));
}

} // namespace entity_refs_test
