// Layout and master edits of the master view: names, placeholders, and layouts
// created, duplicated and deleted with their slides moved to a sound replacement.
#include "core/master_edit/master_ops.h"

#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <QSet>

namespace master_ops_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::cleanName;
using pellavo::core::MasterOps;

namespace {

// The id doubles as the layout's name, which the renaming test relies on. Every layout hangs under
// m1 and shows the master's objects.
Ref<Layout> roleLayout(const QString& id, LayoutRole role, const QStringList& children = {})
{
    return makeRef<Layout>(id, QStringLiteral("m1"), id, role, nullptr, std::nullopt, true, children);
}

// The default frame matches no computed default frame, so a frame taken over from another
// placeholder can be recognised.
Ref<ShapeObject> holder(const QString& id, const QString& parentId, PlaceholderRole role, int index = 0,
                        std::optional<EmuFrame> frame = EmuFrame(100, 200, 300, 400), Ref<TextBody> text = nullptr)
{
    ObjectBase base = baseIn(parentId, frame);
    base.placeholder = PlaceholderLink{role, index};
    return shapeWith(id, std::move(base), std::move(text));
}

const Ref<BodyProps>& footerProps()
{
    // One shared instance, so the deck and the test refer to the same properties. The bottom
    // anchor makes them non-empty, unlike those of a placeholder built from defaults.
    static const Ref<BodyProps> props = makeRef<BodyProps>(BodyProps{.anchor = TextAnchor::bottom});
    return props;
}

// m1 has a title and a footer placeholder; lT is a title layout, lC and lC2
// titleContent (lC with body placeholders of indexes 1 and 4 and a group), lO
// other. s1 and s2 use lC, s3 lO.
std::vector<EntityRef> deck()
{
    // The order of m1's layouts matters: lO stands between lC and lC2, so a replacement picked by
    // position differs from one picked by role. The group g with its child gs gives lC a nested
    // level, which deleting and copying must follow.
    return {root({"s1", "s2", "s3"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"lT", "lC", "lO", "lC2"}, {"mT", "mF"}),
            holder("mT", "m1", PlaceholderRole::title),
            holder("mF", "m1", PlaceholderRole::footer, 0, EmuFrame(10, 20, 30, 40),
                   TextBody::empty()->copyWith({.props = footerProps()})),
            roleLayout("lT", LayoutRole::title),
            roleLayout("lC", LayoutRole::titleContent, {"cT", "cB1", "cB4", "g"}),
            holder("cT", "lC", PlaceholderRole::title),
            holder("cB1", "lC", PlaceholderRole::body, 1),
            holder("cB4", "lC", PlaceholderRole::picture, 4),
            group("g", "lC", {"gs"}),
            shape("gs", "g"),
            roleLayout("lO", LayoutRole::other),
            roleLayout("lC2", LayoutRole::titleContent),
            slide("s1", "lC"),
            slide("s2", "lC"),
            slide("s3", "lO")};
}

// Runs the change through a DocumentState of its own and returns the result. The presentation
// passed in stays as it was, so a test can try several changes from the same start.
Presentation applied(const Presentation& p, const Change& change)
{
    DocumentState state(p);
    state.apply(change);
    return state.current();
}

} // namespace

