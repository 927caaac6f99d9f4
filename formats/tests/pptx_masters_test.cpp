/*
 * Builds small pptx packages with a fixture, reads them with PptxReader and checks the resulting
 * themes, masters, layouts, slides and root settings. A test typically edits the fixture's parts
 * and relationships first and then constructs a Read, which opens the package and runs the reader
 * at once, so the fixture has to be complete by then. The checks look at the model in the
 * document, at the anchors that tie entity ids to package parts and XML elements, and at the maps
 * the reader keeps after the read. Two of the colour map tests need no package and call the
 * mapping functions on parsed text.
 */
#include "formats/package/part_read_ahead.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/tests/xml_test_support.h"
#include "formats/xml/xml_tree.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/theme_colors.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace pellavo::formats {
namespace {

using testing::PptxFixtureTypes;
using testing::PptxPackageFixture;
using testing::pptxElement;
using testing::pptxLayoutXml;
using testing::pptxMasterXml;
using testing::pptxSlideXml;
using testing::pptxThemeXml;

// A finished read with the reader's own state, for the caches a read leaves.
struct Read {
    // Opens the package before the reader is built on it. The body then runs the read, so a
    // constructed Read holds a finished document and a read that throws leaves no Read behind.
    explicit Read(const PptxPackageFixture& deck)
        : package(std::make_unique<Package>(deck.open())), reader(std::make_unique<PptxReader>(*package))
    {
        // The member function read() is used here, not the static PptxReader::read(package) of
        // MainPartOfAnotherKindIsRejected, because the tests look into the reader's maps
        // afterwards and need the instance to stay alive.
        document = reader->read();
    }
    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    [[nodiscard]] const model::DocumentRoot& root() const
    {
        return *presentation().require<model::DocumentRoot>(model::DocumentRoot::rootId());
    }
    [[nodiscard]] std::vector<model::Ref<model::DeckTheme>> themes() const
    {
        std::vector<model::Ref<model::DeckTheme>> out;
        // Goes through the whole entity list instead of following the masters' theme ids. A second
        // theme made by mistake would be counted here even if no master referred to it, which the
        // size checks in the tests depend on.
        for (const auto& entity : presentation().entities())
            if (auto theme = model::entityCast<model::DeckTheme>(entity))
                out.push_back(theme);
        return out;
    }
    [[nodiscard]] model::Ref<model::Layout> layoutOfPart(const QString& partName) const
    {
        // A part that gave no layout yields null, not a failure. The tests dereference the result
        // directly, so they may ask only for parts they expect to have been read.
        const auto found = reader->layoutsByPart.find(partName);
        return found == reader->layoutsByPart.end() ? nullptr : presentation().layout(found->second);
    }
    [[nodiscard]] model::Ref<model::Master> firstMaster() const { return presentation().masters().at(0); }

    // Declaration order matters: members are initialised from top to bottom and destroyed in
    // reverse. The reader is constructed from *package, so the package must come first and must
    // outlive the reader.
    std::unique_ptr<Package> package;
    std::unique_ptr<PptxReader> reader;
    PptxDocument document;
};

// ---------------------------------------------------------------- masters and themes

TEST(PptxMasters, ReadsMasterLayoutAndThemeOfAPlainDeckWithTheirAnchors)
{
    // The fixture is a temporary that is gone after this statement. That works because Read keeps
    // the opened package, the reader and the document, but not the fixture itself.
    const Read read{PptxPackageFixture(1)};
    const model::Presentation& p = read.presentation();

    ASSERT_EQ(p.masters().size(), 1u);
    const auto master = read.firstMaster();
    const auto theme = p.themeOf(*master);
    EXPECT_EQ(theme->name(), u"Office Theme");
    EXPECT_EQ(master->name(), u"Office Theme"); // no p:cSld name: the theme's
    EXPECT_TRUE(master->colorMap().isStandard());
    ASSERT_EQ(master->layoutIds().size(), 1);
    const auto layout = p.layout(master->layoutIds().at(0));
    EXPECT_EQ(layout->masterId(), master->id());
    EXPECT_EQ(layout->role(), model::LayoutRole::titleContent);
    EXPECT_TRUE(layout->showMasterObjects());
    EXPECT_FALSE(layout->colorMapOverride().has_value());
    EXPECT_EQ(p.slides().at(0)->layoutId(), layout->id());

    // Anchors lead from an entity id back to where it came from: partOf gives the part's name and
    // elements the XML element. Both lookups return a pointer, which the checks dereference on the
    // expectation that an entry exists.
    const PptxAnchors& anchors = *read.document.anchors;
    EXPECT_EQ(*anchors.partOf.find(master->id()), PptxPackageFixture::kMaster);
    EXPECT_EQ(*anchors.partOf.find(layout->id()), PptxPackageFixture::kLayout);
    EXPECT_EQ(*anchors.partOf.find(theme->id()), PptxPackageFixture::kTheme);
    EXPECT_TRUE(isP(*anchors.elements.find(master->id()), u"sldMaster"));
    EXPECT_TRUE(isP(*anchors.elements.find(layout->id()), u"sldLayout"));
    EXPECT_TRUE(isA(*anchors.elements.find(theme->id()), u"theme"));

    // These maps belong to the reader, not to the document. They are keyed by model ids, so a
    // master's theme part, a layout's master and the children of both can be found again without
    // going through the XML.
    EXPECT_EQ(read.reader->themePartOfMaster.at(master->id()), PptxPackageFixture::kTheme);
    EXPECT_EQ(read.reader->masterOfLayout.at(layout->id()), master->id());
    EXPECT_TRUE(read.reader->childrenOf.contains(master->id()));
    EXPECT_TRUE(read.reader->childrenOf.contains(layout->id()));
}

// Themes are kept by part name, so a second master pointing to the same theme part gets the entity
// made for the first. The deck has no slides, which shows that masters are read whether or not a
// slide uses them.
TEST(PptxMasters, ThemeSharedByTwoMastersIsReadOnceWithOneFormat)
{
    PptxPackageFixture deck(0);
    deck.addMaster(pptxMasterXml(), PptxPackageFixture::kTheme);
    const Read read{deck};

    const auto masters = read.presentation().masters();
    ASSERT_EQ(masters.size(), 2u);
    EXPECT_EQ(masters[0]->themeId(), masters[1]->themeId());
    EXPECT_EQ(read.themes().size(), 1u);

    // The comparison below is between pointers: both masters must share one PptxStyleLists object.
    // Two separate lists with equal contents would fail, as they would mean the theme part had
    // been read twice.
    const PptxStyleLists* format = read.reader->themeFormatOfMaster.at(masters[0]->id());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format, read.reader->themeFormatOfMaster.at(masters[1]->id()));
    EXPECT_EQ(format->fills.size(), 3u);
    EXPECT_EQ(format->lines.size(), 3u);
    EXPECT_EQ(format->effects.size(), 3u);
    EXPECT_EQ(format->backgroundFills.size(), 3u);
    // Pictures inside style fills resolve against the theme part.
    EXPECT_EQ(format->part, read.reader->part(PptxPackageFixture::kTheme));
    EXPECT_EQ(read.reader->themesByPart.size(), 1u);
}

