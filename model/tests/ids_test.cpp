/*
 * Checks which texts count as ids and how new ones are made: a prefix for the kind, an underscore
 * and random characters. RandomIdSource can draw from a given function, from a seed or without
 * one. It never repeats an id it has handed out and also passes over those its caller reports as
 * taken. SeededRandom is checked on its own against fixed numbers as well, because ids from a seed
 * have to be the same on different machines.
 */
#include "model/entity/ids.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <QSet>

#include <thread>
#include <vector>

namespace ids_test {

using namespace pellavo::model;

TEST(Ids, ValidityFollowsLengthAndCharacterRules)
{
    struct Row { QString id; bool valid; };
    // An id has 1 to 64 characters out of ASCII letters, digits and "_.:-". The letter outside
    // ASCII is refused although it is a letter.
    const Row rows[] = {
        {QString(64, u'a'), true},
        {QString(65, u'a'), false},
        {QString(), false},
        {QStringLiteral("doc"), true},
        {QStringLiteral("AZaz09_.:-"), true},
        {QStringLiteral("s_abc"), true},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("abc\n"), false}, // a plain "$" would let the trailing newline through
        {QStringLiteral("\nabc"), false},
        {QStringLiteral("caf\u00e9"), false},
        {QStringLiteral("a#b"), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Ids::isValid(r.id), r.valid) << r.id.toStdString();
}

TEST(Ids, ValidityCanBeAskedFromManyThreadsAtOnce)
{
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    // Each task counts in its own element, so no lock is needed. The elements are int because
    // neighbouring entries of a vector<bool> share bytes and could not be written from different
    // threads.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.start([t, &failures] {
            for (int i = 0; i < 2000; ++i)
                if (!Ids::isValid(QStringLiteral("o_abc") + QString::number(i)) || Ids::isValid(u"o abc"))
                    ++failures[size_t(t)];
        });
    // Has to come before the counts are read, and before failures goes out of scope, because the
    // tasks hold a reference to it.
    threads.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(IdKind, HasDistinctPrefixesWithoutUnderscoreAndTextForm)
{
    // The kinds are listed by hand, so a new kind is covered only once it is added here and to the
    // count below.
    const IdKind kinds[] = {IdKind::slide, IdKind::object, IdKind::layout, IdKind::master,
                            IdKind::theme, IdKind::style,  IdKind::media,  IdKind::effect};
    QSet<QString> prefixes;
    for (IdKind k : kinds) {
        const QString p = idKindPrefix(k);
        EXPECT_FALSE(p.isEmpty());
        // Without an underscore in the prefix, the first one in a generated id always marks where
        // the prefix ends.
        EXPECT_FALSE(p.contains(u'_'));
        EXPECT_TRUE(Ids::isValid(p));
        prefixes.insert(p);
    }
    // The set drops duplicates, so a size of 8 means that no two kinds share a prefix.
    EXPECT_EQ(prefixes.size(), 8);
    EXPECT_EQ(toString(IdKind::slide), QStringLiteral("IdKind.slide"));
    EXPECT_EQ(toString(IdKind::effect), QStringLiteral("IdKind.effect"));
}

TEST(RandomIdSource, IdsArePrefixUnderscoreAndSixteenBase32Characters)
{
    auto source = RandomIdSource::unseeded();
    for (IdKind k : {IdKind::slide, IdKind::media, IdKind::object}) {
        const QString id = source->next(k);
        const QString prefix = idKindPrefix(k) + u'_';
        ASSERT_TRUE(id.startsWith(prefix)) << id.toStdString();
        const QString random = id.mid(prefix.size());
        // 16 characters of 5 bits each make 80 random bits.
        EXPECT_EQ(random.size(), 16);
        for (QChar c : random)
            EXPECT_TRUE(QStringLiteral("abcdefghijklmnopqrstuvwxyz234567").contains(c)) << id.toStdString();
        EXPECT_TRUE(Ids::isValid(id));
    }
}

