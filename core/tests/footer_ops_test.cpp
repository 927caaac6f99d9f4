// Footers in both file forms: the record of a `flags` slide, the placeholder
// objects of an `objects` slide, and the conversion of pasted slides between them.
#include "core/master_edit/footer_ops.h"

#include "model/document/document_state.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace footer_ops_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::FooterOps;
using pellavo::core::FooterSettings;
using pellavo::core::FooterShape;

namespace {

Ref<TextBody> runs(std::vector<Ref<TextRun>> list)
{
    return TextBody::empty()->copyWith(
        {.content = TextContent::make({Paragraph::make(ParagraphAttrs::defaults(), std::move(list))})});
}

Ref<TextRun> field(FieldKind kind)
{
    return TextRun::make(QString(QChar(0xFFFC)), RunProps::withField(RunProps::empty(), kind));
}

Ref<ShapeObject> holder(const QString& id, const QString& parentId, PlaceholderRole role, int index = 0,
                        Ref<TextBody> text = nullptr, EmuFrame frame = EmuFrame(0, 0, 914400, 914400))
{
    ObjectBase base = baseIn(parentId, frame);
    base.placeholder = PlaceholderLink{role, index};
    return shapeWith(id, std::move(base), std::move(text));
}

Ref<Layout> roleLayout(const QString& id, LayoutRole role, const QStringList& children)
{
    return makeRef<Layout>(id, QStringLiteral("m1"), id, role, nullptr, std::nullopt, true, children);
}

// m1 has date (index 7), footer and number placeholders; lT (title) has footer and
// number ones only, lC (titleContent) none. s1 on lT shows a footer "Rodapé" and a
// number; s2 on lC has no footer objects; s3 on lC shows a record.
std::vector<EntityRef> deck(SlideFooter s3Footer = {})
{
    return {root({"s1", "s2", "s3"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"lT", "lC"}, {"mD", "mF", "mN"}),
            holder("mD", "m1", PlaceholderRole::date, 7, nullptr, EmuFrame(1, 2, 3, 4)),
            holder("mF", "m1", PlaceholderRole::footer),
            holder("mN", "m1", PlaceholderRole::slideNumber, 0, nullptr, EmuFrame(5, 6, 7, 8)),
            roleLayout("lT", LayoutRole::title, {"tF", "tN"}),
            holder("tF", "lT", PlaceholderRole::footer),
            holder("tN", "lT", PlaceholderRole::slideNumber, 2, nullptr, EmuFrame(9, 9, 9, 9)),
            roleLayout("lC", LayoutRole::titleContent, {}),
            slide("s1", "lT", {"f1", "n1", "x"}),
            holder("f1", "s1", PlaceholderRole::footer, 0, runs({TextRun::make(QStringLiteral("Rodapé"), RunProps::empty())})),
            holder("n1", "s1", PlaceholderRole::slideNumber, 2, runs({field(FieldKind::slideNumber)})),
            shape("x", "s1"),
            slide("s2", "lC"),
            slide("s3", "lC")->copyWith({.footer = s3Footer})};
}

Presentation applied(const Presentation& p, const Change& change)
{
    DocumentState state(p);
    state.apply(change);
    return state.current();
}

FooterSettings settings(bool date, bool number, bool footer, QString text = {}, std::optional<QString> dateText = {},
                        bool skipTitle = false)
{
    return FooterSettings{date, std::move(dateText), number, footer, std::move(text), skipTitle};
}

} // namespace

TEST(FooterOpsFlags, RecordsFollowTheSettingsAndAnUnchangedSlideGivesNone)
{
    const SlideFooter shown{true, false, true, QStringLiteral("Rodapé"), std::nullopt};
    const Presentation p = Presentation::fromEntities(deck(shown));
    auto ids = RandomIdSource::seeded(1);
    EXPECT_EQ(FooterSettings::read(p, "s3"), settings(false, true, true, QStringLiteral("Rodapé")));
    EXPECT_FALSE(FooterOps::apply(p, {"s3"}, settings(false, true, true, QStringLiteral(" Rodapé\t")), *ids,
                                  FooterShape::flags));

    // The count is the slides asked for, not those changed; unknown ids are skipped.
    const auto change = FooterOps::apply(p, {"s2", "s3", "nothing"}, settings(false, true, true, QStringLiteral("Rodapé")),
                                         *ids, FooterShape::flags);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name(), (ChangeName{EditName::editFooter, 3}));
    EXPECT_EQ(change->ops().size(), 1u);
    EXPECT_EQ(applied(p, *change).slide("s2")->footer(), shown);

    // skipTitle turns a title slide's flags off and keeps its text; blank date text
    // is the automatic date.
    const auto skipped = FooterOps::apply(p, {"s1", "s3"}, settings(true, true, true, QStringLiteral("Texto"),
                                                                    QStringLiteral(" \t "), true),
                                          *ids, FooterShape::flags);
    ASSERT_TRUE(skipped);
    const Presentation after = applied(p, *skipped);
    EXPECT_EQ(after.slide("s1")->footer(), (SlideFooter{false, false, false, QStringLiteral("Texto"), std::nullopt}));
    EXPECT_EQ(after.slide("s3")->footer(), (SlideFooter{true, true, true, QStringLiteral("Texto"), std::nullopt}));
}

