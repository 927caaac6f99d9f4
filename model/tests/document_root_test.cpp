// The document root: new-document defaults, the two format-default flavours, copies
// that keep what the file decided, facet distinctions, references, slide sizes and
// text forms.
#include "model/base/hash.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace document_root_test {

using namespace pellavo::model;

namespace {

// The widescreen preset size, which is 960 by 540 points at 12700 EMU to the point.
const SlideSize kWide{12192000, 6858000};

// Lists the facets in which two entities differ, in ascending facet number. Expected lists have to
// follow that order too, for example appearance before text.
std::vector<Facet> differingFacets(const Entity& a, const Entity& b)
{
    std::vector<Facet> out;
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!a.facetEquals(Facet(f), b))
            out.push_back(Facet(f));
    return out;
}

// Keeps each reported reference in call order, repeats included, so a test can check the sequence
// and not just the set.
std::vector<std::pair<QString, RefKind>> refsOf(const Entity& e)
{
    std::vector<std::pair<QString, RefKind>> refs;
    e.forEachRef([&refs](const QString& id, RefKind kind) { refs.emplace_back(id, kind); });
    return refs;
}

// The fields of a root, defaulting to a small PPTX-read deck.
struct RootFields {
    SlideSize size = kWide;
    DocumentMetadata meta{.title = "Relatório"};
    QStringList slides{"s1", "s2"};
    QStringList masters{"m1"};
    DocumentDefaults defaults{};
    // The OOXML flavour and, below, a first slide number of 0 differ on purpose from the ODF
    // flavour and the 1 of a new document. A copy that fell back to new-document values would be
    // noticed.
    Ref<FormatDefaults> format = FormatDefaults::ooxml();
    std::vector<FontDeclaration> fonts{{"Inter", "Inter"}};
    int first = 0;
    std::vector<SlideGuide> guides{{true, 100}};

    // Builds a separate root on each call, passing the fields in the constructor's positional
    // order.
    [[nodiscard]] Ref<DocumentRoot> make() const
    {
        return makeRef<DocumentRoot>(size, meta, slides, masters, defaults, format, fonts, first, guides);
    }
};

Ref<DocumentRoot> sampleRoot()
{
    return RootFields{}.make();
}

template <class F>
Ref<DocumentRoot> sampleRootWith(F change)
{
    // Each call starts from fresh default fields, so the result differs from sampleRoot() in just
    // what the callback changed.
    RootFields fields;
    change(fields);
    return fields.make();
}

// Puts one picture in the fill and another in the line's fill, so a reference walk has to look
// into both to report both ids.
Ref<AppearanceProps> appearanceWithPictures(const QString& fillMedia, const QString& lineMedia)
{
    AppearanceProps a;
    a.fill = PictureFill::make(fillMedia);
    StrokeProps line;
    line.fill = PictureFill::make(lineMedia);
    a.stroke = makeRef<StrokeProps>(line);
    return makeRef<AppearanceProps>(a);
}

} // namespace

// ---- new documents ----

TEST(DocumentRoot, ForNewDocumentHasOneMasterNoSlidesAndTheOdfFlavour)
{
    const auto root = DocumentRoot::forNewDocument(kWide, "m1");
    EXPECT_EQ(root->id(), "doc");
    EXPECT_EQ(DocumentRoot::rootId(), "doc");
    EXPECT_EQ(root->slideSize(), kWide);
    EXPECT_EQ(root->metadata(), DocumentMetadata{});
    EXPECT_TRUE(root->slideIds().isEmpty());
    EXPECT_EQ(root->masterIds(), QStringList{"m1"});
    EXPECT_EQ(root->defaults(), DocumentDefaults::forNewDocument());
    EXPECT_EQ(root->formatDefaults(), FormatDefaults::odf()); // the shared constant itself
    EXPECT_TRUE(root->fontDeclarations().empty());
    EXPECT_EQ(root->firstSlideNumber(), 1);
    EXPECT_TRUE(root->guides().empty());
    EXPECT_TRUE(root->extras().isEmpty());
    // The type test goes by the entity's kind: a root is not taken for a slide.
    EXPECT_TRUE(root->is<DocumentRoot>());
    EXPECT_FALSE(root->is<Slide>());
}

