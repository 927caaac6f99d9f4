#include "model/document/persistent_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <tuple>

namespace persistent_map_test {

using namespace pellavo::model;

namespace {

// Keys of the form "name#123" hash to 123, so tests can place keys in the trie at
// will; other keys use the ordinary string hash.
struct ForcedHash {
    uint64_t operator()(const QString& key) const
    {
        const qsizetype at = key.lastIndexOf(u'#');
        if (at < 0)
            return KeyHash<QString>{}(key);
        return key.mid(at + 1).toULongLong();
    }
};

using Value = std::shared_ptr<const int>;
using Map = PersistentMap<QString, Value, ForcedHash>;

Value val(int v) { return std::make_shared<const int>(v); }

// A 30-bit mixed hash from its six 5-bit fragments, lowest level first.
uint64_t fragments(std::initializer_list<uint32_t> frags)
{
    uint64_t h = 0;
    unsigned shift = 0;
    for (uint32_t f : frags) {
        h |= uint64_t(f) << shift;
        shift += 5;
    }
    return h;
}

QString forced(const char* name, uint64_t hash) { return QString::fromLatin1(name) + u'#' + QString::number(hash); }

struct Report {
    QString key;
    std::optional<int> here;
    std::optional<int> there;
    bool operator==(const Report&) const = default;
};

std::vector<Report> diffOf(const Map& a, const Map& b)
{
    std::vector<Report> out;
    a.diff(b, [&](const QString& k, const Value* x, const Value* y) {
        out.push_back(Report{k, x ? std::optional<int>(**x) : std::nullopt, y ? std::optional<int>(**y) : std::nullopt});
    });
    return out;
}

} // namespace

TEST(PersistentMap, EmptyMapFindsNothingAndRemovingReturnsSameMap)
{
    Map empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(empty[QStringLiteral("a")], nullptr);
    EXPECT_TRUE(empty.remove(QStringLiteral("a")).sameAs(empty));
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_TRUE(empty.structureProblem().isEmpty());
}

TEST(PersistentMap, PutOfTheIdenticalValueReturnsSameMapAndEqualObjectReplaces)
{
    const Value one = val(1);
    Map m = Map().put(QStringLiteral("a"), one).put(QStringLiteral("b"), val(2));
    EXPECT_TRUE(m.put(QStringLiteral("a"), one).sameAs(m));

    const Value otherOne = val(1); // equal content, another object
    Map replaced = m.put(QStringLiteral("a"), otherOne);
    EXPECT_FALSE(replaced.sameAs(m));
    EXPECT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[QStringLiteral("a")].get(), otherOne.get());
    EXPECT_EQ(m[QStringLiteral("a")].get(), one.get()); // the old revision is untouched
}

