// A library theme applied to a deck keeps its text readable: what the
// accessibility check read before the theme it reads after, through colours
// that stay the theme's; what it did not read, or reads still, stays as it was.
#include "core/a11y_check/readable_theme.h"

#include "core/a11y_check/accessibility_check.h"
#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "core/themes/theme_builder.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/edits/table_ops.h"
#include "model/entity/ids.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"
#include "model/table/table_model.h"
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

#include <set>

namespace readable_theme_test {

using namespace pellavo;
using namespace pellavo::model;
using core::ReadableTheme;

namespace {

const std::shared_ptr<const core::AppThemes>& library()
{
    static const std::shared_ptr<const core::AppThemes> themes = core::AppThemes::create();
    return themes;
}

Ref<TextBody> coloured(const Ref<TextBody>& empty, const QString& text, Ref<ColorValue> color,
                       std::optional<int> size)
{
    RunProps props;
    props.color = std::move(color);
    props.size = size;
    const auto paragraph = Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1}),
                                           {TextRun::make(text, makeRef<RunProps>(std::move(props)))});
    return empty->copyWith({.content = TextContent::make({paragraph})});
}

// The colour of the first run of a body.
Ref<ColorValue> firstColor(const Ref<TextBody>& body)
{
    return body->content->paragraphs.front()->runs.front()->props->color;
}

struct Restyled {
    Presentation before;
    Presentation after;       // the theme alone
    Presentation readable;    // with the steps that keep it readable
    std::vector<EntityOp> steps;
};

// The Paper deck (light) with the title slide's placeholders given `texts` by
// role, and a 3 x 3 table of typed cells in the built-in style of a new table,
// restyled with Editorial, dark.
struct Typed {
    Ref<ColorValue> color;
    std::optional<int> size; // 1/100 pt; none: the placeholder's
};
Restyled restyle(const std::map<PlaceholderRole, Typed>& texts)
{
    const auto size = *SlideSize::ofPreset(SlideSizePreset::widescreen);
    Presentation deck = library()->newPresentation(QStringLiteral("en"), size);
    const Ref<Slide> slide = deck.slides().front();
    std::vector<EntityOp> ops;
    for (const auto& object : deck.objectsUnder(*slide)) {
        const auto shape = std::dynamic_pointer_cast<const ShapeObject>(object);
        if (!shape || !shape->base().placeholder)
            continue;
        const auto text = texts.find(shape->base().placeholder->role);
        if (text != texts.end())
            ops.push_back({shape->id(), shape,
                           shape->withText(coloured(shape->text() ? shape->text() : TextBody::empty(),
                                                    QStringLiteral("Words"), text->second.color,
                                                    text->second.size))});
    }
    deck = deck.apply(Change(std::move(ops), ChangeName(EditName::typing)));
    auto model = TableOps::newTable(3, 3, 6096000);
    model = TableOps::mapCells(model, CellRange{0, 0, 2, 2},
                               [](const Ref<TextBody>&) { return TextBody::plain(QStringLiteral("Cell")); });
    ObjectBase base = model::testing::real::baseIn(slide->id(), EmuFrame(914400, 914400, 6096000, 1112520));
    deck = deck.apply(SlideOps::insertObjects(deck, slide->id(), {makeRef<TableObject>("tbl", base, model)}));

    auto ids = RandomIdSource::seeded(7);
    const core::LibraryThemeRef dark{QStringLiteral("editorial"), core::ThemeVariant::dark, QStringLiteral("en")};
    const auto theme = core::LayoutOps::applyTheme(deck, library()->bundleFor(deck, dark), *ids);
    EXPECT_TRUE(theme);
    Restyled out{deck, deck.apply(*theme), deck, {}};
    out.steps = ReadableTheme::keepReadable(out.before, out.after);
    out.readable = out.after.apply(Change(out.steps, ChangeName(EditName::applyTheme)));
    return out;
}

QStringList lowContrast(const Presentation& deck)
{
    QStringList out;
    for (const auto& issue : core::AccessibilityCheck::check(deck).issues)
        if (issue.kind == core::A11yIssueKind::lowContrast)
            out << issue.objectId.value_or(QString());
    return out;
}

Ref<ShapeObject> placeholder(const Presentation& deck, PlaceholderRole role)
{
    for (const auto& object : deck.objectsUnder(*deck.slides().front()))
        if (object->base().placeholder && object->base().placeholder->role == role)
            return std::dynamic_pointer_cast<const ShapeObject>(object);
    return nullptr;
}

} // namespace