// Default themes are not shared, unlike a theme read from a part. There is no part name to find
// them by, so two masters without a theme end up with two theme entities of equal content.
TEST(PptxMasters, MastersWithoutThemeEachGetTheirOwnDefaultTheme)
{
    PptxPackageFixture deck(0);
    // Clearing the relationships takes away the theme and the layout together. The master's XML
    // still lists its layout, but the id no longer leads to a part.
    deck.relationships(PptxPackageFixture::kMaster).clear(); // no theme, no layout
    deck.addMaster(pptxMasterXml(), QString());
    const Read read{deck};

    const auto masters = read.presentation().masters();
    ASSERT_EQ(masters.size(), 2u);
    EXPECT_NE(masters[0]->themeId(), masters[1]->themeId());
    ASSERT_EQ(read.themes().size(), 2u);
    for (const auto& master : masters) {
        const auto theme = read.presentation().themeOf(*master);
        EXPECT_EQ(theme->name(), u"");
        EXPECT_EQ(theme->colors(), model::ThemeColors::office());
        EXPECT_EQ(theme->headingFont(), model::ThemeFontSpec{QStringLiteral("Calibri Light")});
        EXPECT_EQ(theme->bodyFont(), model::ThemeFontSpec{QStringLiteral("Calibri")});
        EXPECT_FALSE(theme->typeScale().has_value());
        EXPECT_EQ(theme->radius(), 0);
        // A default theme comes from no part, so it has no anchor. An entry here would tie the
        // made-up theme to a part that does not hold it.
        EXPECT_FALSE(read.document.anchors->partOf.contains(theme->id()));
        EXPECT_EQ(master->name(), u"");
        // The master still has an entry in both maps, with a null format and an empty part name.
        // Code that looks up a format has to expect null for such a master.
        EXPECT_EQ(read.reader->themeFormatOfMaster.at(master->id()), nullptr);
        EXPECT_EQ(read.reader->themePartOfMaster.at(master->id()), u"");
    }
}

// The name that is kept is that of the part, in themePartOfMaster. The theme's own name is empty,
// because a part whose root is not a theme contributes nothing to the model.
TEST(PptxMasters, ThemePartOfAnotherKindGivesDefaultThemeButKeepsItsName)
{
    PptxPackageFixture deck(0);
    // The relationship still says theme while the content is a slide, so the reader has to judge
    // the part by its root element.
    deck.put(PptxPackageFixture::kTheme, pptxSlideXml());
    const Read read{deck};

    const auto master = read.firstMaster();
    const auto theme = read.presentation().themeOf(*master);
    EXPECT_EQ(theme->name(), u"");
    EXPECT_EQ(theme->colors(), model::ThemeColors::office());
    EXPECT_FALSE(read.document.anchors->partOf.contains(theme->id()));
    EXPECT_EQ(read.reader->themeFormatOfMaster.at(master->id()), nullptr);
    EXPECT_EQ(read.reader->themePartOfMaster.at(master->id()), PptxPackageFixture::kTheme);
    // The rejected part is not entered as a read theme. Otherwise another master pointing to it
    // would be given this master's default theme.
    EXPECT_TRUE(read.reader->themesByPart.empty());
}

