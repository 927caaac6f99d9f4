// Named styles: facet distinctions (extras never count), copies that keep the
// style's identity, the order of references and text forms.
#include "model/theme/named_style.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace named_style_test {

using namespace pellavo::model;

namespace {

// Goes through the facets by number, so the result is in enum order and an expected list with
// several facets must follow that order.
std::vector<Facet> differingFacets(const Entity& a, const Entity& b)
{
    std::vector<Facet> out;
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!a.facetEquals(Facet(f), b))
            out.push_back(Facet(f));
    return out;
}

// Keeps the order of the calls and any repeats, since the tests below check both.
std::vector<std::pair<QString, RefKind>> refsOf(const Entity& e)
{
    std::vector<std::pair<QString, RefKind>> refs;
    e.forEachRef([&refs](const QString& id, RefKind kind) { refs.emplace_back(id, kind); });
    return refs;
}

// Without a line fill the stroke stays unset, rather than becoming a stroke with no fill.
Ref<AppearanceProps> filled(Ref<Fill> fill, Ref<Fill> lineFill = nullptr)
{
    AppearanceProps a;
    a.fill = std::move(fill);
    if (lineFill) {
        StrokeProps line;
        line.fill = std::move(lineFill);
        a.stroke = makeRef<StrokeProps>(line);
    }
    return makeRef<AppearanceProps>(a);
}

// Starting values for a test style. Apart from the extras, each optional field is set and each
// property set has content, so clearing any of them is a real change that a test can detect.
struct StyleFields {
    QString id = "st1";
    QString name = "Title";
    std::optional<QString> displayName = QString("Título");
    StyleFamily family = StyleFamily::presentation;
    std::optional<QString> parentId = QString("base");
    Ref<AppearanceProps> appearance = filled(ColorFill::make(FixedColor::make(0xABCDEF)));
    Ref<BodyProps> body = makeRef<BodyProps>(BodyProps{.anchor = TextAnchor::middle});
    Ref<ParagraphProps> paragraph = makeRef<ParagraphProps>(ParagraphProps{.alignment = ParagraphAlign::center});
    Ref<RunProps> run = makeRef<RunProps>(RunProps{.size = 4400});
    Extras extras{};

    // Builds a new style on each call. Separate StyleFields objects also create their own property
    // sets, so styles made from two of them are equal by content only.
    [[nodiscard]] Ref<NamedStyle> make() const
    {
        return makeRef<NamedStyle>(id, name, displayName, family, parentId, appearance, body, paragraph, run, extras);
    }
};

// The callable receives the fields by reference before the style is built, so the result differs
// from the default style only in what it sets.
template <class F>
Ref<NamedStyle> styleWith(F change)
{
    StyleFields fields;
    change(fields);
    return fields.make();
}

} // namespace