TEST(FooterOpsObjects, PlaceholdersAreCreatedRewrittenOrDeleted)
{
    const Presentation p = Presentation::fromEntities(deck());
    auto ids = RandomIdSource::seeded(2);
    EXPECT_EQ(FooterSettings::read(p, "s1"), settings(false, true, true, QStringLiteral("Rodapé")));

    // Only formatting differs: nothing to do.
    const Presentation bold = p.apply(Change(
        {EntityOp{"f1", p.object("f1"),
                  holder("f1", "s1", PlaceholderRole::footer, 0,
                         runs({TextRun::make(QStringLiteral("Rodapé"),
                                             makeRef<RunProps>(RunProps{.bold = true}))}))}},
        ChangeName{EditName::typing}));
    EXPECT_FALSE(FooterOps::apply(bold, {"s1"}, settings(false, true, true, QStringLiteral("Rodapé")), *ids,
                                  FooterShape::objects));

    // Other text is rewritten; a date whose layout lacks one comes from the master
    // at its frame and index, with the automatic date field.
    const auto change = FooterOps::apply(p, {"s1"}, settings(true, true, true, QStringLiteral("Outro")), *ids,
                                         FooterShape::objects);
    ASSERT_TRUE(change);
    const Presentation after = applied(p, *change);
    const auto s1 = after.slide("s1");
    ASSERT_EQ(s1->children().size(), 4);
    EXPECT_EQ(after.object("f1")->text()->plainText(), "Outro");
    const auto date = after.object(s1->children().back());
    EXPECT_EQ(date->base().placeholder, (PlaceholderLink{PlaceholderRole::date, 7}));
    EXPECT_EQ(date->base().frame, EmuFrame(1, 2, 3, 4));
    EXPECT_EQ(date->base().name, "date");
    EXPECT_EQ(date->text()->paragraphs()[0]->runs[0]->props->field, FieldKind::dateTime);
    EXPECT_EQ(FooterSettings::read(after, "s1"), settings(true, true, true, QStringLiteral("Outro")));

    // skipTitle deletes a title slide's footer objects; the other slides get theirs
    // from the master, each with its own new id.
    const auto skipped = FooterOps::apply(p, {"s1", "s2", "s3"}, settings(false, true, true, QString(), {}, true),
                                          *ids, FooterShape::objects);
    ASSERT_TRUE(skipped);
    const Presentation skippedDeck = applied(p, *skipped);
    EXPECT_EQ(skippedDeck.slide("s1")->children(), QStringList{"x"});
    EXPECT_FALSE(skippedDeck.contains("f1"));
    EXPECT_EQ(skippedDeck.slide("s2")->children().size(), 2);
    EXPECT_NE(skippedDeck.slide("s2")->children(), skippedDeck.slide("s3")->children());
    EXPECT_EQ(skippedDeck.object(skippedDeck.slide("s2")->children()[1])->base().frame, EmuFrame(5, 6, 7, 8));
}

// The footer dialog names the slides no setting can show on: those whose layout
// and master hold none of the three boxes. A layout's own box is enough.
TEST(FooterOpsObjects, SlidesWhoseLayoutAndMasterHoldNoBoxAreNamedByTheirNumbers)
{
    std::vector<EntityRef> entities = deck();
    entities.front() = root({"s1", "s2", "s3", "s4", "s5", "s6"}, {"m1", "m2"});
    entities.push_back(master("m2", "t1", {"lB", "lD", "lP"}, {}));
    entities.push_back(makeRef<Layout>("lB", "m2", "lB", LayoutRole::other, nullptr, std::nullopt, true,
                                       QStringList{"bT"}));
    entities.push_back(holder("bT", "lB", PlaceholderRole::title));
    entities.push_back(makeRef<Layout>("lD", "m2", "lD", LayoutRole::other, nullptr, std::nullopt, true,
                                       QStringList{"dD"}));
    entities.push_back(holder("dD", "lD", PlaceholderRole::date));
    entities.push_back(makeRef<Layout>("lP", "m2", "lP", LayoutRole::other, nullptr, std::nullopt, true,
                                       QStringList{"pN"}));
    entities.push_back(holder("pN", "lP", PlaceholderRole::slideNumber));
    entities.push_back(slide("s4", "lB"));
    entities.push_back(slide("s5", "lD"));
    entities.push_back(slide("s6", "lB"));
    const Presentation p = Presentation::fromEntities(entities);
    EXPECT_EQ(FooterOps::slidesWithoutFooterBoxes(p), (QList<int>{4, 6}));
    EXPECT_TRUE(FooterOps::slidesWithoutFooterBoxes(Presentation::fromEntities(deck())).isEmpty())
        << "a slide on a master with the boxes was named";
}