// The master's own p:cSld name wins; a missing or empty one falls back to the theme's name, and if
// the theme has none either, the master's name stays empty.
TEST(PptxMasters, MasterNameComesFromCommonSlideDataThenTheme)
{
    struct Case {
        QByteArray masterInner;
        QByteArray themeName; // null: no name attribute
        QString expected;
    };
    // In the second case the line break inside the attribute comes out as one space, so
    // "Two\nlines" is read as "Two lines". The fourth case shows that name="" counts as no name:
    // the master becomes "Retro" and not the empty string.
    const Case cases[] = {
        {"<p:cSld name=\"Mine\"><p:spTree/></p:cSld>", "Office Theme", QStringLiteral("Mine")},
        {"<p:cSld name=\"Two\nlines\"><p:spTree/></p:cSld>", "Office Theme", QStringLiteral("Two lines")},
        {"<p:cSld><p:spTree/></p:cSld>", "Retro", QStringLiteral("Retro")},
        {"<p:cSld name=\"\"><p:spTree/></p:cSld>", "Retro", QStringLiteral("Retro")},
        {"<p:cSld><p:spTree/></p:cSld>", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        PptxPackageFixture deck(0);
        deck.put(PptxPackageFixture::kMaster, pptxMasterXml(c.masterInner));
        deck.put(PptxPackageFixture::kTheme, pptxThemeXml(c.themeName));
        const Read read{deck};
        EXPECT_EQ(read.firstMaster()->name(), c.expected) << c.masterInner.constData();
    }
}

TEST(PptxMasters, NamesAreCutToTwoHundredFiftyFiveCharacters)
{
    PptxPackageFixture deck(0);
    // 300 characters are 45 more than the limit, so a name that was not cut would show up as a
    // size of 300.
    const QByteArray longName(300, 'x');
    deck.put(PptxPackageFixture::kTheme, pptxThemeXml(longName));
    deck.put(PptxPackageFixture::kLayout,
             pptxLayoutXml("<p:cSld name=\"" + longName + "\"><p:spTree/></p:cSld>"));
    const Read read{deck};
    const auto master = read.firstMaster();
    EXPECT_EQ(read.presentation().themeOf(*master)->name().size(), 255);
    // The fixture's master has no name of its own and takes the theme's, so this length shows that
    // an inherited name keeps to the limit too.
    EXPECT_EQ(master->name().size(), 255);
    EXPECT_EQ(read.layoutOfPart(PptxPackageFixture::kLayout)->name().size(), 255);
}

// ---------------------------------------------------------------- layouts

TEST(PptxMasters, LayoutListedByTwoMastersBelongsToTheFirst)
{
    PptxPackageFixture deck(1);
    // The first master lists its layout twice, the second lists it as well.
    deck.listLayout(PptxPackageFixture::kMaster, deck.relationships(PptxPackageFixture::kMaster).back().id);
    const QString second = deck.addMaster();
    // A relationship id counts only within its source part, so the second master needs its own
    // relationship to the shared layout before it can list it. relate returns the new id, which
    // listLayout then adds to the master's list.
    deck.listLayout(second, deck.relate(second, PptxFixtureTypes::slideLayout, PptxPackageFixture::kLayout));
    const QString own = deck.addLayout(second);
    const Read read{deck};

    const auto masters = read.presentation().masters();
    ASSERT_EQ(masters.size(), 2u);
    const auto shared = read.layoutOfPart(PptxPackageFixture::kLayout);
    // Three listings of the shared part give one entry in one master. A layout has a single
    // masterId, so if the second master listed it as well, the two directions would contradict
    // each other.
    EXPECT_EQ(masters[0]->layoutIds(), QStringList{shared->id()});
    EXPECT_EQ(shared->masterId(), masters[0]->id());
    // Losing the shared layout does not disturb the rest of the second master's list: its own
    // layout follows as its only entry.
    EXPECT_EQ(masters[1]->layoutIds(), QStringList{read.layoutOfPart(own)->id()});
    EXPECT_EQ(read.layoutOfPart(own)->masterId(), masters[1]->id());
}

TEST(PptxMasters, LayoutEntriesLeadingNowhereAreSkipped)
{
    PptxPackageFixture deck(0);
    // An id without relationship, a relationship to a missing part and one to
    // a part of another kind.
    deck.listLayout(PptxPackageFixture::kMaster, QStringLiteral("rId99"));
    deck.listLayout(PptxPackageFixture::kMaster,
                    deck.relate(PptxPackageFixture::kMaster, PptxFixtureTypes::slideLayout,
                                QStringLiteral("ppt/slideLayouts/missing.xml")));
    // This relationship has the layout type but leads to the theme part, so the type alone is not
    // enough to accept it; the part's content decides.
    deck.listLayout(PptxPackageFixture::kMaster,
                    deck.relate(PptxPackageFixture::kMaster, PptxFixtureTypes::slideLayout,
                                PptxPackageFixture::kTheme));
    const Read read{deck};
    const auto master = read.firstMaster();
    // Of four listed entries one survives, the fixture's own. A bad entry is passed over and does
    // not end the read or leave an empty id in the list.
    ASSERT_EQ(master->layoutIds().size(), 1);
    EXPECT_EQ(master->layoutIds().at(0), read.layoutOfPart(PptxPackageFixture::kLayout)->id());
}

// Attribute values are matched exactly, including case: "title" gives the title role, while
// "Title" falls to other. So do known types without a role of their own, such as "tx", and a
// missing attribute.
TEST(PptxMasters, LayoutTypesMapToRolesAndOthersToOther)
{
    struct Case {
        QByteArray attributes;
        model::LayoutRole role;
    };
    const Case cases[] = {
        {"type=\"title\"", model::LayoutRole::title},
        {"type=\"obj\"", model::LayoutRole::titleContent},
        {"type=\"secHead\"", model::LayoutRole::section},
        {"type=\"twoObj\"", model::LayoutRole::twoContent},
        {"type=\"twoTxTwoObj\"", model::LayoutRole::comparison},
        {"type=\"titleOnly\"", model::LayoutRole::titleOnly},
        {"type=\"blank\"", model::LayoutRole::blank},
        {"type=\"picTx\"", model::LayoutRole::pictureCaption},
        {"type=\"tx\"", model::LayoutRole::other},
        {"type=\"vertTx\"", model::LayoutRole::other},
        {"type=\"Title\"", model::LayoutRole::other},
        {"", model::LayoutRole::other},
    };
    // The twelve cases go into one deck as twelve layouts of the same master, so a single read
    // covers them. With the fixture's own layout the master has thirteen.
    PptxPackageFixture deck(0);
    std::vector<QString> parts;
    for (const Case& c : cases)
        parts.push_back(deck.addLayout(PptxPackageFixture::kMaster, pptxLayoutXml(testing::kEmptyShapeTree,
                                                                                  c.attributes)));
    const Read read{deck};
    // parts was filled in the order of cases, so the same index gives the layout's part and its
    // expected role.
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(read.layoutOfPart(parts[i])->role(), cases[i].role) << cases[i].attributes.constData();
    // Layouts keep the master's order: the fixture's own first, then these.
    EXPECT_EQ(read.firstMaster()->layoutIds().size(), qsizetype(parts.size()) + 1);
    EXPECT_EQ(read.firstMaster()->layoutIds().at(1), read.layoutOfPart(parts[0])->id());
}

// The table goes from role to type name, the opposite way from reading. The whole map is compared,
// so a role added to or dropped from layoutTypes() has to be changed here as well.
TEST(PptxMasters, LayoutTypesTableIsTheInverseOfReading)
{
    const auto& types = PptxReader::layoutTypes();
    const std::map<model::LayoutRole, QString> expected{
        {model::LayoutRole::title, QStringLiteral("title")},
        {model::LayoutRole::titleContent, QStringLiteral("obj")},
        {model::LayoutRole::section, QStringLiteral("secHead")},
        {model::LayoutRole::twoContent, QStringLiteral("twoObj")},
        {model::LayoutRole::comparison, QStringLiteral("twoTxTwoObj")},
        {model::LayoutRole::titleOnly, QStringLiteral("titleOnly")},
        {model::LayoutRole::blank, QStringLiteral("blank")},
        {model::LayoutRole::pictureCaption, QStringLiteral("picTx")},
    };
    EXPECT_EQ(types, expected);
    // Roles without a type name must be absent, not mapped to an empty string, so a caller can
    // tell from the lookup that there is nothing to write. Reading turns many types into other, so
    // that role has no single name to go back to.
    EXPECT_EQ(types.count(model::LayoutRole::statement), 0u);
    EXPECT_EQ(types.count(model::LayoutRole::other), 0u);
    // Equal addresses mean that every call returns the same table, so a reference to it can be
    // kept and the map is not built anew.
    EXPECT_EQ(&types, &PptxReader::layoutTypes());
}

TEST(PptxMasters, LayoutReadsNameMasterObjectsFlagAndColorMapOverride)
{
    PptxPackageFixture deck(0);
    // showMasterSp="0" hides the master's objects, and a:masterClrMapping says to use the master's
    // colours, which is the same as having no override.
    const QString masterMapping = deck.addLayout(
        PptxPackageFixture::kMaster,
        pptxLayoutXml("<p:cSld name=\"Plain\"><p:spTree/></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>",
                      "showMasterSp=\"0\""));
    // Two edge cases in one layout: a flag that is not a boolean, and an override that spells out
    // the standard mapping.
    const QString defaults = deck.addLayout(
        PptxPackageFixture::kMaster,
        pptxLayoutXml(testing::kEmptyShapeTree + "<p:clrMapOvr><a:overrideClrMapping bg1=\"lt1\" tx1=\"dk1\"/>"
                                                 "</p:clrMapOvr>",
                      "showMasterSp=\"maybe\""));
    const QString dark = deck.addLayout(
        PptxPackageFixture::kMaster,
        pptxLayoutXml(testing::kEmptyShapeTree
                      + "<p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\" tx1=\"lt1\"/></p:clrMapOvr>"));
    const Read read{deck};

    const auto plain = read.layoutOfPart(masterMapping);
    EXPECT_EQ(plain->name(), u"Plain");
    EXPECT_FALSE(plain->showMasterObjects());
    EXPECT_FALSE(plain->colorMapOverride().has_value());

    const auto standard = read.layoutOfPart(defaults);
    EXPECT_TRUE(standard->showMasterObjects()); // unreadable: shown
    // An override equal to the standard map still has to be present. If it were dropped as
    // redundant, a layout under a master with swapped colours would take the master's map instead
    // of the standard one.
    ASSERT_TRUE(standard->colorMapOverride().has_value());
    EXPECT_TRUE(standard->colorMapOverride()->isStandard());

    const auto inverted = read.layoutOfPart(dark);
    ASSERT_TRUE(inverted->colorMapOverride().has_value());
    EXPECT_EQ(inverted->colorMapOverride()->slotOf(model::ThemeColorRole::background1), model::ThemeSlot::dark1);
    EXPECT_EQ(inverted->colorMapOverride()->slotOf(model::ThemeColorRole::text1), model::ThemeSlot::light1);
}

// ---------------------------------------------------------------- theme content

TEST(PptxMasters, ColorSchemeTakesFixedColoursAndKeepsBuiltInSlotsOtherwise)
{
    PptxPackageFixture deck(0);
    // The slots cover the ways a colour can be given. A system colour takes its lastClr, here
    // FF0000, and a preset its fixed value; a reference to another scheme colour and an unreadable
    // hex value are not fixed colours and leave the slot at its default.
    deck.put(PptxPackageFixture::kTheme,
             pptxThemeXml("T",
                          "<a:clrScheme name=\"x\">"
                          "<a:dk2><a:srgbClr val=\"112233\"/></a:dk2>"
                          "<a:accent1><a:sysClr val=\"windowText\" lastClr=\"FF0000\"/></a:accent1>"
                          "<a:accent2><a:schemeClr val=\"accent1\"/></a:accent2>"
                          "<a:accent3><a:srgbClr val=\"nonsense\"/></a:accent3>"
                          "<a:hlink><a:srgbClr val=\"00FF00\"><a:alpha val=\"50000\"/></a:srgbClr></a:hlink>"
                          "<a:folHlink><a:prstClr val=\"blue\"/></a:folHlink>"
                          "</a:clrScheme>"));
    const Read read{deck};
    const auto theme = read.presentation().themeOf(*read.firstMaster());
    ASSERT_TRUE(theme->colors().has_value());
    const model::ThemeColors& colors = *theme->colors();
    const model::ThemeColors& office = model::ThemeColors::office();
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::dark2), 0x112233);
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::accent1), 0xFF0000);
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::accent2), office.rgbOf(model::ThemeSlot::accent2));
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::accent3), office.rgbOf(model::ThemeSlot::accent3));
    // The alpha child is ignored: a theme slot holds a plain RGB value, so half-transparent 00FF00
    // is read as 00FF00.
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::hyperlink), 0x00FF00);
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::followedHyperlink), 0x0000FF);
    // Slots the scheme leaves out keep their built-in values.
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::dark1), office.rgbOf(model::ThemeSlot::dark1));
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::accent6), office.rgbOf(model::ThemeSlot::accent6));
}