// Each row changes one field and lists the facets that must then differ. All four property sets
// are covered: appearance has its own facet, while body, paragraph and run share the text facet.
TEST(NamedStyle, EachFieldChangesOnlyItsFacetAndExtrasNeverCount)
{
    const auto base = StyleFields{}.make();
    struct Row {
        const char* what;
        Ref<NamedStyle> changed;
        std::vector<Facet> facets;
    };
    const std::vector<Row> rows{
        {"appearance", styleWith([](StyleFields& f) { f.appearance = AppearanceProps::empty(); }),
         {Facet::appearance}},
        {"body", styleWith([](StyleFields& f) { f.body = BodyProps::empty(); }), {Facet::text}},
        {"paragraph", styleWith([](StyleFields& f) { f.paragraph = ParagraphProps::empty(); }), {Facet::text}},
        {"run", styleWith([](StyleFields& f) { f.run = RunProps::empty(); }), {Facet::text}},
        {"name", styleWith([](StyleFields& f) { f.name = "Other"; }), {Facet::naming}},
        {"display name", styleWith([](StyleFields& f) { f.displayName.reset(); }), {Facet::naming}},
        {"family", styleWith([](StyleFields& f) { f.family = StyleFamily::graphic; }), {Facet::naming}},
        {"parent", styleWith([](StyleFields& f) { f.parentId.reset(); }), {Facet::links}},
        {"extras",
         styleWith([](StyleFields& f) {
             // Changed extras must show up in no facet, so the expected list is empty and the two
             // styles still compare equal.
             f.extras = Extras(SourceFormat::odp, {ExtraItem{"style", "graphic-properties", "<x/>"}});
         }),
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(differingFacets(*base, *row.changed), row.facets);
        // Ties the two comparisons together: styles are equal exactly when no facet differs.
        EXPECT_EQ(*base == *row.changed, row.facets.empty());
        // The hash stays the same even for unequal styles, since none of the fields changed here
        // feeds it. That is allowed: equal styles must share a hash, but unequal ones may share it
        // too.
        EXPECT_EQ(base->hash(), row.changed->hash());
    }
    // Both sides are built separately, so this holds only if property sets are compared by content
    // and not by address.
    EXPECT_EQ(*base, *StyleFields{}.make());
}

// A null passed for any of the four property sets is replaced by that type's empty(), so callers
// can read the sets of such a style without a null check.
TEST(NamedStyle, NullPropertySetsBecomeTheSharedEmptyOnes)
{
    const NamedStyle s("st", "x", std::nullopt, StyleFamily::graphic, std::nullopt, nullptr, nullptr, nullptr,
                       nullptr);
    EXPECT_EQ(s.appearance(), AppearanceProps::empty());
    EXPECT_EQ(s.body(), BodyProps::empty());
    EXPECT_EQ(s.paragraph(), ParagraphProps::empty());
    EXPECT_EQ(s.run(), RunProps::empty());
}

TEST(NamedStyle, CopyWithReplacesThePropertiesKeepsIdentityAndDropsExtras)
{
    // The base needs extras of its own, otherwise their absence from the copy would prove nothing.
    const auto base = styleWith([](StyleFields& f) {
        f.extras = Extras(SourceFormat::odp, {ExtraItem{"style", "graphic-properties", "<x/>"}});
    });
    const auto appearance = filled(NoFill::instance());
    const auto paragraph = makeRef<ParagraphProps>(ParagraphProps{.indent = 10});
    const auto run = makeRef<RunProps>(RunProps{.bold = true});

    const auto kept = base->copyWith(appearance, paragraph, run);
    EXPECT_EQ(kept->appearance(), appearance);
    EXPECT_EQ(kept->paragraph(), paragraph);
    EXPECT_EQ(kept->run(), run);
    EXPECT_EQ(kept->body(), base->body()); // no body given: kept
    EXPECT_EQ(kept->id(), base->id());
    EXPECT_EQ(kept->name(), base->name());
    EXPECT_EQ(kept->displayName(), base->displayName());
    EXPECT_EQ(kept->family(), base->family());
    EXPECT_EQ(kept->parentId(), base->parentId());
    // The extras disappear from the copy only; the base keeps them.
    EXPECT_FALSE(base->extras().isEmpty());
    EXPECT_TRUE(kept->extras().isEmpty());

    const auto body = makeRef<BodyProps>(BodyProps{.wrap = false});
    // With a fourth argument the body is replaced as well, instead of being taken over from the
    // base.
    EXPECT_EQ(base->copyWith(appearance, paragraph, run, body)->body(), body);
}

TEST(NamedStyle, ReportsTheParentFirstThenFillAndLinePictures)
{
    const auto based = styleWith([](StyleFields& f) {
        f.appearance = filled(PictureFill::make("fillPic"), PictureFill::make("linePic"));
    });
    // The order is part of the expectation: the parent style, then the picture of the fill, then
    // that of the line.
    EXPECT_EQ(refsOf(*based), (std::vector<std::pair<QString, RefKind>>{
                                  {"base", RefKind::style}, {"fillPic", RefKind::media}, {"linePic", RefKind::media}}));

    // The same picture in fill and line is reported twice.
    const auto twice = styleWith([](StyleFields& f) {
        // Without a parent, the two pictures are the only references left.
        f.parentId.reset();
        f.appearance = filled(PictureFill::make("p"), PictureFill::make("p"));
    });
    EXPECT_EQ(refsOf(*twice),
              (std::vector<std::pair<QString, RefKind>>{{"p", RefKind::media}, {"p", RefKind::media}}));

    // The default appearance is a fixed colour, which refers to nothing, so removing the parent
    // leaves no references at all.
    const auto plain = styleWith([](StyleFields& f) { f.parentId.reset(); });
    EXPECT_TRUE(refsOf(*plain).empty());
}

TEST(NamedStyle, TextFormsQuoteTheNameAndNameTheFamily)
{
    // The text form shows the id and the name; the display name, although set, does not appear.
    EXPECT_EQ(StyleFields{}.make()->toString(), "NamedStyle(st1 \"Title\")");
    EXPECT_EQ(toString(StyleFamily::graphic), "StyleFamily.graphic");
    EXPECT_EQ(styleFamilyName(StyleFamily::paragraph), "paragraph");
    // Reading a family name is the reverse of styleFamilyName and minds upper and lower case:
    // "graphic" is a family name, but "Graphic" gives no result.
    EXPECT_EQ(styleFamilyFromName(u"presentation"), StyleFamily::presentation);
    EXPECT_FALSE(styleFamilyFromName(u"Graphic"));
    EXPECT_TRUE(StyleFields{}.make()->is<NamedStyle>());
    EXPECT_EQ(StyleFields{}.make()->kind(), EntityKind::namedStyle);
}

} // namespace named_style_test