TEST(DocumentDefaults, NewDocumentDefaultsSetOnlyTheListedProperties)
{
    const DocumentDefaults& d = DocumentDefaults::forNewDocument();
    // Compares addresses: both calls have to return the same shared object, not two equal ones.
    EXPECT_EQ(&d, &DocumentDefaults::forNewDocument());

    const AppearanceProps& a = *d.appearance;
    ASSERT_TRUE(a.fill);
    EXPECT_TRUE(a.fill->is<NoFill>());
    ASSERT_TRUE(a.stroke->fill);
    EXPECT_TRUE(a.stroke->fill->is<NoFill>());
    EXPECT_EQ(a.stroke->width, 9525);
    // Unlike the format defaults, the new document's line names no dash, cap or ends.
    EXPECT_FALSE(a.stroke->dash);
    EXPECT_FALSE(a.stroke->cap);
    EXPECT_FALSE(a.stroke->headEnd);
    EXPECT_EQ(a.shadow, OuterShadow::none());
    EXPECT_EQ(a.opacity, 1.0);
    EXPECT_EQ(a.cornerRadius, 0);

    const BodyProps& b = *d.body;
    EXPECT_EQ(b.anchor, TextAnchor::top);
    EXPECT_EQ(b.insetLeft, 91440);
    EXPECT_EQ(b.insetTop, 45720);
    EXPECT_EQ(b.insetRight, 91440);
    EXPECT_EQ(b.insetBottom, 45720);
    EXPECT_EQ(b.wrap, true);
    EXPECT_EQ(b.autofit, Autofit{});
    EXPECT_FALSE(b.columns);

    // No single level has settings of its own. Everything below sits in the default level.
    EXPECT_TRUE(d.levels->levels.empty());
    const ParagraphProps& p = *d.levels->defaultLevel->paragraph;
    EXPECT_EQ(p.alignment, ParagraphAlign::left);
    EXPECT_EQ(p.spaceBefore, TextSpacing::ofPoints(0));
    EXPECT_EQ(p.spaceAfter, TextSpacing::ofPoints(0));
    EXPECT_EQ(p.lineSpacing, TextSpacing::ofPercent(100000));
    EXPECT_EQ(p.marginLeft, 0);
    EXPECT_EQ(p.indent, 0);
    EXPECT_EQ(p.bullet, Bullet(NoBullet{}));
    // Unset is not the same as zero: the left margin above is set to 0, while the right margin,
    // bullet size and direction are left open.
    EXPECT_FALSE(p.marginRight);
    EXPECT_FALSE(p.bulletSize);
    EXPECT_FALSE(p.rtl);

    const RunProps& r = *d.levels->defaultLevel->run;
    EXPECT_EQ(r.latinFont, FontRef(ThemeFont{ThemeFontSlot::body}));
    EXPECT_EQ(r.size, 1800);
    EXPECT_EQ(r.bold, false);
    EXPECT_EQ(r.italic, false);
    ASSERT_TRUE(r.color);
    EXPECT_EQ(*r.color, ThemeColor(ThemeColorRole::text1));
    EXPECT_EQ(r.kerning, 0);
    EXPECT_FALSE(r.underline);
    EXPECT_FALSE(r.baseline);
}

// ---- format defaults ----