// An empty typeface counts as missing. For latin the built-in face steps in, Calibri Light for
// headings and Calibri for body text, while the other two scripts simply stay unset.
TEST(PptxMasters, FontSchemeFillsMissingLatinFacesAndKeepsOthersOptional)
{
    PptxPackageFixture deck(0);
    deck.put(PptxPackageFixture::kTheme,
             pptxThemeXml("T", testing::kDefaultColorScheme,
                          "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"\"/><a:ea typeface=\"\"/>"
                          "<a:cs typeface=\"Arial\"/></a:majorFont>"
                          "<a:minorFont><a:ea typeface=\"MS Mincho\"/></a:minorFont></a:fontScheme>"));
    const Read read{deck};
    const auto theme = read.presentation().themeOf(*read.firstMaster());
    // The heading's empty latin and ea become Calibri Light and nullopt, and only cs keeps its
    // value. In the body font latin is absent altogether, and the result is the same as for an
    // empty one.
    EXPECT_EQ(theme->headingFont(),
              (model::ThemeFontSpec{QStringLiteral("Calibri Light"), std::nullopt, QStringLiteral("Arial")}));
    EXPECT_EQ(theme->bodyFont(), (model::ThemeFontSpec{QStringLiteral("Calibri"), QStringLiteral("MS Mincho")}));
}

// A theme part without schemes is still a theme: it keeps its name and its anchor. This sets it
// apart from a master without a theme, although both end up with the same colours and fonts.
TEST(PptxMasters, ThemeWithoutSchemesReadsAsDefaultsWithEmptyFormat)
{
    PptxPackageFixture deck(0);
    deck.put(PptxPackageFixture::kTheme, pptxThemeXml("Bare", {}, {}, {}));
    const Read read{deck};
    const auto master = read.firstMaster();
    const auto theme = read.presentation().themeOf(*master);
    EXPECT_EQ(theme->name(), u"Bare");
    EXPECT_EQ(theme->colors(), model::ThemeColors::office());
    EXPECT_EQ(theme->headingFont()->latin, u"Calibri Light");
    EXPECT_EQ(theme->bodyFont()->latin, u"Calibri");
    // The format is present but empty, where a missing theme gives null. Code that picks a style
    // fill by index therefore has to check the list's size as well as the pointer.
    const PptxStyleLists* format = read.reader->themeFormatOfMaster.at(master->id());
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(format->fills.empty());
    EXPECT_TRUE(format->backgroundFills.empty());
    EXPECT_EQ(*read.document.anchors->partOf.find(theme->id()), PptxPackageFixture::kTheme);
}

// ---------------------------------------------------------------- text styles and notes