TEST(ReadableTheme, TableCellsTakeTheThemesColourThatReadsAndTheHeaderStays)
{
    ASSERT_TRUE(library());
    const Restyled r = restyle({});
    ASSERT_EQ(lowContrast(r.after), QStringList{"tbl"}) << "the theme alone leaves the light cells unreadable";
    EXPECT_TRUE(lowContrast(r.readable).isEmpty()) << lowContrast(r.readable).join(u',').toStdString();
    const auto table = r.readable.find<TableObject>("tbl");
    ASSERT_TRUE(table);
    // The header row's light text on the accent read all along: no colour of its own.
    for (int column = 0; column < 3; ++column)
        EXPECT_FALSE(firstColor(table->model()->cellAt(0, column).body)) << column;
    // The body's cells hold the theme's dark colour, not a fixed one.
    for (int row = 1; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const auto color = firstColor(table->model()->cellAt(row, column).body);
            ASSERT_TRUE(color && color->is<ThemeColor>()) << row << "," << column;
            EXPECT_EQ(color->as<ThemeColor>().role, ThemeColorRole::dark1);
        }
}

TEST(ReadableTheme, PlaceholderTextIsTouchedOnlyWhereTheThemeBrokeIt)
{
    ASSERT_TRUE(library());
    struct Case {
        const char* what;
        PlaceholderRole role;
        Ref<ColorValue> color;
        std::optional<int> size;
        bool changed;
        Ref<ColorValue> after; // the run's own colour afterwards
    };
    const Case cases[] = {
        // What a deck read back from its PPTX file carries: the old theme's
        // subtitle colour. Dropped, the new theme's subtitle colour reads.
        {"the old theme's colour on a subtitle", PlaceholderRole::subtitle, FixedColor::make(0x4B5563), std::nullopt,
         true, nullptr},
        // Small mid-grey text reads neither on white nor on near black.
        {"a colour that read neither before nor after", PlaceholderRole::subtitle, FixedColor::make(0x7C7C7C), 1200,
         false, FixedColor::make(0x7C7C7C)},
        {"a colour that reads on both", PlaceholderRole::centeredTitle, FixedColor::make(0x3366CC), std::nullopt,
         false, FixedColor::make(0x3366CC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Restyled r = restyle({{c.role, Typed{c.color, c.size}}});
        const auto shape = placeholder(r.readable, c.role);
        ASSERT_TRUE(shape);
        const bool stepped = std::any_of(r.steps.begin(), r.steps.end(), [&](const EntityOp& op) { return op.id == shape->id(); });
        EXPECT_EQ(stepped, c.changed);
        const auto color = firstColor(shape->text());
        EXPECT_EQ(bool(color), bool(c.after));
        if (color && c.after) {
            EXPECT_TRUE(*color == *c.after);
        }
        if (c.changed) {
            EXPECT_FALSE(lowContrast(r.readable).contains(shape->id()));
        }
    }
}

// The Themes menu's road: the theme and the steps that keep its text readable
// as one change, one step per object, which undoes in one go.
TEST(ReadableTheme, TheThemeCommandTakesTheReadableFixesIntoItsOwnStepsOnePerObject)
{
    ASSERT_TRUE(library());
    const Restyled r = restyle({{PlaceholderRole::subtitle, Typed{FixedColor::make(0x4B5563), std::nullopt}}});
    ASSERT_FALSE(r.steps.empty());
    auto ids = RandomIdSource::seeded(7);
    const core::LibraryThemeRef dark{QStringLiteral("editorial"), core::ThemeVariant::dark, QStringLiteral("en")};
    const std::optional<Change> change = ReadableTheme::applyTheme(r.before, library()->bundleFor(r.before, dark), *ids);
    ASSERT_TRUE(change);
    std::set<QString> stepped;
    for (const EntityOp& op : change->ops())
        EXPECT_TRUE(stepped.insert(op.id).second) << "two steps for " << op.id.toStdString();
    for (const EntityOp& fix : r.steps)
        EXPECT_TRUE(stepped.count(fix.id)) << "the fix of " << fix.id.toStdString() << " is not in the change";

    const Presentation applied = r.before.apply(*change);
    EXPECT_TRUE(lowContrast(applied).isEmpty()) << lowContrast(applied).join(u',').toStdString();
    const auto table = applied.find<TableObject>("tbl");
    ASSERT_TRUE(table);
    const auto cell = firstColor(table->model()->cellAt(1, 1).body);
    ASSERT_TRUE(cell && cell->is<ThemeColor>()) << "the theme's step for the table was kept, not its readable one";
    EXPECT_EQ(cell->as<ThemeColor>().role, ThemeColorRole::dark1);
    const auto subtitle = placeholder(applied, PlaceholderRole::subtitle);
    ASSERT_TRUE(subtitle);
    EXPECT_FALSE(firstColor(subtitle->text())) << "the subtitle kept the old theme's colour";
    // Undone, the deck is as it was.
    const Presentation undone = applied.apply(Change::inverse(*change));
    EXPECT_TRUE(firstColor(placeholder(undone, PlaceholderRole::subtitle)->text()));
    EXPECT_FALSE(firstColor(undone.find<TableObject>("tbl")->model()->cellAt(1, 1).body));
}

} // namespace readable_theme_test