TEST(FormatDefaults, TheTwoFlavoursHoldTheirTabledValues)
{
    // Holds just the values in which the flavours differ. What they share is written as literals
    // in the loop below.
    struct Row {
        const char* name;
        Ref<FormatDefaults> value;
        Ref<Fill> fill;
        Ref<Fill> lineFill;
        int64_t lineWidth;
        int64_t insetX;
        int64_t insetY;
        bool wrap;
        FontRef font;
        int size;
        Ref<ColorValue> color;
    };
    const std::vector<Row> rows{
        {"odf", FormatDefaults::odf(), ColorFill::make(FixedColor::make(0x729FCF)),
         ColorFill::make(FixedColor::make(0x3465A4)), 0, 0, 0, false, NamedFont{"Liberation Serif"}, 2400,
         FixedColor::make(0x000000)},
        {"ooxml", FormatDefaults::ooxml(), NoFill::instance(), NoFill::instance(), 9525, 91440, 45720, true,
         ThemeFont{ThemeFontSlot::body}, 1800, ThemeColor::make(ThemeColorRole::text1)},
    };
    for (const Row& row : rows) {
        // Adds the flavour's name to failure messages, since both rows run through the same
        // assertions.
        SCOPED_TRACE(row.name);
        const FormatDefaults& f = *row.value;
        const AppearanceProps& a = *f.appearance;
        // Comparing two Refs tests whether they are the same object. The expected fills are made
        // in this test, so they are compared by value, as the shadow and the colour are below
        // through dereferencing.
        EXPECT_TRUE(fillEquals(a.fill, row.fill));
        EXPECT_TRUE(fillEquals(a.stroke->fill, row.lineFill));
        EXPECT_EQ(a.stroke->width, row.lineWidth);
        EXPECT_EQ(a.stroke->dash, Dash(DashPreset::solid));
        EXPECT_EQ(a.stroke->cap, LineCap::flat);
        EXPECT_EQ(a.stroke->join, LineJoin::round);
        // Even an absent arrow head is spelled out here, with its type and both sizes, whereas the
        // new-document line leaves its ends unset.
        EXPECT_EQ(a.stroke->headEnd, (ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::medium}));
        EXPECT_EQ(a.stroke->tailEnd, (ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::medium}));
        EXPECT_FALSE(a.stroke->alignment);
        ASSERT_TRUE(a.shadow);
        EXPECT_FALSE(a.shadow->visible);
        EXPECT_EQ(*a.shadow, *OuterShadow::none());
        EXPECT_EQ(a.opacity, 1.0);
        EXPECT_EQ(a.cornerRadius, 0);

        const BodyProps& b = *f.body;
        EXPECT_EQ(b.anchor, TextAnchor::top);
        EXPECT_EQ(b.insetLeft, row.insetX);
        EXPECT_EQ(b.insetRight, row.insetX);
        EXPECT_EQ(b.insetTop, row.insetY);
        EXPECT_EQ(b.insetBottom, row.insetY);
        EXPECT_EQ(b.wrap, row.wrap);
        EXPECT_EQ(b.autofit, Autofit{AutofitMode::none});
        // Columns and vertical direction stay unset even in the format defaults, so code reading
        // these sets cannot count on a value for them.
        EXPECT_FALSE(b.columns);
        EXPECT_FALSE(b.vertical);

        const ParagraphProps& p = *f.paragraph;
        EXPECT_EQ(p.alignment, ParagraphAlign::left);
        EXPECT_EQ(p.spaceBefore, TextSpacing::ofPoints(0));
        EXPECT_EQ(p.spaceAfter, TextSpacing::ofPoints(0));
        EXPECT_EQ(p.lineSpacing, TextSpacing::ofPercent(100000));
        EXPECT_EQ(p.marginLeft, 0);
        // Set to 0 here, although the new-document defaults leave the right margin unset.
        EXPECT_EQ(p.marginRight, 0);
        EXPECT_EQ(p.indent, 0);
        EXPECT_EQ(p.bullet, Bullet(NoBullet{}));
        EXPECT_EQ(p.bulletSize, 100000);
        EXPECT_EQ(p.rtl, false);
        EXPECT_FALSE(p.bulletColor);
        EXPECT_FALSE(p.bulletFont);

        const RunProps& r = *f.run;
        EXPECT_EQ(r.latinFont, row.font);
        EXPECT_EQ(r.size, row.size);
        EXPECT_EQ(r.bold, false);
        EXPECT_EQ(r.italic, false);
        EXPECT_EQ(r.underline, UnderlineStyle::none);
        EXPECT_EQ(r.strike, StrikeStyle::none);
        ASSERT_TRUE(r.color);
        EXPECT_EQ(*r.color, *row.color);
        EXPECT_EQ(r.baseline, 0);
        // Kerning is -1 in both flavours, unlike the 0 that the new-document defaults set.
        EXPECT_EQ(r.kerning, -1);
        EXPECT_FALSE(r.eastAsianFont);
        EXPECT_FALSE(r.lang);
        EXPECT_FALSE(r.letterSpacing);
        EXPECT_TRUE(r.extras.isEmpty());
    }
}

