/*
 * Checks the scan that lists the font families a deck asks for and the registry can only replace.
 * The helpers build a one-slide deck in memory, from run fonts through paragraphs and bullets to
 * shapes on slide s1. The tests compare the reported entries, in order, with the expected ones,
 * and run the same scan both in one call and step by step.
 */
#include "render/fonts/missing_fonts.h"

#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace missing_fonts_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using render::FontRegistry;
using render::MissingFont;

Ref<RunProps> font(const char* name)
{
    RunProps props;
    props.latinFont = FontRef(NamedFont{QString::fromUtf8(name)});
    return makeRef<RunProps>(props);
}

// One paragraph per entry: runs in the given fonts, optionally a bullet font.
Ref<TextBody> textIn(const std::vector<std::vector<const char*>>& paragraphs,
                     std::optional<std::pair<const char*, Bullet>> bullet = std::nullopt)
{
    TextContent::ParagraphList list;
    for (const auto& fonts : paragraphs) {
        auto attrs = ParagraphAttrs::defaults();
        if (bullet) {
            ParagraphProps pp;
            pp.bullet = bullet->second;
            pp.bulletFont = FontRef(NamedFont{QString::fromUtf8(bullet->first)});
            attrs = attrs->copyWith({.props = makeRef<ParagraphProps>(pp)});
        }
        Paragraph::RunList runs;
        for (const char* f : fonts)
            runs.push_back(TextRun::make(QStringLiteral("texto"), font(f)));
        list.push_back(Paragraph::make(attrs, std::move(runs)));
    }
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(list))});
}

Presentation deckWith(std::vector<EntityRef> objects, const QStringList& onSlide)
{
    // The shapes passed in name s1 as their parent, so the slide added here must keep that id, and
    // onSlide must list the shapes' ids.
    objects.insert(objects.end(), {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                   layout("l1", "m1"), slide("s1", "l1", onSlide)});
    return unchecked(objects);
}

TEST(MissingFonts, ReportsEveryFamilyWithoutAnExactMatchOnce)
{
    FontRegistry registry;
    const Presentation p = deckWith(
        {shape("a", "s1", textIn({{"Calibri", "Inter"}, {"Calibri", "Futura"}})),
         shape("b", "s1", textIn({{"Liberation Sans"}}, std::make_pair("Wingdings", Bullet(CharBullet{"x"})))),
         shape("c", "s1", textIn({{"Inter"}}, std::make_pair("Webdings", Bullet(NoBullet{}))))},
        {"a", "b", "c"});
    // Entries come in order of first appearance: Calibri stands in two paragraphs of shape a but
    // is listed once, ahead of Wingdings from shape b.
    QStringList found;
    for (const MissingFont& m : render::findMissingFonts(registry, p))
        found << m.toString();
    EXPECT_EQ(found, (QStringList{"MissingFont(Calibri → Carlito, metricCompatible)",
                                  "MissingFont(Futura → Noto Sans, substitute)",
                                  "MissingFont(Wingdings → Noto Sans, substitute)"}))
        << "a bullet font under NoBullet is not checked";

    // A substitution set by hand replaces Carlito, and the kind drops from metricCompatible to
    // substitute. Passing false below brings Carlito back while the substitution is still set.
    registry.setSubstitutes({{QStringLiteral("Calibri"), QStringLiteral("DM Sans")}});
    EXPECT_EQ(render::findMissingFonts(registry, p).front(),
              (MissingFont{"Calibri", "DM Sans", render::FontMatchKind::substitute}));
    EXPECT_EQ(render::findMissingFonts(registry, p, false).front().substitute, QStringLiteral("Carlito"));

    // Stepping in slices reaches the same end.
    render::MissingFontsScan scan(registry, p);
    EXPECT_EQ(scan.revision(), registry.revision());
    int steps = 0;
    // With a budget of zero a step must still make progress, or this loop would never end.
    while (!scan.step(std::chrono::microseconds(0)))
        ++steps;
    EXPECT_GE(steps, 2);
    EXPECT_EQ(scan.results().size(), 3u);
}

TEST(MissingFonts, BuiltInFamiliesAreNeverMissing)
{
    FontRegistry registry;
    // The quoted, lower-case name must still match, so quotes and case may not count.
    const Presentation p = deckWith({shape("a", "s1", textIn({{"Inter", "Noto Serif", "'caladea'"}}))}, {"a"});
    EXPECT_TRUE(render::findMissingFonts(registry, p).empty());
}

} // namespace missing_fonts_test
