#include "formats/odp/odf_namespaces.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_part.h"

#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/color_map.h"
#include "model/tests/real_deck.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/theme/named_style.h"

#include <gtest/gtest.h>

namespace odp_write_styles_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Ref<TextLevelStyle> runLevel(std::optional<int> size, std::optional<bool> bold = std::nullopt)
{
    RunProps run;
    run.size = size;
    run.bold = bold;
    return makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), makeRef<RunProps>(run)});
}

Ref<TextLevels> levelsOf(std::vector<Ref<TextLevelStyle>> levels)
{
    TextLevels out;
    out.levels = std::move(levels);
    return makeRef<TextLevels>(std::move(out));
}

// A master "Office" with the given text styles, one empty layout, one slide
// holding the given objects; the document's default level is not bold.
Presentation deckWith(MasterTextStyles textStyles, std::vector<EntityRef> objects = {},
                      std::vector<EntityRef> extra = {})
{
    std::vector<EntityRef> all;
    all.push_back(real::theme(QStringLiteral("t1")));
    all.push_back(makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{},
                                  nullptr, QStringList{}, QStringList{QStringLiteral("l1")}, std::move(textStyles)));
    all.push_back(makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QString(), LayoutRole::other, nullptr,
                                  std::nullopt, true, QStringList{}));
    QStringList children;
    for (const auto& object : objects) {
        children << object->id();
        all.push_back(object);
    }
    all.push_back(makeRef<Slide>(QStringLiteral("s1"), QStringLiteral("l1"), QString(), false, nullptr, std::nullopt,
                                 true, children, nullptr, AnimationTimeline::empty(), std::nullopt, SlideFooter{}));
    for (auto& entity : extra)
        all.push_back(std::move(entity));
    DocumentDefaults defaults;
    TextLevels levels;
    levels.defaultLevel = runLevel(1800, false);
    defaults.levels = makeRef<TextLevels>(levels);
    all.push_back(makeRef<DocumentRoot>(SlideSize{9144000, 6858000}, DocumentMetadata{}, QStringList{QStringLiteral("s1")},
                                        QStringList{QStringLiteral("m1")}, defaults, FormatDefaults::odf(),
                                        std::vector<FontDeclaration>{}, 1, std::vector<SlideGuide>{}));
    return Presentation::fromEntities(all);
}

XmlPart partOf(const CodecGenerated& generated, const QString& name)
{
    for (const auto& entry : generated.entries)
        if (entry.name() == name)
            return XmlPart::parse(name, entry.asNew()->bytes);
    throw std::runtime_error("no such part");
}

CodecGenerated generate(const Presentation& presentation)
{
    return OdpGenerator::generate(presentation, [](const MediaItem&) { return std::optional<QByteArray>(); });
}

std::vector<const XElement*> stylesNamed(const XmlPart& styles, const QString& name)
{
    std::vector<const XElement*> out;
    for (const XElement* style : styles.root()->element(kOdfOfficeNs, u"styles")->elements(kOdfStyleNs, u"style"))
        if (style->attribute(kOdfStyleNs, u"name") == name)
            out.push_back(style);
    return out;
}

std::optional<QString> textProperty(const XElement* style, QStringView name)
{
    const XElement* props = style ? style->element(kOdfStyleNs, u"text-properties") : nullptr;
    return props ? props->attribute(kOdfFoNs, name) : std::nullopt;
}

Ref<ShapeObject> objectPlaceholder(const QString& id, std::optional<QString> styleId = std::nullopt)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"));
    // An object placeholder has no presentation class, so nothing carries its
    // inherited levels but its own paragraphs.
    base.placeholder = PlaceholderLink{PlaceholderRole::object, 1};
    base.styleId = std::move(styleId);
    return makeRef<ShapeObject>(id, base, PresetGeometry::make(QStringLiteral("rect")),
                                TextBody::plain(QStringLiteral("Point")));
}

} // namespace