TEST(FormatDefaults, FlavoursAreSharedConstantsThatDifferAndShareTheirParagraph)
{
    // Both sides are Refs, so this checks that one shared object is returned each time. The next
    // line checks the same for the paragraph, which the two flavours have in common.
    EXPECT_EQ(FormatDefaults::odf(), FormatDefaults::odf());
    EXPECT_EQ(FormatDefaults::odf()->paragraph, FormatDefaults::ooxml()->paragraph);
    EXPECT_FALSE(*FormatDefaults::odf() == *FormatDefaults::ooxml());
    EXPECT_TRUE(FormatDefaults::odf()->isOdf());
    EXPECT_FALSE(FormatDefaults::ooxml()->isOdf());

    // An equal copy made apart from the constant is still the ODF flavour.
    const FormatDefaults copy = *FormatDefaults::odf();
    EXPECT_TRUE(copy.isOdf());
    EXPECT_EQ(copy.hash(), FormatDefaults::odf()->hash());

    EXPECT_EQ(FormatDefaults::odf()->toString(), "FormatDefaults.odf");
    EXPECT_EQ(FormatDefaults::ooxml()->toString(), "FormatDefaults.ooxml");
    // The short name is kept for the constants themselves. This copy counts as ODF by value, yet
    // it prints its fields in full.
    EXPECT_TRUE(copy.toString().startsWith("FormatDefaults(AppearanceProps("));
}

TEST(FormatDefaults, ParagraphTakesPartInEqualityButHashesAsTheSharedConstant)
{
    // Works on a copy, so the shared constant keeps its values for the other tests.
    FormatDefaults changed = *FormatDefaults::odf();
    changed.paragraph = makeRef<ParagraphProps>(ParagraphProps{.alignment = ParagraphAlign::right});
    EXPECT_FALSE(changed == *FormatDefaults::odf());
    EXPECT_FALSE(changed.isOdf());
    // The paragraph is left out of the hash, so two unequal sets collide here. That is allowed,
    // since equal sets still hash alike, but the hash alone cannot tell them apart.
    EXPECT_EQ(changed.hash(), FormatDefaults::odf()->hash());

    FormatDefaults otherRun = *FormatDefaults::odf();
    otherRun.run = FormatDefaults::ooxml()->run;
    EXPECT_FALSE(otherRun == *FormatDefaults::odf());
    // The run does take part in the hash, unlike the paragraph.
    EXPECT_NE(otherRun.hash(), FormatDefaults::odf()->hash());
}

// ---- small values ----

TEST(DocumentMetadata, CopyWithReplacesTheTitleAndGivenFieldsAndKeepsTheStamps)
{
    // The values stand in the order title, author, subject, keywords, created, modified.
    const DocumentMetadata m{"Old", "Ana", "Tema", "a, b", QString("2024-01-02T03:04:05Z"), QString("2024-02-03")};
    const DocumentMetadata renamed = m.copyWith("New");
    // Renaming does not refresh the modified stamp: both stamps are carried over unchanged.
    EXPECT_EQ(renamed, (DocumentMetadata{"New", "Ana", "Tema", "a, b", m.created, m.modified}));

    // An empty string counts as a given value and clears the keywords, whereas a field left out
    // keeps its old content, as the call above shows.
    const DocumentMetadata full = m.copyWith("New", {.author = "Rui", .keywords = "", .subject = "Outro"});
    EXPECT_EQ(full, (DocumentMetadata{"New", "Rui", "Outro", "", m.created, m.modified}));

    // A missing stamp counts as a difference, even when all the other fields match.
    EXPECT_NE(m, (DocumentMetadata{"Old", "Ana", "Tema", "a, b", m.created, std::nullopt}));
    EXPECT_EQ(m.hash(), DocumentMetadata(m).hash());
    EXPECT_EQ(DocumentMetadata{}, (DocumentMetadata{"", "", "", "", std::nullopt, std::nullopt}));
}

