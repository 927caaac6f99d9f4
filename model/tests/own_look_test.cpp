// An object made in or brought into a document keeps the look it has where it came
// from, whatever the new document's bottom layer would give it.
#include "model/resolve/own_look.h"

#include "model/tests/real_deck.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include <gtest/gtest.h>

namespace own_look_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// An ODF-flavoured deck whose defaults set every object's text at 36 pt; its one
// slide holds the given objects.
Presentation odfDeckWith(const std::vector<Ref<SlideObject>>& objects)
{
    QStringList children;
    for (const auto& object : objects)
        children << object->id();
    RunProps big;
    big.size = 3600;
    TextLevels levels;
    levels.defaultLevel = makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), makeRef<RunProps>(big)});
    DocumentDefaults defaults;
    defaults.levels = makeRef<TextLevels>(levels);
    std::vector<EntityRef> all{real::theme(QStringLiteral("t1")),
                               real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
                               real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
                               real::slide(QStringLiteral("s1"), QStringLiteral("l1"), children),
                               makeRef<DocumentRoot>(SlideSize{12192000, 6858000}, DocumentMetadata{},
                                                     QStringList{QStringLiteral("s1")}, QStringList{QStringLiteral("m1")},
                                                     defaults, FormatDefaults::odf(), std::vector<FontDeclaration>{}, 1,
                                                     std::vector<SlideGuide>{})};
    all.insert(all.end(), objects.begin(), objects.end());
    return Presentation::fromEntities(all);
}

} // namespace

TEST(OwnLook, AnObjectMadeInAnOdfDeckShowsTheTextANewDocumentGivesIt)
{
    const auto shape = real::shape(QStringLiteral("a"), QStringLiteral("s1"), TextBody::plain(QStringLiteral("x")));
    const Presentation before = odfDeckWith({shape});
    const std::optional<int> fresh = ObjectLook::newDocument().levels[0]->run->size;
    ASSERT_EQ(ObjectLook::of(*shape, before).levels[0]->run->size, 3600) << "the deck's defaults reach the object";
    ASSERT_NE(fresh, 3600);

    const auto made = entityCast<ShapeObject>(OwnLook::made(shape, before, before.find<Slide>(QStringLiteral("s1"))));
    ASSERT_TRUE(made && made->text());
    const Presentation after = odfDeckWith({made});
    EXPECT_EQ(ObjectLook::of(*made, after).levels[0]->run->size, fresh) << "the made object's text size";

    // Made again, it has nothing left to set.
    EXPECT_EQ(OwnLook::made(made, after, after.find<Slide>(QStringLiteral("s1"))), made);
}

} // namespace own_look_test