TEST(OdpPresentationStyles, OutlineLevelsDoNotLeakIntoEachOther)
{
    // The master's body levels: level 1 bold, level 2 only a size.
    const Presentation deck = deckWith({{TextStyleRole::body, levelsOf({runLevel(2800, true), runLevel(2400)})}});
    const XmlPart styles = partOf(generate(deck), QStringLiteral("styles.xml"));
    const auto outline = [&styles](int level) {
        const auto found = stylesNamed(styles, QStringLiteral("Office-outline") + QString::number(level));
        return found.size() == 1 ? found.front() : nullptr;
    };
    ASSERT_TRUE(outline(1) && outline(2) && outline(9));
    EXPECT_EQ(textProperty(outline(1), u"font-weight"), QStringLiteral("bold"));
    // Left open, level 2 would inherit level 1's bold through its parent style.
    EXPECT_EQ(textProperty(outline(2), u"font-weight"), QStringLiteral("normal"));
    EXPECT_EQ(textProperty(outline(9), u"font-weight"), QStringLiteral("normal"));
    EXPECT_EQ(textProperty(outline(2), u"font-size"), QStringLiteral("24pt"));
    // Nothing sets italics at any level: none is written.
    EXPECT_FALSE(textProperty(outline(2), u"font-style"));
}