TEST(PersistentMap, RemovingMissingKeyReturnsSameMapAndLastKeyGivesEmptyMap)
{
    Map m = Map().put(QStringLiteral("a"), val(1));
    EXPECT_TRUE(m.remove(QStringLiteral("zz")).sameAs(m));
    // A key whose slot is taken by another key is missing too.
    Map clash = Map().put(forced("x", 7), val(1));
    EXPECT_TRUE(clash.remove(forced("y", 7)).sameAs(clash));

    Map gone = m.remove(QStringLiteral("a"));
    EXPECT_EQ(gone.size(), 0u);
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_TRUE(gone.sameAs(Map()));
    EXPECT_EQ(gone.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(m.size(), 1u);
}

TEST(PersistentMap, UntouchedEntriesKeepTheirAddressAcrossRevisions)
{
    // Keys in different root slots live in different subtrees; an edit of one
    // must not copy the others.
    const QString a1 = forced("a1", fragments({1, 3})), a2 = forced("a2", fragments({1, 4}));
    const QString b1 = forced("b1", fragments({2, 3})), b2 = forced("b2", fragments({2, 4}));
    Map m = Map().put(a1, val(1)).put(a2, val(2)).put(b1, val(3)).put(b2, val(4));
    Map edited = m.put(a1, val(10)).remove(a2);
    EXPECT_EQ(edited.find(b1), m.find(b1));
    EXPECT_EQ(edited.find(b2), m.find(b2));
    EXPECT_NE(edited.find(a1), m.find(a1));
    EXPECT_EQ(*m[a1], 1);
    EXPECT_EQ(*m[a2], 2);
}

TEST(PersistentMap, KeysSharingHashPrefixesNestOneBranchPerSharedFragment)
{
    // Two keys that share exactly their first k fragments sit inline, side by side,
    // k branches below the root.
    for (int k = 1; k <= 5; ++k) {
        std::vector<uint32_t> f1(6, 0), f2(6, 0);
        for (int i = 0; i < k; ++i)
            f1[size_t(i)] = f2[size_t(i)] = uint32_t(i + 3);
        f1[size_t(k)] = 1;
        f2[size_t(k)] = 2;
        const QString x = forced("x", fragments({f1[0], f1[1], f1[2], f1[3], f1[4], f1[5]}));
        const QString y = forced("y", fragments({f2[0], f2[1], f2[2], f2[3], f2[4], f2[5]}));
        Map m = Map().put(x, val(1)).put(y, val(2));
        EXPECT_EQ(m.locate(x).depth, k) << k;
        EXPECT_EQ(m.locate(y).depth, k) << k;
        EXPECT_FALSE(m.locate(x).inCollision);
        EXPECT_TRUE(m.structureProblem().isEmpty()) << k;
    }
}

TEST(PersistentMap, FullHashCollisionsShareOneCollisionNodeBelowSixLevels)
{
    const uint64_t h = fragments({5, 9, 1, 30, 2, 17});
    const QString a = forced("a", h), b = forced("b", h), c = forced("c", h);
    Map m = Map().put(a, val(1)).put(b, val(2)).put(c, val(3));
    EXPECT_EQ(m.size(), 3u);
    for (const auto& [key, v] : {std::pair{a, 1}, std::pair{b, 2}, std::pair{c, 3}}) {
        ASSERT_NE(m.find(key), nullptr);
        EXPECT_EQ(*m[key], v);
        EXPECT_EQ(m.locate(key).depth, 6);
        EXPECT_TRUE(m.locate(key).inCollision);
    }
    EXPECT_EQ(m.find(forced("d", h)), nullptr);
    EXPECT_TRUE(m.structureProblem().isEmpty());

    // Colliding keys iterate in the order they were added.
    std::vector<QString> order;
    m.forEach([&](const QString& k, const Value&) { order.push_back(k); });
    EXPECT_EQ(order, (std::vector<QString>{a, b, c}));

    // Identity inside a collision node, and replacement there.
    const Value keep = m[b];
    EXPECT_TRUE(m.put(b, keep).sameAs(m));
    Map replaced = m.put(b, val(20));
    EXPECT_EQ(*replaced[b], 20);
    EXPECT_EQ(replaced.size(), 3u);
    EXPECT_TRUE(m.remove(forced("d", h)).sameAs(m));

    Map two = m.remove(a);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(two.find(a), nullptr);
    EXPECT_TRUE(two.locate(b).inCollision);
    EXPECT_TRUE(two.structureProblem().isEmpty());
}

TEST(PersistentMap, RemovingFromCollisionMovesTheSurvivorUpToTheFirstAncestorWithOtherEntries)
{
    const uint64_t h = fragments({5, 9, 1, 30, 2, 17});
    const QString a = forced("a", h), b = forced("b", h);

    // Alone with its partner: the survivor climbs all the way into the root.
    Map pair = Map().put(a, val(1)).put(b, val(2));
    Map alone = pair.remove(a);
    EXPECT_EQ(alone.locate(b).depth, 0);
    EXPECT_FALSE(alone.locate(b).inCollision);
    EXPECT_TRUE(alone.structureProblem().isEmpty());

    // With a neighbour that shares the first two fragments, it stops in the branch
    // two levels down that still holds that neighbour.
    const QString n = forced("n", fragments({5, 9, 7}));
    Map m = Map().put(a, val(1)).put(b, val(2)).put(n, val(3));
    EXPECT_EQ(m.locate(n).depth, 2);
    Map after = m.remove(b);
    EXPECT_EQ(after.locate(a).depth, 2);
    EXPECT_FALSE(after.locate(a).inCollision);
    EXPECT_EQ(after.locate(n).depth, 2);
    EXPECT_TRUE(after.structureProblem().isEmpty());
    EXPECT_EQ(*after[a], 1);
}

TEST(PersistentMap, MatchesAnOrderedMapUnderRandomEditsAndKeepsOldRevisions)
{
    // A weak hash (few distinct values) gives deep tries and many collisions.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> keyPick(0, 299);
    std::uniform_int_distribution<int> hashPick(0, 40);
    std::vector<QString> keys;
    for (int i = 0; i < 300; ++i) {
        const uint64_t spread = uint64_t(hashPick(rng)) * 0x2492492ull; // few, far-apart hashes
        keys.push_back(forced("k", spread & 0x3fffffffu).replace(u'#', u'.') + u'.' + QString::number(i) + u'#'
                       + QString::number(spread & 0x3fffffffu));
    }
    Map m;
    std::map<QString, int> oracle;
    std::vector<std::pair<Map, std::map<QString, int>>> snapshots;
    for (int step = 0; step < 4000; ++step) {
        const QString& key = keys[size_t(keyPick(rng))];
        if (rng() % 3 == 0) {
            m = m.remove(key);
            oracle.erase(key);
        } else {
            m = m.put(key, val(step));
            oracle[key] = step;
        }
        if (step % 500 == 0)
            snapshots.emplace_back(m, oracle);
    }
    snapshots.emplace_back(m, oracle);
    for (const auto& [map, expected] : snapshots) {
        ASSERT_TRUE(map.structureProblem().isEmpty()) << map.structureProblem().toStdString();
        ASSERT_EQ(map.size(), expected.size());
        for (const QString& key : keys) {
            auto it = expected.find(key);
            if (it == expected.end())
                EXPECT_EQ(map.find(key), nullptr);
            else
                EXPECT_EQ(*map[key], it->second);
        }
        std::map<QString, int> walked;
        for (const auto& e : map)
            walked[e.key] = *e.value;
        EXPECT_EQ(walked, expected);
        size_t values = 0;
        for (const Value& v : map.values()) {
            EXPECT_NE(v, nullptr);
            ++values;
        }
        EXPECT_EQ(values, expected.size());
    }
}

TEST(PersistentMap, FromEntriesBuildsTheTrieThatPutsInTurnBuild)
{
    // Keys on a few far-apart hashes (deep branches and full collisions, in
    // either order of arrival), next to keys on the ordinary string hash.
    std::mt19937 rng(20261229);
    std::uniform_int_distribution<int> hashPick(0, 12);
    for (const size_t count : {size_t(1), size_t(2), size_t(40), size_t(700)}) {
        std::vector<QString> keys;
        for (size_t i = 0; i < count; ++i) {
            if (i % 3 == 0)
                keys.push_back(QStringLiteral("plain") + QString::number(i));
            else
                keys.push_back(forced("k", (uint64_t(hashPick(rng)) * 0x2492492ull) & 0x3fffffffu).replace(u'#', u'.')
                               + u'.' + QString::number(i) + u'#'
                               + QString::number((uint64_t(hashPick(rng)) * 0x2492492ull) & 0x3fffffffu));
        }
        std::shuffle(keys.begin(), keys.end(), rng);
        Map stepwise;
        std::vector<Map::Entry> entries;
        for (size_t i = 0; i < keys.size(); ++i) {
            stepwise = stepwise.put(keys[i], val(int(i)));
            entries.push_back(Map::Entry{keys[i], stepwise[keys[i]]});
        }
        size_t repeated = 0;
        const Map built = Map::fromEntries(entries, &repeated);
        EXPECT_EQ(repeated, keys.size());
        ASSERT_TRUE(built.structureProblem().isEmpty()) << built.structureProblem().toStdString();
        EXPECT_EQ(built.size(), stepwise.size());
        std::vector<std::pair<QString, const int*>> walkedBuilt, walkedStepwise;
        for (const auto& e : built)
            walkedBuilt.emplace_back(e.key, e.value.get());
        for (const auto& e : stepwise)
            walkedStepwise.emplace_back(e.key, e.value.get());
        EXPECT_EQ(walkedBuilt, walkedStepwise);
        for (const QString& key : keys) {
            EXPECT_EQ(built.locate(key).depth, stepwise.locate(key).depth) << key.toStdString();
            EXPECT_EQ(built.locate(key).inCollision, stepwise.locate(key).inCollision);
        }
        // The two share no node, so a diff walks them whole and finds nothing.
        EXPECT_TRUE(diffOf(built, stepwise).empty());
    }
}

TEST(PersistentMap, FromEntriesNamesTheFirstRepeatedKeyAndBuildsNothing)
{
    const uint64_t h = fragments({5, 9, 1, 30, 2, 17});
    const QString a = forced("a", h), b = forced("b", h), c = forced("c", 77);
    struct Case {
        std::vector<QString> keys;
        size_t repeated;
    };
    for (const Case& test : {Case{{a, b, c, b, a}, 3}, Case{{c, a, c}, 2}, Case{{a, a}, 1}, Case{{c, b, a, c, b}, 3}}) {
        std::vector<Map::Entry> entries;
        for (const QString& key : test.keys)
            entries.push_back(Map::Entry{key, val(1)});
        size_t repeated = 0;
        const Map built = Map::fromEntries(entries, &repeated);
        EXPECT_EQ(repeated, test.repeated);
        EXPECT_TRUE(built.isEmpty());
    }
}

TEST(PersistentMap, TrieOrderFollowsHashesNotInsertionOrder)
{
    std::vector<QString> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back(QStringLiteral("id") + QString::number(i));
    Map forward, backward;
    for (const QString& k : keys)
        forward = forward.put(k, val(1));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        backward = backward.put(*it, val(1));
    std::vector<QString> a, b;
    forward.forEach([&](const QString& k, const Value&) { a.push_back(k); });
    backward.forEach([&](const QString& k, const Value&) { b.push_back(k); });
    EXPECT_EQ(a, b);
    EXPECT_NE(a, keys);
}

TEST(PersistentMap, DiffReportsOnlyChangedKeysWithThisMapFirst)
{
    Map base;
    for (int i = 0; i < 500; ++i)
        base = base.put(QStringLiteral("e") + QString::number(i), val(i));
    EXPECT_TRUE(diffOf(base, base).empty());

    Map changed = base.put(QStringLiteral("e42"), val(4200));
    EXPECT_EQ(diffOf(base, changed), (std::vector<Report>{{QStringLiteral("e42"), 42, 4200}}));
    EXPECT_EQ(diffOf(changed, base), (std::vector<Report>{{QStringLiteral("e42"), 4200, 42}}));

    Map more = changed.put(QStringLiteral("new"), val(-1)).remove(QStringLiteral("e7"));
    auto reports = diffOf(base, more);
    std::sort(reports.begin(), reports.end(), [](const Report& x, const Report& y) { return x.key < y.key; });
    EXPECT_EQ(reports, (std::vector<Report>{{QStringLiteral("e42"), 42, 4200},
                                            {QStringLiteral("e7"), 7, std::nullopt},
                                            {QStringLiteral("new"), std::nullopt, -1}}));

    // An equal value that is another object counts as a change: diff is by identity.
    Map same = base.put(QStringLiteral("e3"), val(3));
    EXPECT_EQ(diffOf(base, same), (std::vector<Report>{{QStringLiteral("e3"), 3, 3}}));

    // Against the empty map everything is reported.
    EXPECT_EQ(diffOf(base, Map()).size(), 500u);
    EXPECT_EQ(diffOf(Map(), base).size(), 500u);
}

TEST(PersistentMap, DiffAgreesWithAnOracleAcrossCollisionsAndMovedEntries)
{
    std::mt19937 rng(77);
    const uint64_t h = fragments({5, 9, 1, 30, 2, 17});
    std::vector<QString> keys;
    for (int i = 0; i < 60; ++i) {
        // A third collide fully, a third share the first fragments, the rest are spread.
        uint64_t hash = i % 3 == 0 ? h : i % 3 == 1 ? fragments({5, 9, uint32_t(i % 32)}) : uint64_t(rng() & 0x3fffffff);
        keys.push_back(QStringLiteral("k") + QString::number(i) + u'#' + QString::number(hash));
    }
    for (int round = 0; round < 200; ++round) {
        Map a, b;
        std::map<QString, Value> oa, ob;
        for (const QString& k : keys) {
            if (rng() % 2) {
                Value v = val(int(rng() % 1000));
                a = a.put(k, v);
                oa[k] = v;
            }
        }
        b = a;
        ob = oa;
        for (int e = 0; e < 8; ++e) {
            const QString& k = keys[rng() % keys.size()];
            if (rng() % 2) {
                b = b.remove(k);
                ob.erase(k);
            } else {
                Value v = val(int(rng() % 1000));
                b = b.put(k, v);
                ob[k] = v;
            }
        }
        std::map<QString, std::pair<const int*, const int*>> expected;
        for (const QString& k : keys) {
            const int* x = oa.count(k) ? oa[k].get() : nullptr;
            const int* y = ob.count(k) ? ob[k].get() : nullptr;
            if (x != y)
                expected[k] = {x, y};
        }
        std::map<QString, std::pair<const int*, const int*>> got;
        a.diff(b, [&](const QString& k, const Value* x, const Value* y) {
            EXPECT_FALSE(got.count(k)) << "reported twice";
            got[k] = {x ? x->get() : nullptr, y ? y->get() : nullptr};
        });
        ASSERT_EQ(got, expected) << round;
    }
}

namespace {

// A plain value whose comparisons are counted: diff compares values only where it
// had to descend, so the count shows how much of the trie it walked.
struct Counted {
    int v = 0;
    static inline int comparisons = 0;
    bool operator==(const Counted& o) const
    {
        ++comparisons;
        return v == o.v;
    }
};

} // namespace

TEST(PersistentMap, DiffSkipsSharedSubtreesInsteadOfWalkingEveryEntry)
{
    using CountedMap = PersistentMap<QString, Counted>;
    CountedMap base;
    for (int i = 0; i < 20000; ++i)
        base = base.put(QStringLiteral("entity") + QString::number(i), Counted{i});
    CountedMap edited = base.put(QStringLiteral("entity123"), Counted{-5});

    Counted::comparisons = 0;
    int reports = 0;
    base.diff(edited, [&](const QString& k, const Counted* x, const Counted* y) {
        ++reports;
        EXPECT_EQ(k, QStringLiteral("entity123"));
        EXPECT_EQ(x->v, 123);
        EXPECT_EQ(y->v, -5);
    });
    EXPECT_EQ(reports, 1);
    // Only the entries sharing the changed key's last node are looked at.
    EXPECT_LT(Counted::comparisons, 40);
}

} // namespace persistent_map_test
