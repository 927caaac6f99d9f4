#include "model/diagram/diagram_limits.h"
#include "model/document/model_limits.h"

#include <gtest/gtest.h>

#include <functional>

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

TEST(DiagramLimits, OverLongTextWinsOverCountsAndDepth)
{
    // Too many items and too deep as well: the long text is still reported first,
    // even when it sits at the very end of the walk.
    DiagramItems items = flat(150);
    items.push_back(chain(8));
    items.push_back(DiagramItem{textOf(501), {}});
    expectThrown(items, "diagramItemText", 501, 500);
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
    DiagramItems items = flat(100);
    items.push_back(chain(6));
    expectThrown(items, "diagramItems", 106, 100);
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
    // Over the item limit first, since every level holds one item.
    expectThrown(*root, "diagramItems", kLevels, 100);
    // Tear down from the top without recursive destruction.
    DiagramItems current = std::move(*root);
    while (!current.empty()) {
        DiagramItems next = std::move(current.front().children);
        current = std::move(next);
    }
}