TEST(FontDeclaration, ComparesNameAndFamily)
{
    // The quotes belong to the family text, so the quoted and the unquoted family are two
    // different declarations.
    const FontDeclaration a{"Liberation Sans", "'Liberation Sans'"};
    EXPECT_EQ(a, (FontDeclaration{"Liberation Sans", "'Liberation Sans'"}));
    EXPECT_EQ(a.hash(), (FontDeclaration{"Liberation Sans", "'Liberation Sans'"}).hash());
    EXPECT_NE(a, (FontDeclaration{"Liberation Sans", "Liberation Sans"}));
    EXPECT_NE(a, (FontDeclaration{"Liberation Serif", "'Liberation Sans'"}));
    EXPECT_EQ(a.toString(), "FontDeclaration(Liberation Sans, 'Liberation Sans')");
}

TEST(SlideSize, PresetsMatchOnlyExactSizes)
{
    // Each near miss is a single EMU off or has its sides swapped, which shows that matching
    // allows no tolerance and no rotation.
    struct Row {
        SlideSize size;
        SlideSizePreset preset;
    };
    const std::vector<Row> rows{
        {{12192000, 6858000}, SlideSizePreset::widescreen},
        {{9144000, 6858000}, SlideSizePreset::standard},
        {{12192001, 6858000}, SlideSizePreset::custom},
        {{9144000, 6858001}, SlideSizePreset::custom},
        {{6858000, 12192000}, SlideSizePreset::custom}, // portrait is not the preset
        {{0, 0}, SlideSizePreset::custom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size.toString().toStdString());
        EXPECT_EQ(row.size.preset(), row.preset);
    }
    EXPECT_EQ(SlideSize::ofPreset(SlideSizePreset::widescreen), (SlideSize{12192000, 6858000}));
    EXPECT_EQ(SlideSize::ofPreset(SlideSizePreset::standard), (SlideSize{9144000, 6858000}));
    // The custom preset stands for no particular size, so there is none to return.
    EXPECT_FALSE(SlideSize::ofPreset(SlideSizePreset::custom));

    EXPECT_EQ(slideSizePresetLabel(SlideSizePreset::widescreen), "16:9");
    EXPECT_EQ(slideSizePresetLabel(SlideSizePreset::standard), "4:3");
    EXPECT_EQ(toString(SlideSizePreset::widescreen), "SlideSizePreset.widescreen");
    EXPECT_EQ(toString(SlideSizePreset::custom), "SlideSizePreset.custom");
    EXPECT_EQ(slideSizePresetFromName(u"standard"), SlideSizePreset::standard);
    // Names are matched with their case, so a capital letter gives no preset.
    EXPECT_FALSE(slideSizePresetFromName(u"Standard"));
}

TEST(SlideSize, PointBoxDividesEmuByPointsAndTextFormShowsBothSides)
{
    // 12192000 / 12700 is 960 and 6858000 / 12700 is 540. The next case has a width of 44450,
    // which gives 3.5, where integer division would give 3 and turn the height of 1 into 0.
    EXPECT_EQ(kWide.pointBox(), (Box{0, 0, 960.0, 540.0}));
    // Not whole points: the division happens in doubles.
    EXPECT_EQ((SlideSize{12700 * 3 + 6350, 1}).pointBox(), (Box{0, 0, 3.5, 1.0 / 12700}));
    EXPECT_EQ(kWide.toString(), "SlideSize(12192000 × 6858000 EMU)");
    EXPECT_EQ(kWide.hash(), (SlideSize{12192000, 6858000}).hash());
    EXPECT_NE(kWide, (SlideSize{6858000, 12192000}));
}

// ---- copies ----