TEST(PptxMasters, TextStylesKeepOnlyNonEmptyLevelsAndTakeTheNotesMastersLevels)
{
    PptxPackageFixture deck(0);
    // The title style has a level element without any property, so it says nothing and must not
    // appear. The body style has real indents on two levels and must be kept.
    deck.put(PptxPackageFixture::kMaster,
             pptxMasterXml(testing::kEmptyShapeTree,
                           "<p:txStyles><p:titleStyle><a:lvl1pPr/></p:titleStyle>"
                           "<p:bodyStyle><a:lvl1pPr marL=\"342900\"/><a:lvl2pPr marL=\"742950\"/></p:bodyStyle>"
                           "</p:txStyles>"));
    const QString notesMaster = QStringLiteral("ppt/notesMasters/notesMaster1.xml");
    deck.put(notesMaster, pptxElement("p:notesMaster", testing::kEmptyShapeTree
                                                           + "<p:notesStyle><a:lvl1pPr marL=\"12700\"/></p:notesStyle>"));
    // The notes master is found through a relationship of the presentation part, not of the slide
    // master whose text styles will take its levels.
    deck.relate(PptxPackageFixture::kPresentation, PptxFixtureTypes::notesMaster, notesMaster);
    const Read read{deck};

    const model::MasterTextStyles& styles = read.firstMaster()->textStyles();
    // The map holds no entry for an empty style, so a reader of it checks for the role and need
    // not ask whether the levels found are empty.
    EXPECT_EQ(styles.count(model::TextStyleRole::title), 0u);
    EXPECT_EQ(styles.count(model::TextStyleRole::other), 0u);
    ASSERT_EQ(styles.count(model::TextStyleRole::body), 1u);
    EXPECT_FALSE(styles.at(model::TextStyleRole::body)->isEmpty());
    // The notes levels come from another part but are stored among the first master's styles,
    // since the model has one place for text styles.
    ASSERT_EQ(styles.count(model::TextStyleRole::notes), 1u);
    EXPECT_FALSE(styles.at(model::TextStyleRole::notes)->isEmpty());
    EXPECT_EQ(read.document.anchors->notesMasterPart, notesMaster);
}

// The notes meant here are compatibility notes, not speaker notes. A master's notes reach the
// inventory through the slides that use it, and two slides using the same master must not double
// them.
TEST(PptxMasters, NotesOfAMasterCountOnlyWhenASlideUsesIt)
{
    // The tab stop is the detail that raises the note: it is reported as textDetail at the level
    // preserved.
    const QByteArray tabbed = "<p:txStyles><p:bodyStyle><a:lvl1pPr><a:tabLst><a:tab pos=\"914400\"/></a:tabLst>"
                              "</a:lvl1pPr></p:bodyStyle></p:txStyles>";
    for (int slides : {0, 2}) {
        PptxPackageFixture deck(slides);
        deck.put(PptxPackageFixture::kMaster, pptxMasterXml(testing::kEmptyShapeTree, tabbed));
        const Read read{deck};
        const auto& items = read.document.anchors->inventory.items();
        // The last two members are empty: the note belongs to the file as a whole and names
        // neither a slide nor an owner.
        const CompatItem expected{CompatLevel::preserved, CompatFeatures::textDetail, std::nullopt, std::nullopt};
        if (slides == 0) {
            EXPECT_TRUE(items.empty());
        } else {
            ASSERT_EQ(items.size(), 1u); // two slides, one note
            EXPECT_EQ(items[0], expected);
        }
        // The note is kept under the master while it is read.
        EXPECT_EQ(read.reader->compat().ownerItems(read.firstMaster()->id()).size(), 1u);
    }
}

// A picture background recoloured (duotone, colour change, ...) is drawn in full
// colour, and a copy in another format is written without the recolouring: the
// inventory names it for the master, the layout or the slide whose background it is.
TEST(PptxMasters, RecolouredPictureBackgroundsAreNamedForTheirOwner)
{
    const QByteArray recoloured =
        "<p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rIdBg\"><a:duotone><a:srgbClr val=\"000000\"/>"
        "<a:srgbClr val=\"FFFFFF\"/></a:duotone></a:blip><a:stretch><a:fillRect/></a:stretch></a:blipFill>"
        "<a:effectLst/></p:bgPr></p:bg><p:spTree/>";
    // Differs from the recoloured background only in the missing a:duotone, so a picture
    // background as such must not raise the note.
    const QByteArray plain = "<p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rIdBg\"/><a:stretch><a:fillRect/></a:stretch>"
                             "</a:blipFill><a:effectLst/></p:bgPr></p:bg><p:spTree/>";
    PptxPackageFixture deck(2);
    // The bytes are no real picture. The read is expected to get by without decoding them.
    deck.put(QStringLiteral("ppt/media/image1.png"), "PNG BYTES");
    deck.put(PptxPackageFixture::kMaster, pptxMasterXml("<p:cSld>" + recoloured + "</p:cSld>"));
    deck.put(PptxPackageFixture::kLayout, pptxLayoutXml("<p:cSld>" + plain + "</p:cSld>"));
    deck.put(PptxPackageFixture::slide(2), pptxSlideXml("<p:cSld>" + recoloured + "</p:cSld>"));
    // The same id rIdBg is added to each of the three parts, because r:embed is resolved against
    // the part that contains the background.
    for (const QString& part : {PptxPackageFixture::kMaster, PptxPackageFixture::kLayout, PptxPackageFixture::slide(2)})
        deck.relate(part, PptxFixtureTypes::image, QStringLiteral("ppt/media/image1.png"), QStringLiteral("rIdBg"));
    const Read read{deck};
    const auto slides = read.presentation().slides();
    ASSERT_EQ(slides.size(), 2u);
    // Other features may be noted for this deck too, so the items are filtered before they are
    // counted.
    std::vector<CompatItem> recolourings;
    for (const CompatItem& item : read.document.anchors->inventory.items())
        if (item.feature == u"imageEffect")
            recolourings.push_back(item);
    EXPECT_EQ(recolourings.size(), 2u) << "the layout's picture is not recoloured";
    // The master's item has no slide id and names the master as owner; the slide's item has the
    // slide's id in both places. Counting exact matches, together with the total of two, rules out
    // duplicates and items for the layout.
    for (const CompatItem& expected :
         {CompatItem{CompatLevel::visible, QStringLiteral("imageEffect"), std::nullopt, read.firstMaster()->id()},
          CompatItem{CompatLevel::visible, QStringLiteral("imageEffect"), slides[1]->id(), slides[1]->id()}})
        EXPECT_EQ(std::count(recolourings.begin(), recolourings.end(), expected), 1)
            << (expected.slideId ? "the slide's" : "the master's");
}

// ---------------------------------------------------------------- colour maps