TEST(RandomIdSource, NeverReturnsAnIdTwiceEvenWhenTheGeneratorRepeats)
{
    // 16 draws of 0, 16 more of 0, then 16 of 1: the second call draws "aaaa..." again
    // and must go on to the next candidate although taken says nothing is taken.
    uint32_t n = 0;
    auto source = RandomIdSource::create([&n](uint32_t) { return (n++ / 32) % 32; });
    const QString first = source->next(IdKind::object, [](const QString&) { return false; });
    const QString second = source->next(IdKind::object, [](const QString&) { return false; });
    EXPECT_EQ(first, QStringLiteral("o_aaaaaaaaaaaaaaaa"));
    EXPECT_EQ(second, QStringLiteral("o_bbbbbbbbbbbbbbbb"));
}

TEST(RandomIdSource, SkipsIdsThatTheCallerSaysAreTaken)
{
    // A second source with the same seed tells in advance which ids will come up, so the test can
    // refuse exactly the first.
    auto reference = RandomIdSource::seeded(99);
    const QString a = reference->next(IdKind::slide);
    const QString b = reference->next(IdKind::slide);

    auto source = RandomIdSource::seeded(99);
    int asked = 0;
    const QString got = source->next(IdKind::slide, [&](const QString& id) {
        ++asked;
        return id == a;
    });
    // The refused candidate is replaced by the next one in the sequence, and each candidate is
    // asked about once.
    EXPECT_EQ(got, b);
    EXPECT_EQ(asked, 2);
}

TEST(RandomIdSource, SameSeedGivesSameIdsEverywhere)
{
    // Reference values from an independent implementation of SplitMix64 feeding
    // xoshiro256**: they must not change between builds or machines.
    auto source = RandomIdSource::seeded(26);
    EXPECT_EQ(source->next(IdKind::object), QStringLiteral("o_hphfas6fkg533gme"));
    EXPECT_EQ(source->next(IdKind::object), QStringLiteral("o_62sut534edmfpps5"));
    EXPECT_EQ(source->next(IdKind::slide), QStringLiteral("s_kd4bpg66g7gbgril"));

    auto a = RandomIdSource::seeded(346);
    auto b = RandomIdSource::seeded(346);
    auto c = RandomIdSource::seeded(347);
    // Gathered over the whole loop: the two seeds must differ somewhere, not in each single draw.
    bool anyDifferent = false;
    for (int i = 0; i < 50; ++i) {
        const QString ida = a->next(IdKind::media);
        EXPECT_EQ(ida, b->next(IdKind::media));
        anyDifferent |= ida != c->next(IdKind::media);
    }
    EXPECT_TRUE(anyDifferent);
}

TEST(RandomIdSource, ManyDrawsFromOneSourceAreDistinct)
{
    auto source = RandomIdSource::unseeded();
    QSet<QString> seen;
    for (int i = 0; i < 5000; ++i)
        seen.insert(source->next(IdKind::object));
    EXPECT_EQ(seen.size(), 5000);
}

TEST(SeededRandom, MatchesReferenceSequence)
{
    // Seed 0 deserves its own check, because xoshiro256** would give nothing but zeros from an
    // all-zero state. SplitMix64 spreads the seed over the state first.
    SeededRandom r(0);
    EXPECT_EQ(r.next64(), 0x99ec5f36cb75f2b4ull);
    EXPECT_EQ(r.next64(), 0xbf6e1f784956452aull);
    EXPECT_EQ(r.next64(), 0x1a5f849d4933e6e0ull);
    SeededRandom s(346);
    EXPECT_EQ(s.next64(), 0x593f11aca5b8af00ull);
}

TEST(SeededRandom, DrawsStayBelowTheBoundAndCoverIt)
{
    SeededRandom r(7);
    // The last bound does not fit in a signed 32-bit integer, so a slip into signed arithmetic
    // would show.
    for (uint32_t bound : {1u, 2u, 7u, 32u, 1000u, 0x80000001u}) {
        uint32_t maxSeen = 0;
        for (int i = 0; i < 2000; ++i) {
            const uint32_t v = r.nextBelow(bound);
            ASSERT_LT(v, bound);
            maxSeen = std::max(maxSeen, v);
        }
        // In 2000 draws the top value of a bound up to 32 is practically certain to appear. For
        // 1000 it would be missing about once in seven runs, so the larger bounds are only checked
        // for staying in range.
        if (bound <= 32) {
            EXPECT_EQ(maxSeen, bound - 1) << bound;
        }
    }
    // There is no number below 0, so this bound gives 0 instead of a division by zero.
    EXPECT_EQ(r.nextBelow(0), 0u);
}

} // namespace ids_test