TEST(DocumentRoot, CopyWithNeverChangesFormatDefaultsFontsOrFirstSlideNumber)
{
    // The sample has the OOXML flavour, one font and first slide number 0. A new document has none
    // of these, so a copy that lost them would show it.
    const auto root = sampleRoot();
    const DocumentMetadata meta{.title = "Novo"};
    const std::vector<SlideGuide> guides{{false, 7}};
    // Sets each of the six replaceable fields at once, so the three fields checked first have to
    // come through even the largest change.
    const auto copy = root->copyWith({.defaults = DocumentDefaults::forNewDocument(),
                                      .guides = guides,
                                      .masterIds = QStringList{"m2", "m1"},
                                      .metadata = meta,
                                      .slideIds = QStringList{"s2"},
                                      .slideSize = SlideSize{9144000, 6858000}});
    EXPECT_EQ(copy->id(), "doc");
    EXPECT_EQ(copy->formatDefaults(), FormatDefaults::ooxml());
    EXPECT_EQ(copy->fontDeclarations(), root->fontDeclarations());
    EXPECT_EQ(copy->firstSlideNumber(), 0);

    EXPECT_EQ(copy->defaults(), DocumentDefaults::forNewDocument());
    EXPECT_EQ(copy->guides(), guides);
    EXPECT_EQ(copy->masterIds(), (QStringList{"m2", "m1"}));
    EXPECT_EQ(copy->metadata(), meta);
    EXPECT_EQ(copy->slideIds(), QStringList{"s2"});
    EXPECT_EQ(copy->slideSize(), (SlideSize{9144000, 6858000}));

    // With nothing given, the copy is equal in content and in each facet but is still a new
    // object, so identity cannot be used to detect that nothing changed.
    const auto same = root->copyWith({});
    EXPECT_NE(same, root); // a copy, not the receiver
    EXPECT_EQ(*same, *root);
    EXPECT_TRUE(differingFacets(*same, *root).empty());
}

TEST(DocumentRoot, NullFormatDefaultsAndNullDefaultSetsBecomeTheSharedValues)
{
    // Passes null for each default set and for the format defaults. The constructor swaps in
    // shared values, so readers of the root can dereference them without a null check.
    const DocumentRoot root(kWide, {}, {}, {}, DocumentDefaults{nullptr, nullptr, nullptr}, nullptr);
    // The fallback flavour is ODF, the same one a new document gets.
    EXPECT_EQ(root.formatDefaults(), FormatDefaults::odf());
    EXPECT_EQ(root.defaults().appearance, AppearanceProps::empty());
    EXPECT_EQ(root.defaults().body, BodyProps::empty());
    EXPECT_EQ(root.defaults().levels, TextLevels::empty());
    // With no slides, no masters and empty default sets, the walk reports nothing.
    EXPECT_TRUE(refsOf(root).empty());
}

// ---- facets and equality ----

TEST(DocumentRoot, EachFieldChangesOnlyItsFacet)
{
    const auto base = sampleRoot();
    const DocumentDefaults& fresh = DocumentDefaults::forNewDocument();
    struct Row {
        const char* what;
        // A root that differs from the base in the one respect named by the row, next to the exact
        // facets that should notice it.
        Ref<DocumentRoot> changed;
        std::vector<Facet> facets;
    };
    const std::vector<Row> rows{
        {"slide size", sampleRootWith([](RootFields& f) { f.size.height = 1; }), {Facet::geometry}},
        {"metadata", sampleRootWith([](RootFields& f) { f.meta.author = "X"; }), {Facet::naming}},
        {"slide order", sampleRootWith([](RootFields& f) { f.slides = {"s2", "s1"}; }), {Facet::children}},
        {"master order", sampleRootWith([](RootFields& f) { f.masters << "m2"; }), {Facet::children}},
        {"default appearance",
         sampleRootWith([&](RootFields& f) { f.defaults.appearance = fresh.appearance; }),
         {Facet::appearance}},
        {"default body", sampleRootWith([&](RootFields& f) { f.defaults.body = fresh.body; }), {Facet::text}},
        {"default levels", sampleRootWith([&](RootFields& f) { f.defaults.levels = fresh.levels; }), {Facet::text}},
        {"format flavour",
         sampleRootWith([](RootFields& f) { f.format = FormatDefaults::odf(); }),
         {Facet::appearance, Facet::text}},
        {"format run only",
         sampleRootWith([](RootFields& f) {
             // Copies the constant's value before swapping the run, so the shared object stays
             // untouched. Only the run differs from the base, so the text facet alone reacts,
             // while switching the whole flavour also touches appearance.
             FormatDefaults mixed = *FormatDefaults::ooxml();
             mixed.run = FormatDefaults::odf()->run;
             f.format = makeRef<FormatDefaults>(mixed);
         }),
         {Facet::text}},
        {"fonts", sampleRootWith([](RootFields& f) { f.fonts.clear(); }), {Facet::content}},
        {"first slide number", sampleRootWith([](RootFields& f) { f.first = 1; }), {Facet::behavior}},
        {"guides", sampleRootWith([](RootFields& f) { f.guides.push_back({false, 3}); }), {Facet::behavior}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The lists have to match exactly, so a field that spills into a second facet fails as
        // surely as one that no facet sees.
        EXPECT_EQ(differingFacets(*base, *row.changed), row.facets);
        EXPECT_FALSE(*base == *row.changed);
        // Any two roots share a hash because their id is fixed, so telling revisions apart takes
        // equality or the facets.
        EXPECT_EQ(base->hash(), row.changed->hash()); // kind and id only
    }
}

TEST(DocumentRoot, ContentEqualRootsAreEqualAndFormatPartsCompareByValue)
{
    // Built separately, so equality here has to come from the contents and not from being the same
    // object.
    const auto a = sampleRoot();
    const auto b = sampleRoot();
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());

    // A format-default set equal by value but not the constant compares equal.
    const auto copied =
        sampleRootWith([](RootFields& f) { f.format = makeRef<FormatDefaults>(*FormatDefaults::ooxml()); });
    EXPECT_EQ(*a, *copied);

    // The same content as a slide under the id "doc" is another kind.
    const Slide slide("doc", "l1");
    // The ids match and the kinds do not. Both comparisons have to answer false for an entity of
    // another kind, even when asked about a single facet.
    EXPECT_FALSE(*a == slide);
    EXPECT_FALSE(a->facetEquals(Facet::geometry, slide));
}