TEST(PptxColorMaps, AttributesMapRolesToSlots)
{
    struct Case {
        QString attributes;
        std::map<model::ThemeColorRole, model::ThemeSlot> expected; // empty: the standard map
    };
    using R = model::ThemeColorRole;
    using S = model::ThemeSlot;
    // Case by case: bg1="lt1" repeats the standard mapping and so equals the empty map; "xyz" and
    // "Dk1" are not slot names, the latter for its capital letter, and leave the role as it was.
    // The order of the attributes does not matter, and hlink and folHlink can be swapped.
    const Case cases[] = {
        {QStringLiteral("bg1=\"dk1\""), {{R::background1, S::dark1}}},
        {QStringLiteral("bg1=\"lt1\""), {}},
        {QStringLiteral("bg1=\"xyz\""), {}},
        {QStringLiteral("bg1=\"Dk1\""), {}},
        {QStringLiteral("tx1=\"lt1\" bg1=\"dk1\" tx2=\"lt2\" bg2=\"dk2\""),
         {{R::text1, S::light1}, {R::background1, S::dark1}, {R::text2, S::light2}, {R::background2, S::dark2}}},
        {QStringLiteral("accent1=\"accent6\" hlink=\"folHlink\" folHlink=\"hlink\""),
         {{R::accent1, S::accent6}, {R::hyperlink, S::followedHyperlink}, {R::followedHyperlink, S::hyperlink}}},
        // The slot roles themselves cannot be remapped.
        {QStringLiteral("dk1=\"lt1\" lt2=\"accent1\""), {}},
    };
    for (const Case& c : cases) {
        // The namespace is a made-up one. readColorMap takes the attributes of the element it is
        // handed and leaves it to the caller to pick the right element.
        const XmlPart part = testing::parseText(QStringLiteral("<p:clrMap xmlns:p=\"urn:p\" ") + c.attributes
                                                + QStringLiteral("/>"));
        const model::ColorMap map = readColorMap(part.root());
        EXPECT_EQ(map, model::ColorMap(c.expected)) << c.attributes.toStdString();
        EXPECT_EQ(map.isStandard(), c.expected.empty()) << c.attributes.toStdString();
    }
    // A missing p:clrMap may be passed on as null and gives the standard map, so callers need no
    // check of their own.
    EXPECT_TRUE(readColorMap(nullptr).isStandard());
}

