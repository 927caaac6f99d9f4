#include "model/diagram/diagram_limits.h"
#include "model/entity/model_limits.h"

#include <gtest/gtest.h>

#include <functional>

namespace diagram_limits_test {

using namespace pellavo::model;

namespace {

QString textOf(int length)
{
    return QString(length, QChar(u'x'));
}

// A chain of `levels` nested items, each with the given text length.
DiagramItem chain(int levels, int textLength = 1)
{
    DiagramItem item{textOf(textLength), {}};
    for (int i = 1; i < levels; ++i)
        item = DiagramItem{textOf(textLength), {item}};
    return item;
}

DiagramItems flat(int count, int textLength = 1)
{
    return DiagramItems(size_t(count), DiagramItem{textOf(textLength), {}});
}

struct Thrown {
    QString key;
    int64_t value = -1;
    int64_t max = -1;
};

// The limit broken, or an empty key when the check passed.
Thrown checkOf(const DiagramItems& items)
{
    try {
        DiagramLimits::check(items);
        return {};
    } catch (const ModelLimitException& e) {
        return {e.key(), e.value(), e.max()};
    }
}

void expectThrown(const DiagramItems& items, const char* key, int64_t value, int64_t max)
{
    const Thrown t = checkOf(items);
    EXPECT_EQ(t.key, QString::fromLatin1(key));
    EXPECT_EQ(t.value, value);
    EXPECT_EQ(t.max, max);
}

} // namespace

TEST(DiagramLimits, TreeAtEveryMaximumPasses)
{
    // 100 items over 5 levels, every text 500 characters long.
    DiagramItems items = flat(95, 500);
    items.push_back(chain(5, 500));
    EXPECT_TRUE(checkOf(items).key.isEmpty());
}

TEST(DiagramLimits, EmptyTreeThrowsDiagramEmpty)
{
    expectThrown({}, "diagramEmpty", 0, 1);
}

TEST(DiagramLimits, OverLongTextThrowsWithItsLength)
{
    expectThrown({DiagramItem{textOf(501), {}}}, "diagramItemText", 501, 500);
    // Length counts UTF-16 code units: 250 non-BMP characters are 500 units.
    QString astral;
    for (int i = 0; i < 250; ++i)
        astral += QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_TRUE(checkOf({DiagramItem{astral, {}}}).key.isEmpty());
    expectThrown({DiagramItem{astral + u'!', {}}}, "diagramItemText", 501, 500);
}

TEST(DiagramLimits, OverLongTextMetBeforeTheCutOffWinsOverCountsAndDepth)
{
    // Too many items and too deep as well, but the long text comes first.
    DiagramItems items{DiagramItem{textOf(501), {}}};
    items.push_back(chain(8));
    const DiagramItems more = flat(150);
    items.insert(items.end(), more.begin(), more.end());
    expectThrown(items, "diagramItemText", 501, 500);
}

TEST(DiagramLimits, WalkStopsOncePastTheItemCount)
{
    // The 101st item ends the walk: a long text after it is never looked at, and
    // the count reported is the first one past the maximum.
    DiagramItems items = flat(150);
    items.push_back(DiagramItem{textOf(501), {}});
    expectThrown(items, "diagramItems", 101, 100);
}

TEST(DiagramLimits, WalkStopsOncePastTheDepth)
{
    // A sixth level ends the walk, before the rest of the tree is counted.
    DiagramItems items{chain(7)};
    const DiagramItems more = flat(150);
    items.insert(items.end(), more.begin(), more.end());
    expectThrown(items, "diagramDepth", 6, 5);
}

TEST(DiagramLimits, FirstOverLongTextInDepthFirstOrderIsReported)
{
    const DiagramItems items{
        DiagramItem{"a", {DiagramItem{"b", {DiagramItem{textOf(700), {}}}}}},
        DiagramItem{textOf(600), {}},
    };
    expectThrown(items, "diagramItemText", 700, 500);
}

TEST(DiagramLimits, CountIsCheckedBeforeDepth)
{
    // The 101st item stands on the fifth level and opens a sixth: both limits are
    // broken in the same step, and the count is reported.
    DiagramItems items = flat(96);
    items.push_back(chain(6));
    expectThrown(items, "diagramItems", 101, 100);
}

TEST(DiagramLimits, CountsItemsAtEveryLevel)
{
    DiagramItem parent{"p", flat(100)};
    expectThrown({parent}, "diagramItems", 101, 100);
    expectThrown(flat(101), "diagramItems", 101, 100);
}

TEST(DiagramLimits, DepthCountsLevelsHoldingItems)
{
    expectThrown({chain(6)}, "diagramDepth", 6, 5);
    // An item whose child list is empty does not open a level.
    EXPECT_TRUE(checkOf({chain(5)}).key.isEmpty());
}

TEST(DiagramLimits, VeryDeepTreeIsRejectedWithoutExhaustingTheStack)
{
    // A stored tree can be nested arbitrarily deep; the walk must not recurse.
    // Built and torn down level by level so that the test itself does not recurse.
    constexpr int kLevels = 200000;
    auto root = std::make_unique<DiagramItems>(1, DiagramItem{"x", {}});
    DiagramItems* bottom = root.get();
    for (int i = 1; i < kLevels; ++i) {
        bottom->front().children.push_back(DiagramItem{"x", {}});
        bottom = &bottom->front().children;
    }
    // The walk ends at the sixth level, long before the end of the chain.
    expectThrown(*root, "diagramDepth", 6, 5);
    // Tear down from the top without recursive destruction.
    DiagramItems current = std::move(*root);
    while (!current.empty()) {
        DiagramItems next = std::move(current.front().children);
        current = std::move(next);
    }
}

} // namespace diagram_limits_test