TEST(FooterOpsObjects, OfTwoFootersOnASlideTheFrontOneIsReadAndRewritten)
{
    // A slide with a second footer placeholder in front of the first, as a paste can leave.
    std::vector<EntityRef> entities = deck();
    for (EntityRef& entity : entities)
        if (entity->id() == "s1")
            entity = slide("s1", "lT", {"f1", "n1", "x", "f2"});
    entities.push_back(holder("f2", "s1", PlaceholderRole::footer, 0,
                              runs({TextRun::make(QStringLiteral("Na frente"), RunProps::empty())})));
    const Presentation p = Presentation::fromEntities(entities);
    EXPECT_EQ(FooterSettings::read(p, "s1"), settings(false, true, true, QStringLiteral("Na frente")));
    auto ids = RandomIdSource::seeded(3);
    const auto change = FooterOps::apply(p, {"s1"}, settings(false, true, true, QStringLiteral("Outro")), *ids,
                                         FooterShape::objects);
    ASSERT_TRUE(change);
    const Presentation after = applied(p, *change);
    EXPECT_EQ(after.object("f2")->text()->plainText(), "Outro");
    EXPECT_EQ(after.object("f1")->text()->plainText(), "Rodapé") << "the one behind is left as it was";
    // As flags, the front footer's text is the record's, and the front object goes once.
    const auto toFlags = FooterOps::convert(p, *ids, {"s1"}, FooterShape::flags);
    ASSERT_TRUE(toFlags);
    const Presentation flags = applied(p, *toFlags);
    EXPECT_FALSE(flags.contains("f2"));
    EXPECT_EQ(flags.slide("s1")->footer().footerText, QStringLiteral("Na frente"));
}

TEST(FooterOpsConvert, PastedFootersTakeTheTargetForm)
{
    // A slide that shows its number and a fixed date as flags, in an objects deck.
    const SlideFooter record{false, true, true, QString(), QStringLiteral("1/2/2025")};
    const Presentation p = Presentation::fromEntities(deck(record));
    auto ids = RandomIdSource::seeded(3);
    const auto toObjects = FooterOps::convert(p, *ids, {"s2", "s3"}, FooterShape::objects);
    ASSERT_TRUE(toObjects);
    EXPECT_EQ(toObjects->name(), (ChangeName{EditName::editFooter, 2}));
    const Presentation objects = applied(p, *toObjects);
    const auto s3 = objects.slide("s3");
    EXPECT_EQ(s3->footer(), SlideFooter{});
    ASSERT_EQ(s3->children().size(), 2);
    EXPECT_EQ(objects.object(s3->children()[0])->text()->plainText(), "1/2/2025");
    EXPECT_EQ(objects.object(s3->children()[1])->base().placeholder->role, PlaceholderRole::slideNumber);
    EXPECT_EQ(FooterSettings::read(objects, "s3"), settings(true, true, false, QString(), QStringLiteral("1/2/2025")));

    // And back: the objects become flags of the record.
    const auto toFlags = FooterOps::convert(objects, *ids, {"s1", "s2", "s3"}, FooterShape::flags);
    ASSERT_TRUE(toFlags);
    const Presentation flags = applied(objects, *toFlags);
    EXPECT_EQ(flags.slide("s1")->children(), QStringList{"x"});
    EXPECT_EQ(flags.slide("s1")->footer(), (SlideFooter{true, false, true, QStringLiteral("Rodapé"), std::nullopt}));
    EXPECT_TRUE(flags.slide("s3")->children().isEmpty());
    EXPECT_EQ(flags.slide("s3")->footer(), record);
    EXPECT_FALSE(FooterOps::convert(flags, *ids, {"s1", "s2", "s3"}, FooterShape::flags));
    EXPECT_EQ(FooterOps::shapeFor(QStringLiteral("pptx")), FooterShape::objects);
    EXPECT_EQ(FooterOps::shapeFor(QStringLiteral("odp")), FooterShape::flags);
}

} // namespace footer_ops_test