// The result is optional because "no override" and "override with the standard map" mean different
// things. The first falls through to the master, the second replaces the master's map.
TEST(PptxColorMaps, OverrideNeedsAnOverrideMapping)
{
    const auto overrideOf = [](const QString& inner) {
        // The real namespaces are needed here, unlike in the test above, because the function has
        // to recognise the a:overrideClrMapping child. The parsed part ends with the lambda, so
        // the returned map must not depend on the XML.
        const XmlPart part = testing::parseText(
            QStringLiteral("<p:clrMapOvr xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">")
            + inner + QStringLiteral("</p:clrMapOvr>"));
        return readColorMapOverride(part.root());
    };
    EXPECT_FALSE(overrideOf(QStringLiteral("<a:masterClrMapping/>")).has_value());
    EXPECT_FALSE(overrideOf(QString()).has_value());
    const auto standard = overrideOf(QStringLiteral("<a:overrideClrMapping bg1=\"lt1\" tx1=\"dk1\"/>"));
    ASSERT_TRUE(standard.has_value());
    EXPECT_TRUE(standard->isStandard());
    // One attribute is enough for an override; roles that are not named do not make it invalid.
    const auto dark = overrideOf(QStringLiteral("<a:overrideClrMapping bg1=\"dk1\"/>"));
    ASSERT_TRUE(dark.has_value());
    EXPECT_EQ(dark->slotOf(model::ThemeColorRole::background1), model::ThemeSlot::dark1);
    EXPECT_FALSE(readColorMapOverride(nullptr).has_value());
}

TEST(PptxColorMaps, MasterAndSlideTakeTheirMaps)
{
    PptxPackageFixture deck(1);
    QByteArray master = pptxMasterXml();
    // The replacement relies on the fixture's exact text. If that text changed, replace would do
    // nothing and the background check on the master below would fail.
    master.replace("bg1=\"lt1\" tx1=\"dk1\"", "bg1=\"dk1\" tx1=\"lt1\"");
    deck.put(PptxPackageFixture::kMaster, master);
    deck.put(PptxPackageFixture::slide(1),
             pptxSlideXml(testing::kEmptyShapeTree
                          + "<p:clrMapOvr><a:overrideClrMapping bg1=\"lt1\" tx1=\"dk1\"/></p:clrMapOvr>"));
    const Read read{deck};
    const auto m = read.firstMaster();
    EXPECT_EQ(m->colorMap().slotOf(model::ThemeColorRole::background1), model::ThemeSlot::dark1);
    const auto slide = read.presentation().slides().at(0);
    ASSERT_TRUE(slide->colorMapOverride().has_value());
    // The master maps background1 to dark1, and the slide's override sets it back to light1.
    // colorMapFor must give the slide's map precedence, so the effective map is the standard one.
    EXPECT_TRUE(read.presentation().colorMapFor(*slide).isStandard());
}

// ---------------------------------------------------------------- no master

TEST(PptxMasters, DeckWithoutReadableMasterGetsOneDefaultThemeAndEmptyMaster)
{
    PptxPackageFixture deck(0);
    // The presentation lists one master through an id that has no relationship, so no master can
    // be read even though the master part is in the package.
    deck.presentation.masterRelationships = {QStringLiteral("rId77")};
    const QString notesMaster = QStringLiteral("ppt/notesMasters/notesMaster1.xml");
    deck.put(notesMaster, pptxElement("p:notesMaster", "<p:notesStyle><a:lvl1pPr marL=\"12700\"/></p:notesStyle>"));
    deck.relate(PptxPackageFixture::kPresentation, PptxFixtureTypes::notesMaster, notesMaster);
    const Read read{deck};

    const auto masters = read.presentation().masters();
    ASSERT_EQ(masters.size(), 1u);
    const auto& master = *masters[0];
    EXPECT_EQ(master.name(), u"");
    EXPECT_TRUE(master.layoutIds().isEmpty());
    EXPECT_TRUE(master.children().isEmpty());
    EXPECT_TRUE(master.textStyles().empty());
    EXPECT_EQ(master.background(), nullptr);
    // The master was made by the reader, so there is no XML element to lead back to. Code that
    // follows anchors has to cope with a master that has none.
    EXPECT_FALSE(read.document.anchors->elements.contains(master.id()));
    ASSERT_EQ(read.themes().size(), 1u);
    EXPECT_EQ(read.themes()[0]->id(), master.themeId());
    EXPECT_EQ(read.themes()[0]->colors(), model::ThemeColors::office());
}

// ---------------------------------------------------------------- through the driver

TEST(PptxReaderDriver, SlideSizeDefaultsAndClamps)
{
    struct Case {
        QByteArray slideSize;
        int64_t width;
        int64_t height;
    };
    // Sizes are in EMU, 914400 to the inch. Width and height are treated separately: a number out
    // of range is clamped, to 914400 below and 51206400 above, while an unreadable one takes the
    // default. So cx="-5" gives 914400 and cy="x" gives 6858000. Units are understood as well:
    // 25.4cm is 10 inches, or 9144000.
    const Case cases[] = {
        {"", 9144000, 6858000},
        {"<p:sldSz cx=\"0\" cy=\"6858000\"/>", 914400, 6858000},
        {"<p:sldSz cx=\"-5\" cy=\"x\"/>", 914400, 6858000},
        {"<p:sldSz cx=\"99999999999\" cy=\"5143500\"/>", 51206400, 5143500},
        {"<p:sldSz cx=\"25.4cm\" cy=\"19.05cm\"/>", 9144000, 6858000},
    };
    for (const Case& c : cases) {
        PptxPackageFixture deck(1);
        deck.presentation.slideSize = c.slideSize;
        const Read read{deck};
        EXPECT_EQ(read.root().slideSize().width, c.width) << c.slideSize.constData();
        EXPECT_EQ(read.root().slideSize().height, c.height) << c.slideSize.constData();
    }
}

TEST(PptxReaderDriver, FirstSlideNumberIsRoundedAndClamped)
{
    struct Case {
        QByteArray attributes;
        int expected;
    };
    // The value is rounded and then kept within 0 to 9999: 7.6 becomes 8, -3 becomes 0 and 12000
    // becomes 9999. Text that is no number counts as missing and gives 1, while an explicit 0 is
    // valid and stays.
    const Case cases[] = {
        {"", 1}, {"firstSlideNum=\"-3\"", 0}, {"firstSlideNum=\"12000\"", 9999},
        {"firstSlideNum=\"7.6\"", 8}, {"firstSlideNum=\"many\"", 1}, {"firstSlideNum=\"0\"", 0},
    };
    for (const Case& c : cases) {
        PptxPackageFixture deck(1);
        deck.presentation.attributes = c.attributes;
        const Read read{deck};
        EXPECT_EQ(read.root().firstSlideNumber(), c.expected) << c.attributes.constData();
    }
}

// A slide in the model needs a layout id, so slides that lead to no known layout get one made for
// them. It is made once and shared, however many slides need it.
TEST(PptxReaderDriver, SlidesWithoutLayoutShareOneFallbackLayoutInTheFirstMaster)
{
    PptxPackageFixture deck(3);
    deck.relationships(PptxPackageFixture::slide(1)).clear();
    // The layout relationship of the third slide leads to a part no master lists.
    const QString unlisted = QStringLiteral("ppt/slideLayouts/slideLayout9.xml");
    // The part is a valid layout. It is passed over because it has no master: layouts are read
    // from the masters' lists, not from the slides' relationships.
    deck.put(unlisted, pptxLayoutXml());
    deck.relationships(PptxPackageFixture::slide(3)).clear();
    deck.relate(PptxPackageFixture::slide(3), PptxFixtureTypes::slideLayout, unlisted);
    const Read read{deck};

    const auto slides = read.presentation().slides();
    ASSERT_EQ(slides.size(), 3u);
    const QString listed = read.layoutOfPart(PptxPackageFixture::kLayout)->id();
    EXPECT_EQ(slides[1]->layoutId(), listed);
    EXPECT_NE(slides[0]->layoutId(), listed);
    EXPECT_EQ(slides[0]->layoutId(), slides[2]->layoutId());
    const auto fallback = read.presentation().layout(slides[0]->layoutId());
    const auto master = read.firstMaster();
    EXPECT_EQ(fallback->masterId(), master->id());
    // The fallback is appended after the listed layout, so the positions of the layouts from the
    // file do not shift.
    EXPECT_EQ(master->layoutIds(), (QStringList{listed, fallback->id()}));
}

// With the entity list at full capacity, adding the layout moves the entities:
// the master must still be the one that is changed.
TEST(PptxReaderDriver, FallbackLayoutGoesToTheFirstMasterWhenTheEntityListGrows)
{
    PptxPackageFixture deck(1);
    deck.addMaster(); // theme, layout and two masters: a full list of four
    // Without its relationship the slide needs the fallback layout, which is what makes the entity
    // list grow after the masters have been added.
    deck.relationships(PptxPackageFixture::slide(1)).clear();
    const Read read{deck};
    const auto slide = read.presentation().slides().at(0);
    const auto masters = read.presentation().masters();
    ASSERT_EQ(masters.size(), 2u);
    const QString listed = read.layoutOfPart(PptxPackageFixture::kLayout)->id();
    // The layout must show up in the first master's list itself. A change made through a reference
    // from before the list grew would be lost, and only the listed layout would be here.
    EXPECT_EQ(masters[0]->layoutIds(), (QStringList{listed, slide->layoutId()}));
    EXPECT_TRUE(masters[1]->layoutIds().isEmpty());
    EXPECT_EQ(read.presentation().layout(slide->layoutId())->masterId(), masters[0]->id());
}

// The part put in place is well-formed and of a known kind, just not a presentation. Unlike a
// wrong theme or layout, this cannot be skipped, and the read ends with a problem.
TEST(PptxReaderDriver, MainPartOfAnotherKindIsRejected)
{
    PptxPackageFixture deck(1);
    deck.put(PptxPackageFixture::kPresentation, pptxSlideXml());
    Package package = deck.open();
    // The static read is used because there is no result to examine. The cast to void marks the
    // unused document as intended; problemOf reports which problem the call raised.
    EXPECT_EQ(testing::problemOf([&] { (void)PptxReader::read(package); }), PackageProblem::notPresentation);
}

TEST(PptxReaderDriver, SlideListedTwiceGivesOneSlide)
{
    PptxPackageFixture deck(2);
    // The first slide's id is listed again at the end, giving three entries for two slides. The
    // repeated entry must not add a slide or an id to the root's list.
    deck.presentation.slideRelationships.append(deck.presentation.slideRelationships.at(0));
    const Read read{deck};
    ASSERT_EQ(read.root().slideIds().size(), 2);
    EXPECT_EQ(read.reader->slidesByPart.size(), 2u);
}

TEST(PptxReaderDriver, MasterListedTwiceIsReadOnce)
{
    PptxPackageFixture deck(1);
    // Together with the relationship added below, the list has three entries for one part: the
    // original, the same id again and a different id. Comparing ids would miss the last, so
    // masters have to be told apart by part.
    deck.presentation.masterRelationships.append(deck.presentation.masterRelationships.at(0));
    // A second relationship to the same part counts as the same master too.
    deck.presentation.masterRelationships.append(
        deck.relate(PptxPackageFixture::kPresentation, PptxFixtureTypes::slideMaster, PptxPackageFixture::kMaster));
    const Read read{deck};
    EXPECT_EQ(read.root().masterIds().size(), 1);
    // The layout count shows that the master's contents were not read into it a second time
    // either.
    EXPECT_EQ(read.presentation().masters().at(0)->layoutIds().size(), 1);
    EXPECT_EQ(read.themes().size(), 1u);
}

// Ids must follow from the file's contents alone. Random ids, or ones drawn from a counter shared
// between readers, would make two reads of one file look like different documents.
TEST(PptxReaderDriver, ReadingTheSameFileTwiceGivesTheSameIds)
{
    PptxPackageFixture deck(3);
    deck.addMaster();
    deck.addLayout(QStringLiteral("ppt/slideMasters/slideMaster2.xml"));
    // The two reads share nothing but the fixture: each opens its own package and has its own
    // reader.
    const Read first{deck};
    const Read second{deck};
    // Sets leave the order of the entities out of the comparison. The lists of slide and master
    // ids are compared as lists further down, since their order carries meaning.
    std::set<QString> firstIds;
    std::set<QString> secondIds;
    for (const auto& entity : first.presentation().entities())
        firstIds.insert(entity->id());
    for (const auto& entity : second.presentation().entities())
        secondIds.insert(entity->id());
    EXPECT_EQ(firstIds, secondIds);
    EXPECT_EQ(first.root().slideIds(), second.root().slideIds());
    EXPECT_EQ(first.root().masterIds(), second.root().masterIds());
    int differences = 0;
    // Equal ids do not prove equal contents, so the entities are compared as well. The callback
    // ignores its arguments and counts how often it is called.
    first.presentation().forEachChangedEntity(second.presentation(),
                                              [&](const QString&, const auto&, const auto&) { ++differences; });
    EXPECT_EQ(differences, 0);
}

// Every part the read comes to, from the notes master through each master's
// theme and layouts to the slides and the document's properties, is queued
// for the helpers with its relationships: the reader's thread parses none of
// them itself, one after another.
TEST(PptxReaderDriver, EveryPartTheReadComesToIsQueuedAhead)
{
    // Without helper threads nothing is queued ahead, so the checks would say nothing about the
    // queue.
    if (PartReadAhead::helperCount(3) == 0)
        GTEST_SKIP() << "on a single core every part is read in place";
    // The deck has a part on each route the read takes: a second master with its own theme and two
    // layouts, a third slide on the last layout, a notes master, document properties and view
    // properties.
    PptxPackageFixture deck(2);
    const QString secondMaster = deck.addMaster(pptxMasterXml(), deck.addTheme());
    deck.addLayout(secondMaster);
    const QString lastLayout = deck.addLayout(secondMaster);
    deck.addSlide(pptxSlideXml(), lastLayout);
    const QString notesMaster = QStringLiteral("ppt/notesMasters/notesMaster1.xml");
    deck.put(notesMaster, pptxElement("p:notesMaster", testing::kEmptyShapeTree
                                                           + "<p:notesStyle><a:lvl1pPr marL=\"12700\"/></p:notesStyle>"));
    deck.relate(PptxPackageFixture::kPresentation, PptxFixtureTypes::notesMaster, notesMaster);
    deck.put(QStringLiteral("docProps/core.xml"),
             "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Ahead</dc:title></cp:coreProperties>");
    // The empty source name stands for the package itself: core properties are related from the
    // package's root, whereas the view properties below belong to the presentation part.
    deck.relate(QString(), PptxFixtureTypes::coreProperties, QStringLiteral("docProps/core.xml"));
    deck.put(QStringLiteral("ppt/viewProps.xml"),
             pptxElement("p:viewPr", "<p:slideViewPr><p:cSldViewPr><p:guideLst><p:guide orient=\"horz\" pos=\"1000\"/>"
                                     "</p:guideLst></p:cSldViewPr></p:slideViewPr>"));
    deck.relate(PptxPackageFixture::kPresentation, PptxFixtureTypes::viewProps, QStringLiteral("ppt/viewProps.xml"));

    const Read read{deck};
    // The two lists name what was needed but had not been queued, once for the parts' XML and once
    // for their relationships. Comparing with an empty list makes a failure print the names of the
    // parts concerned.
    EXPECT_EQ(read.reader->unqueuedXml(), QStringList());
    EXPECT_EQ(read.reader->unqueuedRelationships(), QStringList());
    // And the read did come to every one of them.
    ASSERT_EQ(read.presentation().masters().size(), 2u);
    // These checks keep the test from passing for the wrong reason: a part the reader overlooked
    // altogether would not appear among the unqueued ones either.
    EXPECT_EQ(read.presentation().masters().at(1)->layoutIds().size(), 2);
    EXPECT_EQ(read.themes().size(), 2u);
    EXPECT_EQ(read.root().slideIds().size(), 3);
    EXPECT_EQ(read.presentation().slide(read.root().slideIds().at(2))->layoutId(),
              read.reader->layoutsByPart.at(lastLayout));
    EXPECT_EQ(read.firstMaster()->textStyles().count(model::TextStyleRole::notes), 1u);
    EXPECT_EQ(read.root().metadata().title, QStringLiteral("Ahead"));
    EXPECT_EQ(read.root().guides().size(), 1u);
}

// The macro project is recognised by its part name, whatever the case of its letters. No
// relationship leads to it here and its content is no project, yet the feature must be reported.
TEST(PptxReaderDriver, MacroProjectIsARefusedFeature)
{
    const auto hasMacro = [](const Read& read) {
        // The complete item is compared, so the feature has to come with the level refused and
        // without a slide or owner id.
        const CompatItem macro{CompatLevel::refused, CompatFeatures::macro, std::nullopt, std::nullopt};
        const auto& items = read.document.anchors->inventory.items();
        return std::find(items.begin(), items.end(), macro) != items.end();
    };
    PptxPackageFixture plain(1);
    // The counter-check with a plain deck makes sure that the item is not simply reported for
    // every file.
    EXPECT_FALSE(hasMacro(Read{plain}));
    PptxPackageFixture deck(1);
    deck.put(QStringLiteral("ppt/VbaProject.BIN"), QByteArray("not really a project"));
    EXPECT_TRUE(hasMacro(Read{deck}));
}

TEST(PptxReaderDriver, GuidesReadFromTheExtensionInEighthsOfAPoint)
{
    PptxPackageFixture deck(1);
    // Extra XML for the presentation part. The three guides are one without orient, a horizontal
    // one and one whose position is not a number.
    deck.presentation.more =
        "<p:extLst><p:ext uri=\"{EFAFB233-063F-42B5-8137-9DF3F51BA10A}\">"
        "<p15:sldGuideLst xmlns:p15=\"http://schemas.microsoft.com/office/powerpoint/2012/main\">"
        "<p15:guide id=\"1\" pos=\"800\"/><p15:guide id=\"2\" orient=\"horz\" pos=\"2160\"/>"
        "<p15:guide id=\"3\" pos=\"x\"/></p15:sldGuideLst></p:ext></p:extLst>";
    const Read read{deck};
    // An eighth of a point is 1587.5 EMU, so 800 becomes 1270000 and 2160 becomes 3429000. The
    // flag is true for the guide without orient and false for orient="horz". The third guide has
    // no usable position and is left out, not placed at 0.
    const std::vector<model::SlideGuide> expected{{true, 1270000}, {false, 3429000}};
    EXPECT_EQ(read.root().guides(), expected);
}

} // namespace
} // namespace pellavo::formats