TEST(MasterOpsNames, NamesAreCleanedAndANoOpGivesNoChange)
{
    struct Case {
        QString in;
        QString out;
    };
    // 254 letters, a space and 45 letters make 300 characters. The cut at 255 leaves the space at
    // the end, which is then trimmed, so 254 remain.
    const QString longName = QString(254, u'a') + QStringLiteral(" ") + QString(45, u'b');
    // Control characters and line ends count as white space, a run of them becomes one space, and
    // the edges are trimmed, including the no-break space and the byte order mark.
    for (const Case& c : {Case{QStringLiteral("\t \x01\r\n \u2028"), QString()},
                          Case{QStringLiteral("Um\tDois\r\nTrês"), QStringLiteral("Um Dois Três")},
                          Case{QStringLiteral("\u00A0 x \uFEFF"), QStringLiteral("x")},
                          Case{longName, QString(254, u'a')}})
        EXPECT_EQ(cleanName(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(cleanName(QString(255, u'c')).size(), 255);

    const Presentation p = Presentation::fromEntities(deck());
    // A name that is empty once cleaned gives no change, and neither does one that cleans to the
    // current name, as in the next line.
    EXPECT_FALSE(MasterOps::renameLayout(p, "lO", QStringLiteral(" \t\x7f ")));
    EXPECT_FALSE(MasterOps::renameLayout(p, "lO", QStringLiteral(" lO ")));
    const auto renamed = MasterOps::renameLayout(p, "lO", QStringLiteral("Fotos\tgrandes"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name(), (ChangeName{EditName::editLayout}));
    EXPECT_EQ(applied(p, *renamed).layout("lO")->name(), "Fotos grandes");

    // The layout shows the master's objects already, so there is nothing to change.
    EXPECT_FALSE(MasterOps::setShowMasterObjects(p, "lO", true));
    const auto hidden = MasterOps::setShowMasterObjects(p, "lO", false);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(applied(p, *hidden).layout("lO")->showMasterObjects());
}

TEST(MasterOpsPlaceholders, OfferedRolesIndexesAndFrames)
{
    const Presentation p = Presentation::fromEntities(deck());
    using R = PlaceholderRole;
    // lC already has a title, so none is offered, while body and picture may repeat. The footer is
    // offered although the master has one, since only the layout's own children count.
    EXPECT_EQ(MasterOps::insertableRoles(p, "lC"),
              (std::vector<R>{R::body, R::picture, R::footer, R::date, R::slideNumber}));
    // The master already has a title and a footer, and a picture is not offered on a master at
    // all.
    EXPECT_EQ(MasterOps::insertableRoles(p, "m1"), (std::vector<R>{R::body, R::date, R::slideNumber}));
    // A slide or an unknown id gives an empty list, not an error.
    EXPECT_TRUE(MasterOps::insertableRoles(p, "s1").empty());
    EXPECT_TRUE(MasterOps::insertableRoles(p, "nothing").empty());

    // A fixed seed makes the generated ids the same in every run.
    auto ids = RandomIdSource::seeded(3);
    // Inserting refuses the roles that insertableRoles leaves out for this master.
    EXPECT_FALSE(MasterOps::insertPlaceholder(p, "m1", R::title, *ids));
    EXPECT_FALSE(MasterOps::insertPlaceholder(p, "m1", R::picture, *ids));

    // A second body after indexes 1 and 4 gets 5; on a layout without bodies 0.
    const auto body = MasterOps::insertPlaceholder(p, "lC", R::body, *ids);
    // The result pairs the change with the id of the new placeholder, so the test can look it up
    // after applying.
    ASSERT_TRUE(body);
    const Presentation withBody = applied(p, body->first);
    const auto added = withBody.require<ShapeObject>(body->second);
    // Index 4 belongs to a picture placeholder, so bodies and pictures share one sequence: the
    // highest of 1 and 4, plus one, is 5.
    EXPECT_EQ(added->base().placeholder, (PlaceholderLink{R::body, 5}));
    EXPECT_EQ(withBody.layout("lC")->children().back(), body->second);
    EXPECT_EQ(body->first.name().name, EditName::create);
    const auto first = MasterOps::insertPlaceholder(p, "lO", R::picture, *ids);
    ASSERT_TRUE(first);
    EXPECT_EQ(applied(p, first->first).require<ShapeObject>(first->second)->base().placeholder,
              (PlaceholderLink{R::picture, 0}));

    // Into a layout: the master's footer gives frame and body properties; the text
    // is the footer field alone.
    const auto footer = MasterOps::insertPlaceholder(p, "lO", R::footer, *ids);
    ASSERT_TRUE(footer);
    const auto footerShape = applied(p, footer->first).require<ShapeObject>(footer->second);
    EXPECT_EQ(footerShape->base().frame, EmuFrame(10, 20, 30, 40));
    EXPECT_EQ(footerShape->text()->props, footerProps());
    // The name comes from the role; the master's placeholder passes on its frame and body
    // properties.
    EXPECT_EQ(footerShape->base().name, "footer");
    ASSERT_EQ(footerShape->text()->paragraphs().size(), 1u);
    ASSERT_EQ(footerShape->text()->paragraphs()[0]->runs.size(), 1u);
    EXPECT_EQ(footerShape->text()->paragraphs()[0]->runs[0]->props->field, FieldKind::footer);

    // Into a master, and into a layout whose master lacks the family: default frames.
    const auto date = MasterOps::insertPlaceholder(p, "m1", R::date, *ids);
    ASSERT_TRUE(date);
    const auto dateShape = applied(p, date->first).require<ShapeObject>(date->second);
    // m1 has no date to copy from, so the frame is computed from the slide size and the body
    // properties stay empty.
    EXPECT_EQ(dateShape->base().frame, MasterOps::defaultPlaceholderFrame({12192000, 6858000}, R::date));
    EXPECT_TRUE(dateShape->text()->props->isEmpty());
    // The margins are 6 % of each side: 731520 across and 411480 down. The width is 12192000 less
    // two margins, 10728960. The height equals 16 % of the 6035040 between the margins, 965606.4,
    // rounded.
    EXPECT_EQ(MasterOps::defaultPlaceholderFrame({12192000, 6858000}, R::title), EmuFrame(731520, 411480, 10728960, 965606));
    EXPECT_EQ(MasterOps::defaultPlaceholderFrame({12192000, 6858000}, R::picture),
              MasterOps::defaultPlaceholderFrame({12192000, 6858000}, R::body));
    const auto number = MasterOps::insertPlaceholder(p, "lO", R::slideNumber, *ids);
    ASSERT_TRUE(number);
    // The layout's master has no slide number placeholder, so the default frame applies here as
    // well.
    EXPECT_EQ(applied(p, number->first).require<ShapeObject>(number->second)->base().frame,
              MasterOps::defaultPlaceholderFrame({12192000, 6858000}, R::slideNumber));
}

TEST(MasterOpsPlaceholders, DefaultFramesStayInsideTheMarginsAndTheFooterPiecesShareOneBand)
{
    using R = PlaceholderRole;
    // A 16:9 and a 4:3 slide of the same height, so a frame that wrongly ignored the width would
    // show up.
    for (const SlideSize size : {SlideSize{12192000, 6858000}, SlideSize{9144000, 6858000}}) {
        SCOPED_TRACE(size.width);
        // 6 % of each side is margin; a rounded edge may sit one EMU over.
        const double right = size.width * 0.94 + 1;
        const double bottom = size.height * 0.94 + 1;
        // The picture role is left out because its frame equals that of the body, as the test
        // above checks.
        for (const R role : {R::title, R::body, R::date, R::footer, R::slideNumber}) {
            const EmuFrame f = MasterOps::defaultPlaceholderFrame(size, role);
            EXPECT_GE(f.x(), size.width * 0.06 - 1) << int(role);
            EXPECT_GE(f.y(), size.height * 0.06 - 1) << int(role);
            EXPECT_LE(f.x() + f.width(), right) << int(role);
            EXPECT_LE(f.y() + f.height(), bottom) << int(role);
        }
        const EmuFrame date = MasterOps::defaultPlaceholderFrame(size, R::date);
        const EmuFrame footer = MasterOps::defaultPlaceholderFrame(size, R::footer);
        const EmuFrame number = MasterOps::defaultPlaceholderFrame(size, R::slideNumber);
        // The date is the reference: footer and number must have its top and its height.
        for (const EmuFrame& piece : {footer, number}) {
            EXPECT_EQ(piece.y(), date.y());
            EXPECT_EQ(piece.height(), date.height());
        }
        // The order is date, footer, number. Edges may touch but not overlap.
        EXPECT_LE(date.x() + date.width(), footer.x()) << "left to right without overlap";
        EXPECT_LE(footer.x() + footer.width(), number.x());
    }
}

TEST(MasterOpsDelete, SlidesMoveToASoundReplacementAndTheLastLayoutStays)
{
    const Presentation p = Presentation::fromEntities(deck());
    auto ids = RandomIdSource::seeded(5);
    // A layout of the same role wins even when another stands closer in the list: lC goes to lC2,
    // past lO.
    EXPECT_EQ(MasterOps::replacementFor(p, "lC"), "lC2");
    // Slides of an `other` layout go to the first titleContent layout, not to the first layout lT.
    // lT itself, with no second title layout, falls back to lC too.
    EXPECT_EQ(MasterOps::replacementFor(p, "lO"), "lC");
    EXPECT_EQ(MasterOps::replacementFor(p, "lT"), "lC");
    EXPECT_EQ(MasterOps::slidesUsing(p, "lC"), 2);

    const auto deleted = MasterOps::deleteLayout(p, "lC", *ids);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->name(), (ChangeName{EditName::deleteLayout}));
    const Presentation after = applied(p, *deleted);
    // The slides move in the same change that deletes the layout, so no slide is left pointing at
    // a missing one.
    EXPECT_EQ(after.slide("s1")->layoutId(), "lC2");
    EXPECT_EQ(after.slide("s2")->layoutId(), "lC2");
    EXPECT_EQ(after.master("m1")->layoutIds(), (QStringList{"lT", "lO", "lC2"}));
    // The whole subtree goes with the layout, down to gs inside the group.
    for (const char* gone : {"lC", "cT", "cB1", "cB4", "g", "gs"})
        EXPECT_FALSE(after.contains(QString::fromLatin1(gone))) << gone;

    // Without another titleContent an `other` layout's slides go to the first layout.
    const Presentation two = Presentation::fromEntities({root({"s3"}, {"m1"}), theme("t1"),
                                                         master("m1", "t1", {"lT", "lO"}),
                                                         roleLayout("lT", LayoutRole::title),
                                                         roleLayout("lO", LayoutRole::other), slide("s3", "lO")});
    const auto ofTwo = MasterOps::deleteLayout(two, "lO", *ids);
    ASSERT_TRUE(ofTwo);
    const Presentation one = applied(two, *ofTwo);
    EXPECT_EQ(one.slide("s3")->layoutId(), "lT");
    // lT is now the only layout and s3 uses it, so deleting would leave the slide without one. An
    // unknown id is refused the same way.
    EXPECT_FALSE(MasterOps::canDeleteLayout(one, "lT"));
    EXPECT_FALSE(MasterOps::deleteLayout(one, "lT", *ids));
    EXPECT_FALSE(MasterOps::deleteLayout(one, "unknown", *ids));
}

TEST(MasterOpsCreate, NewAndDuplicatedLayoutsAndTheLimit)
{
    const Presentation p = Presentation::fromEntities(deck());
    auto ids = RandomIdSource::seeded(9);

    // Without a layout to follow, the new one goes to the end of the master's list. The result is
    // not optional, unlike that of the other operations: a full master is reported by an
    // exception.
    const auto [created, newId] = MasterOps::createLayout(p, "m1", std::nullopt, *ids, QStringLiteral("Novo"));
    EXPECT_EQ(created.name(), (ChangeName{EditName::createLayout}));
    const Presentation withNew = applied(p, created);
    EXPECT_EQ(withNew.master("m1")->layoutIds().back(), newId);
    const auto layout = withNew.layout(newId);
    EXPECT_EQ(layout->role(), LayoutRole::other);
    EXPECT_TRUE(layout->showMasterObjects());
    // A new layout starts with a title and a body placeholder.
    ASSERT_EQ(layout->children().size(), 2);
    EXPECT_EQ(withNew.object(layout->children()[0])->base().frame, EmuFrame(100, 200, 300, 400)); // the master's title
    EXPECT_EQ(withNew.object(layout->children()[1])->base().placeholder, (PlaceholderLink{PlaceholderRole::body, 0}));
    // With a layout given, the new one goes right behind it: after lT at position 0 comes position
    // 1.
    const auto [afterLT, afterId] = MasterOps::createLayout(p, "m1", QString("lT"), *ids, QStringLiteral("Novo"));
    EXPECT_EQ(applied(p, afterLT).master("m1")->layoutIds()[1], afterId);

    const auto [copied, copyId] = MasterOps::duplicateLayout(p, "lC", *ids, QStringLiteral("Cópia"));
    const Presentation withCopy = applied(p, copied);
    // The copy stands directly behind its source.
    EXPECT_EQ(withCopy.master("m1")->layoutIds(), (QStringList{"lT", "lC", copyId, "lO", "lC2"}));
    const auto copy = withCopy.layout(copyId);
    // The source is titleContent, but the copy gets the role `other`, so it does not count as a
    // second layout of that role.
    EXPECT_EQ(copy->role(), LayoutRole::other);
    EXPECT_EQ(copy->name(), "Cópia");
    ASSERT_EQ(copy->children().size(), 4);
    // Every object under the source is collected, nested ones included, to show that the copy
    // shares no id with it.
    QSet<QString> sourceIds;
    for (const auto& object : p.objectsUnder(*p.layout("lC")))
        sourceIds.insert(object->id());
    int copiedObjects = 0;
    for (const auto& object : withCopy.objectsUnder(*copy)) {
        EXPECT_FALSE(sourceIds.contains(object->id()));
        ++copiedObjects;
    }
    // The four direct children and gs inside the group make five, so the group was copied in
    // depth.
    EXPECT_EQ(copiedObjects, 5);
    // The third child is the copy of cB4: the order of children, the role and the index are kept.
    EXPECT_EQ(withCopy.object(copy->children()[2])->base().placeholder,
              (PlaceholderLink{PlaceholderRole::picture, 4}));

    // Fills the master to its limit of 100 layouts, so that one more by either way must fail.
    QStringList hundred;
    std::vector<EntityRef> full{root({}, {"m1"}), theme("t1")};
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(QStringLiteral("l%1").arg(i));
        full.push_back(roleLayout(hundred.back(), LayoutRole::other));
    }
    full.push_back(master("m1", "t1", hundred));
    const Presentation crowded = Presentation::fromEntities(full);
    // The first pass creates a layout and the second duplicates one, as both have to respect the
    // same limit.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                (void)MasterOps::createLayout(crowded, "m1", std::nullopt, *ids, QStringLiteral("x"));
            else
                (void)MasterOps::duplicateLayout(crowded, "l0", *ids, QStringLiteral("x"));
            // Records a failure without leaving the test, so the second pass still runs.
            ADD_FAILURE() << "no limit";
        } catch (const ModelLimitException& e) {
            EXPECT_EQ(e.key(), "layoutsPerMaster");
            // The value reported is the count the edit would have reached, 100 plus 1, and not the
            // present one.
            EXPECT_EQ(e.value(), 101);
            EXPECT_EQ(e.max(), 100);
        }
    }
}

} // namespace master_ops_test