// ---- references and text ----

TEST(DocumentRoot, ReportsSlidesThenMastersThenDefaultMediaInOrder)
{
    // Only the appearance gets pictures; body and levels keep their initial values and add no
    // references.
    DocumentDefaults defaults;
    defaults.appearance = appearanceWithPictures("fillPic", "linePic");
    // Slide s1 is listed twice on purpose: the walk reports each listing and does not merge
    // repeats. That gives three slides, two masters and two pictures, seven references in all.
    const DocumentRoot root(kWide, {}, {"s1", "s2", "s1"}, {"m1", "m2"}, defaults, FormatDefaults::odf());
    const std::vector<std::pair<QString, RefKind>> expected{
        {"s1", RefKind::slide},        {"s2", RefKind::slide},          {"s1", RefKind::slide},
        {"m1", RefKind::masterOfRoot}, {"m2", RefKind::masterOfRoot},   {"fillPic", RefKind::media},
        {"linePic", RefKind::media},
    };
    EXPECT_EQ(refsOf(root), expected);
}

TEST(DocumentRoot, TextFormCountsSlidesAndMasters)
{
    // The noun is the same for any count, so a single master still prints the plural form.
    EXPECT_EQ(sampleRoot()->toString(), "DocumentRoot(2 slides, 1 mestres)");
    EXPECT_EQ(DocumentRoot::forNewDocument(kWide, "m")->toString(), "DocumentRoot(0 slides, 1 mestres)");
}

TEST(DocumentRoot, ServesTypedLookupsOfARevision)
{
    // put returns the store that holds the new entry, so each result is assigned back before the
    // next call.
    Presentation::Store store;
    store = store.put("doc", sampleRoot());
    // The master and layout ids named by these entities are not in the store. The lookups below
    // work without them, so this small deck is enough.
    store = store.put("s1", makeRef<Slide>("s1", "l1"));
    store = store.put("s2", makeRef<Slide>("s2", "l1"));
    const Presentation p(store);
    EXPECT_EQ(p.require<DocumentRoot>(DocumentRoot::rootId())->slideIds(), (QStringList{"s1", "s2"}));
    EXPECT_EQ(p.require<Slide>("s2")->id(), "s2");
    // The id exists but belongs to the root. find answers a type mismatch with an empty result,
    // while require throws, so a caller picks between them by whether a miss is expected.
    EXPECT_FALSE(p.find<Slide>("doc"));
    EXPECT_THROW((void)p.require<Slide>("doc"), std::logic_error);
    EXPECT_EQ(p.slideIdCount(), 2u);
}

} // namespace document_root_test