TEST(OdpPresentationStyles, PageStyleOfTheDocumentIsWrittenInPlace)
{
    RunProps run;
    run.size = 4400;
    const auto named = makeRef<NamedStyle>(QStringLiteral("ns1"), QStringLiteral("Office-title"), std::nullopt,
                                           StyleFamily::presentation, std::nullopt, AppearanceProps::empty(),
                                           BodyProps::empty(), ParagraphProps::empty(), makeRef<RunProps>(run));
    const Presentation deck = deckWith({}, {}, {named});
    const XmlPart styles = partOf(generate(deck), QStringLiteral("styles.xml"));
    const auto found = stylesNamed(styles, QStringLiteral("Office-title"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->attribute(kOdfStyleNs, u"family"), QStringLiteral("presentation"));
    EXPECT_EQ(textProperty(found.front(), u"font-size"), QStringLiteral("44pt"));
}

// Only graphic styles hang under the "standard" style, and only under the one the writer made:
// a parent of another family reads as no parent, and the deck's own "standard" stays the root it was.
TEST(OdpPresentationStyles, OnlyGraphicStylesTakeTheWrittenStandardAsParent)
{
    const auto style = [](const char* id, const char* name, StyleFamily family) {
        return makeRef<NamedStyle>(QString::fromLatin1(id), QString::fromLatin1(name), std::nullopt, family,
                                   std::nullopt, AppearanceProps::empty(), BodyProps::empty(), ParagraphProps::empty(),
                                   RunProps::empty());
    };
    const struct {
        const char* name;
        std::vector<EntityRef> styles;
        std::vector<std::pair<const char*, const char*>> parents; // style, parent ("" for none)
    } cases[] = {
        {"the writer's standard",
         {style("g", "box", StyleFamily::graphic), style("p", "para", StyleFamily::paragraph),
          style("t", "Office-title", StyleFamily::presentation)},
         {{"box", "standard"}, {"para", ""}, {"Office-title", ""}}},
        {"the deck's own standard",
         {style("s", "standard", StyleFamily::graphic), style("g", "box", StyleFamily::graphic)},
         {{"standard", ""}, {"box", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlPart styles = partOf(generate(deckWith({}, {}, c.styles)), QStringLiteral("styles.xml"));
        for (const auto& [name, parent] : c.parents) {
            const auto found = stylesNamed(styles, QString::fromLatin1(name));
            ASSERT_EQ(found.size(), 1u) << name;
            EXPECT_EQ(found.front()->attribute(kOdfStyleNs, u"parent-style-name").value_or(QString()),
                      QString::fromLatin1(parent))
                << "the parent of " << name;
        }
    }
}

TEST(OdpInheritedLevels, SlidePlaceholderCarriesWhatItsRoleAdds)
{
    struct Case {
        const char* name;
        MasterTextStyles styles;
        std::optional<int> level0Size;
    };
    const Case cases[] = {
        {"body above other", {{TextStyleRole::body, levelsOf({runLevel(2800)})},
                              {TextStyleRole::other, levelsOf({runLevel(1800)})}}, 2800},
        {"body equal to other", {{TextStyleRole::body, levelsOf({runLevel(1800)})},
                                 {TextStyleRole::other, levelsOf({runLevel(1800)})}}, std::nullopt},
        // Without an "other" style the document default (18 pt) is what any object gets.
        {"body equal to the default", {{TextStyleRole::body, levelsOf({runLevel(1800)})}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = objectPlaceholder(QStringLiteral("ph"));
        const Presentation deck = deckWith(c.styles, {shape});
        OdpWriteScope scope(deck);
        OdpPartWriter writer(scope);
        const auto levels = writer.inheritedLevels(*scope.resolver->resolveObject(QStringLiteral("ph")), *shape);
        ASSERT_EQ(levels->levels.size(), 9u);
        EXPECT_TRUE(levels->defaultLevel->isEmpty());
        EXPECT_EQ(levels->levels[0]->run->size, c.level0Size);
        for (size_t i = 1; i < 9; ++i)
            EXPECT_TRUE(levels->levels[i]->isEmpty()) << i;

        // Written: the paragraph's own style carries the inherited size.
        const XmlPart content = partOf(generate(deck), QStringLiteral("content.xml"));
        const XElement* paragraph = nullptr;
        for (const XElement* element : content.root()->descendants())
            if (element->isNamed(kOdfTextNs, u"p") && element->text() == u"Point")
                paragraph = element;
        ASSERT_TRUE(paragraph);
        const auto styleName = paragraph->attribute(kOdfTextNs, u"style-name");
        std::optional<QString> size;
        if (styleName)
            for (const XElement* style :
                 content.root()->element(kOdfOfficeNs, u"automatic-styles")->elements(kOdfStyleNs, u"style"))
                if (style->attribute(kOdfStyleNs, u"name") == styleName)
                    size = textProperty(style, u"font-size");
        EXPECT_EQ(size, c.level0Size ? std::optional<QString>(QStringLiteral("28pt")) : std::nullopt);
    }
}

// Each paragraph setting the body role adds beyond what any object gets is
// carried, one at a time, and nothing else comes with it.
TEST(OdpInheritedLevels, EachParagraphSettingTheRoleAddsIsCarried)
{
    struct Case {
        const char* name;
        ParagraphProps props;
    };
    const Case cases[] = {
        {"alignment", {.alignment = ParagraphAlign::center}},
        {"space before", {.spaceBefore = TextSpacing::ofPoints(1200)}},
        {"space after", {.spaceAfter = TextSpacing::ofPoints(600)}},
        {"line spacing", {.lineSpacing = TextSpacing::ofPercent(150000)}},
        {"left margin", {.marginLeft = 342900}},
        {"right margin", {.marginRight = 127000}},
        {"indent", {.indent = -342900}},
        {"bullet size", {.bulletSize = 80000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto level = makeRef<TextLevelStyle>(TextLevelStyle{makeRef<ParagraphProps>(c.props), RunProps::empty()});
        const auto shape = objectPlaceholder(QStringLiteral("ph"));
        const Presentation deck = deckWith({{TextStyleRole::body, levelsOf({level})}}, {shape});
        OdpWriteScope scope(deck);
        OdpPartWriter writer(scope);
        const auto levels = writer.inheritedLevels(*scope.resolver->resolveObject(QStringLiteral("ph")), *shape);
        ASSERT_EQ(levels->levels.size(), 9u);
        EXPECT_EQ(*levels->levels[0]->paragraph, c.props);
    }
}

TEST(OdpInheritedLevels, OwnNamedStyleChainCountsAsWhatItGetsAnyway)
{
    // The placeholder's own style inherits 32 pt from its parent; the master's
    // body style asks for the same, so nothing is left to carry.
    RunProps big;
    big.size = 3200;
    const auto parent = makeRef<NamedStyle>(QStringLiteral("b"), QStringLiteral("B"), std::nullopt, StyleFamily::graphic,
                                            std::nullopt, AppearanceProps::empty(), BodyProps::empty(),
                                            ParagraphProps::empty(), makeRef<RunProps>(big));
    const auto child = makeRef<NamedStyle>(QStringLiteral("a"), QStringLiteral("A"), std::nullopt, StyleFamily::graphic,
                                           QStringLiteral("b"), AppearanceProps::empty(), BodyProps::empty(),
                                           ParagraphProps::empty(), RunProps::empty());
    for (const bool styled : {false, true}) {
        SCOPED_TRACE(styled);
        const auto shape = objectPlaceholder(QStringLiteral("ph"), styled ? std::optional<QString>(QStringLiteral("a"))
                                                                          : std::nullopt);
        const Presentation deck =
            deckWith({{TextStyleRole::body, levelsOf({runLevel(3200)})}}, {shape}, {child, parent});
        OdpWriteScope scope(deck);
        OdpPartWriter writer(scope);
        const auto levels = writer.inheritedLevels(*scope.resolver->resolveObject(QStringLiteral("ph")), *shape);
        EXPECT_EQ(levels->levels[0]->run->size, styled ? std::nullopt : std::optional<int>(3200));
    }
}

} // namespace odp_write_styles_test
