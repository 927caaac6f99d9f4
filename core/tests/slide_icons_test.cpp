// The slide icon catalogue: its JSON form, the one read per process, lazy outlines
// and the licence entry.
#include "core/icons/slide_icons.h"

#include "ox_kit/base/licence_registry.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <thread>

namespace slide_icons_test {

using namespace pellavo::core;

// Checks the icon catalogue from three sides: parsing a small JSON literal, loading the built
// asset from two threads, and registering its licence. An icon's outline is parsed on the first
// call of path(), so pathParsed() is read before and after that call. The load test relies on a
// read counter shared by the whole process, so other code run before it must go through the same
// shared load.
TEST(SlideIcons, ParsesTagsAndLeavesOutlinesUnparsedUntilUsed)
{
    // An entry is name, comma-separated tags, outline. Empty tags are dropped, so ",a,,b," gives a
    // and b, while the second "dot" is kept in the list.
    const auto icons = SlideIcons::parse(
        R"({"version":"1","icons":[["dot",",a,,b,","M2 12a10 10 0 1 0 20 0a10 10 0 1 0 -20 0z"],["dot","","M0 0L1 1"],["line","x","M0 0L24 24"]]})");
    ASSERT_EQ(icons->icons().size(), 3u);
    const auto dot = icons->byName(QStringLiteral("dot"));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->tags(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(dot, icons->icons().front()) << "the first of that name";
    // Names are matched with their case.
    EXPECT_FALSE(icons->byName(QStringLiteral("Dot")));
    for (const auto& icon : icons->icons())
        EXPECT_FALSE(icon->pathParsed()) << "listing by name parses nothing";
    EXPECT_FALSE(dot->path().empty());
    EXPECT_TRUE(dot->pathParsed());
    EXPECT_EQ(&dot->path(), &dot->path());
    // Parsing is per icon: using dot leaves line untouched.
    EXPECT_FALSE(icons->icons()[2]->pathParsed());

    // Wrong shapes at each level, and truncated JSON, must end in the same exception type.
    for (const char* bad : {R"([1])", R"({"icons":3})", R"({"icons":[["a","b"]]})", R"({"icons":[["a",1,"M0 0"]]})",
                            R"({"icons":[7]})", "{"})
        EXPECT_THROW((void)SlideIcons::parse(bad), std::invalid_argument) << bad;
}

TEST(SlideIcons, ConcurrentFirstLoadsReadTheBuiltCatalogueOnce)
{
    SlideIcons::Loaded first;
    SlideIcons::Loaded second;
    pellavo::model::WorkerPool a(QStringLiteral("pellavo.test"));
    a.start([&] { first = SlideIcons::load(); });
    pellavo::model::WorkerPool b(QStringLiteral("pellavo.test"));
    b.start([&] { second = SlideIcons::load(); });
    // Both joins come before first and second are read; the lambdas write them from other threads
    // without a lock.
    a.join();
    b.join();
    const auto catalogue = first.get();
    EXPECT_EQ(catalogue, second.get());
    // The directory given here plays no part any more, because the catalogue is already loaded.
    EXPECT_EQ(SlideIcons::load(QStringLiteral("/nowhere/")).get(), catalogue) << "later calls share the first";
    EXPECT_EQ(SlideIcons::assetReads(), 1);
    ASSERT_GT(catalogue->icons().size(), 1000u);
    // Every element kind becomes path data: a circle's arcs, a rectangle's corners.
    for (const char* name : {"circle", "square", "activity", "x"}) {
        const auto icon = catalogue->byName(QString::fromLatin1(name));
        ASSERT_TRUE(icon) << name;
        EXPECT_FALSE(icon->path().empty()) << name;
    }
    EXPECT_TRUE(catalogue->byName(QStringLiteral("circle"))->tags().contains(QStringLiteral("shape")));
}

TEST(SlideIcons, LicenceIsRegisteredOnceAndReadWhenCollected)
{
    pellavo::ox::LicenceRegistry registry;
    SlideIconLicenses::registerWith(registry);
    SlideIconLicenses::registerWith(registry);
    EXPECT_EQ(registry.sourceCount(), 1);
    const auto report = registry.collect();
    EXPECT_TRUE(report.failures.isEmpty()) << report.failures.join(u'\n').toStdString();
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].packages, QStringList{QStringLiteral("Lucide")});
    EXPECT_TRUE(report.entries[0].paragraphs.join(u' ').contains(QStringLiteral("ISC")));
}

} // namespace slide_icons_test
