// Reading ODP packages: the walk over parts and pages, masters, notes and
// footers, the object base, the rejections and the limits.
#include "formats/codec/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/codec_handler.h"
#include "formats/actor/odp_codec.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/zip/package_problem.h"
#include "formats/actor/pptx_codec.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/group_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace odp_reader_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

OdpDocument readDeck(const FileSpecs& files)
{
    Package package = openPackage(files);
    return OdpReader::read(package);
}

OdpDocument readPages(const QByteArray& pages, const QByteArray& styles = {}, const QByteArray& meta = {},
                      const QByteArray& automaticStyles = {})
{
    return readDeck(odpPackage(odpContent(pages, automaticStyles), styles, meta));
}

model::Ref<model::DocumentRoot> rootOf(const OdpDocument& document)
{
    return document.presentation.find<model::DocumentRoot>(QStringLiteral("doc"));
}

std::vector<model::Ref<model::SlideObject>> objectsOf(const OdpDocument& document, size_t slide = 0)
{
    return document.presentation.objectsOf(*document.presentation.slides().at(slide));
}

QStringList runTexts(const model::TextBody& body)
{
    QStringList texts;
    for (const auto& paragraph : body.paragraphs()) {
        QStringList runs;
        for (const auto& run : paragraph->runs)
            runs.append(run->text);
        texts.append(runs.join(u'|'));
    }
    return texts;
}

const QByteArray kMasters = odpStyles(R"~(<style:master-page style:name="Default" style:page-layout-name="PM1"/>)~",
                                      {}, R"~(<style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>)~");

std::vector<CompatItem> itemsOf(const OdpDocument& document, const QString& feature)
{
    std::vector<CompatItem> items;
    for (const CompatItem& item : document.anchors->inventory.items())
        if (item.feature == feature)
            items.push_back(item);
    return items;
}

} // namespace

TEST(OdpReader, OpensAMinimalDeckWithItsPagesTextAndNotes)
{
    const OdpDocument document = readPages(
        R"~(<draw:page draw:name="Intro" draw:master-page-name="Default">)~"
        R"~(<draw:frame draw:name="Title" presentation:class="title" svg:x="1cm" svg:y="2cm" svg:width="10cm" svg:height="3cm">)~"
        R"~(<draw:text-box><text:p>Hello <text:span>ODP</text:span></text:p><text:p/></draw:text-box></draw:frame>)~"
        R"~(<presentation:notes><draw:frame presentation:class="notes"><draw:text-box><text:p>Say hi</text:p></draw:text-box></draw:frame></presentation:notes>)~"
        R"~(</draw:page><draw:page draw:master-page-name="Default"/>)~",
        kMasters, odpMeta(R"~(<dc:title>Deck</dc:title><meta:initial-creator>Ana</meta:initial-creator><dc:creator>Bo</dc:creator><meta:keyword>a</meta:keyword><meta:keyword>b</meta:keyword><dc:date>2024-01-02</dc:date>)~"));

    const auto root = rootOf(document);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->slideSize(), (model::SlideSize{10080000, 5670000}));
    EXPECT_EQ(root->metadata().title, QStringLiteral("Deck"));
    EXPECT_EQ(root->metadata().author, QStringLiteral("Ana"));
    EXPECT_EQ(root->metadata().keywords, QStringLiteral("a, b"));
    EXPECT_EQ(root->metadata().created, std::nullopt);
    EXPECT_EQ(root->metadata().modified, QStringLiteral("2024-01-02"));
    EXPECT_EQ(root->formatDefaults(), model::FormatDefaults::odf());

    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 2U);
    EXPECT_EQ(slides[0]->name(), QStringLiteral("Intro"));
    const auto masters = document.presentation.masters();
    ASSERT_EQ(masters.size(), 1U);
    EXPECT_EQ(masters[0]->name(), QStringLiteral("Default"));
    EXPECT_EQ(document.presentation.layoutOf(*slides[0])->masterId(), masters[0]->id());

    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 1U);
    const auto shape = model::entityCast<model::ShapeObject>(objects[0]);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->base().name, QStringLiteral("Title"));
    EXPECT_EQ(shape->base().frame, model::EmuFrame(360000, 720000, 3600000, 1080000));
    EXPECT_EQ(shape->base().placeholder, (model::PlaceholderLink{model::PlaceholderRole::title, 0}));
    ASSERT_TRUE(shape->text());
    EXPECT_EQ(runTexts(*shape->text()), (QStringList{QStringLiteral("Hello ODP"), QString()}));
    EXPECT_EQ(shape->text()->paragraphs()[1]->props->key, 2);

    ASSERT_TRUE(slides[0]->notes());
    EXPECT_EQ(runTexts(*slides[0]->notes()), QStringList{QStringLiteral("Say hi")});
    EXPECT_FALSE(slides[1]->notes());

    // The anchors name the elements everything came from.
    const XElement* const* page = document.anchors->elements.find(slides[0]->id());
    ASSERT_TRUE(page);
    EXPECT_EQ((*page)->localName(), u"page");
    EXPECT_FALSE(document.anchors->isInStyles(**page));
    const XElement* const* master = document.anchors->elements.find(masters[0]->id());
    ASSERT_TRUE(master);
    EXPECT_TRUE(document.anchors->isInStyles(**master));
    ASSERT_TRUE(document.anchors->paragraphs.find(shape->id()));
    EXPECT_EQ(document.anchors->paragraphs.find(shape->id())->size(), 2U);
    EXPECT_TRUE(document.anchors->textContainers.find(QStringLiteral("notes:") + slides[0]->id()));
}

TEST(OdpReader, PackagesThatAreNoPresentationAreRejected)
{
    struct Case {
        const char* name;
        FileSpecs files;
        PackageProblem problem;
        const char* entry;
    };
    FileSpecs noContent = odpPackage(odpContent({}));
    noContent.erase(noContent.begin() + 1);
    const Case cases[] = {
        {"no content.xml", noContent, PackageProblem::corrupted, "content.xml"},
        {"empty content.xml", odpPackage({}), PackageProblem::notXml, "content.xml"},
        {"no office:presentation",
         odpPackage("<office:document-content " + kOdfNamespaces
                    + "><office:body><office:text/></office:body></office:document-content>"),
         PackageProblem::notPresentation, "content.xml"},
        {"no office:body", odpPackage("<office:document-content " + kOdfNamespaces + "/>"),
         PackageProblem::notPresentation, "content.xml"},
        {"broken content.xml", odpPackage("<office:document-content"), PackageProblem::xmlMalformed, "content.xml"},
    };
    for (const Case& c : cases) {
        try {
            (void)readDeck(c.files);
            ADD_FAILURE() << c.name << ": read";
        } catch (const PackageRejected& rejected) {
            EXPECT_EQ(rejected.problem(), c.problem) << c.name;
            EXPECT_EQ(rejected.entry(), QString::fromLatin1(c.entry)) << c.name;
        }
    }
}

TEST(OdpReader, WithoutMasterStylesOrMetaEveryPageUsesOneDefaultLayout)
{
    // Empty entries are no XML parts: read as absent, as missing ones are.
    const FileSpecs empties{{QStringLiteral("styles.xml"), QByteArray()},
                            {QStringLiteral("meta.xml"), QByteArray()},
                            {QStringLiteral("settings.xml"), QByteArray()}};
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty styles, meta and settings" : "no styles, meta or settings");
        const OdpDocument document =
            readDeck(odpPackage(odpContent("<draw:page/><draw:page/>"), {}, {}, empty ? empties : FileSpecs{}));
        const auto root = rootOf(document);
        EXPECT_EQ(root->slideSize(), (model::SlideSize{10080000, 7560000}));
        EXPECT_EQ(root->metadata(), model::DocumentMetadata{});
        ASSERT_EQ(root->masterIds().size(), 1U);
        const auto slides = document.presentation.slides();
        ASSERT_EQ(slides.size(), 2U);
        EXPECT_EQ(slides[0]->layoutId(), slides[1]->layoutId());
        const auto master = document.presentation.master(root->masterIds()[0]);
        EXPECT_EQ(master->layoutIds(), QStringList{slides[0]->layoutId()});
        EXPECT_TRUE(document.presentation.themeOf(*master));
        EXPECT_FALSE(document.anchors->meta);
        EXPECT_FALSE(document.anchors->styles);
    }
}

TEST(OdpReader, ReadingTwiceGivesTheSameIds)
{
    const FileSpecs files = odpPackage(
        odpContent(R"~(<draw:page><draw:rect svg:width="1cm" svg:height="1cm"/><draw:g><draw:ellipse/></draw:g></draw:page><draw:page/>)~"),
        kMasters);
    const OdpDocument first = readDeck(files);
    const OdpDocument second = readDeck(files);
    QStringList firstIds, secondIds;
    for (const auto& entity : first.presentation.entities())
        firstIds.append(entity->id());
    for (const auto& entity : second.presentation.entities())
        secondIds.append(entity->id());
    firstIds.sort();
    secondIds.sort();
    EXPECT_EQ(firstIds, secondIds);
    EXPECT_EQ(first.presentation, second.presentation);
}

TEST(OdpReader, CancellationStopsBeforeTheNextPage)
{
    Package package = openPackage(odpPackage(odpContent("<draw:page/><draw:page/><draw:page/>")));
    int asked = 0;
    try {
        (void)OdpReader::read(package, [&asked] { return ++asked == 2; });
        ADD_FAILURE() << "read to the end";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::cancelled);
    }
    EXPECT_EQ(asked, 2);
}

TEST(OdpReader, PageNamesAndAliasesNameTheFirstPageThatHasThem)
{
    // The third page is named as the first page's alias would be; links go to
    // the first page of a name.
    const OdpDocument document = readPages(
        R"~(<draw:page draw:name="A"><draw:frame><draw:text-box><text:p><text:a xlink:href="#page1">x</text:a><text:a xlink:href="#A">y</text:a><text:a xlink:href="#page2">z</text:a><text:a xlink:href="#nowhere">w</text:a></text:p></draw:text-box></draw:frame></draw:page>)~"
        R"~(<draw:page draw:name="A"/><draw:page draw:name="page1"/>)~");
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 3U);
    const auto shape = model::entityCast<model::ShapeObject>(objectsOf(document)[0]);
    ASSERT_TRUE(shape && shape->text());
    const auto& runs = shape->text()->paragraphs()[0]->runs;
    ASSERT_EQ(runs.size(), 4U);
    EXPECT_EQ(runs[0]->props->link, model::LinkAction(model::SlideLink{slides[2]->id()}));
    EXPECT_EQ(runs[1]->props->link, model::LinkAction(model::SlideLink{slides[0]->id()}));
    EXPECT_EQ(runs[2]->props->link, model::LinkAction(model::SlideLink{slides[1]->id()}));
    // A page that is not there is kept for writing back, not followed.
    EXPECT_EQ(runs[3]->props->link,
              model::LinkAction(model::PreservedAction{
                  QStringLiteral("slide"), model::Extras(model::SourceFormat::odp, {model::ExtraItem{
                                                             QStringLiteral("link"), QStringLiteral("target"),
                                                             QStringLiteral("#nowhere")}})}));
    EXPECT_TRUE(document.anchors->inventory.items().empty());
}

TEST(OdpReader, FooterSettingsComeFromDeclarationsAndThePageStyle)
{
    const OdpDocument document = readPages(
        R"~(<presentation:footer-decl presentation:name="ftr1">Company</presentation:footer-decl>)~"
        R"~(<presentation:date-time-decl presentation:name="dtd1" presentation:source="fixed">1/2/2025</presentation:date-time-decl>)~"
        R"~(<presentation:date-time-decl presentation:name="dtd2">ignored</presentation:date-time-decl>)~"
        R"~(<draw:page draw:style-name="dp1" presentation:use-footer-name="ftr1" presentation:use-date-time-name="dtd1"/>)~"
        R"~(<draw:page presentation:use-date-time-name="dtd2" presentation:use-footer-name="none"/>)~",
        {}, {},
        R"~(<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties presentation:display-footer="true" presentation:display-page-number="true" presentation:visibility="hidden" presentation:background-objects-visible="false"/></style:style>)~");
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 2U);
    const model::SlideFooter& first = slides[0]->footer();
    EXPECT_TRUE(first.showFooter);
    EXPECT_FALSE(first.showDate);
    EXPECT_TRUE(first.showSlideNumber);
    EXPECT_EQ(first.footerText, QStringLiteral("Company"));
    EXPECT_EQ(first.fixedDate, QStringLiteral("1/2/2025"));
    EXPECT_TRUE(slides[0]->hidden());
    EXPECT_FALSE(slides[0]->showMasterObjects());

    EXPECT_EQ(slides[1]->footer(), model::SlideFooter{});
    EXPECT_FALSE(slides[1]->hidden());
    EXPECT_TRUE(slides[1]->showMasterObjects());
}

// A date without a declaration: other programs draw the field empty, shown in
// its placeholder or not (a date field in a plain shape of the master is empty
// too), while our own files leave the current date undeclared.
TEST(OdpReader, AnUndeclaredDateIsEmptyInOtherProgramsFilesAndTodayInOurs)
{
    const QByteArray pages =
        R"~(<presentation:date-time-decl presentation:name="now" presentation:source="current-date"/>)~"
        R"~(<draw:page draw:style-name="dp1"/><draw:page draw:style-name="dp1" presentation:use-date-time-name="now"/>)~"
        R"~(<draw:page draw:style-name="dp1" presentation:use-date-time-name="gone"/><draw:page/>)~";
    const QByteArray styles =
        R"~(<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties presentation:display-date-time="true"/></style:style>)~";
    const struct {
        const char* generator;
        std::optional<QString> undeclared;
    } cases[] = {{"Other/7.4", QString()}, {"Pellavo/0.1 (Quorvane)", std::nullopt}};
    for (const auto& c : cases) {
        const OdpDocument document = readPages(
            pages, {}, odpMeta("<meta:generator>" + QByteArray(c.generator) + "</meta:generator>"), styles);
        const auto slides = document.presentation.slides();
        ASSERT_EQ(slides.size(), 4U);
        EXPECT_TRUE(slides[0]->footer().showDate) << c.generator;
        EXPECT_EQ(slides[0]->footer().fixedDate, c.undeclared) << c.generator << ": no declaration";
        EXPECT_EQ(slides[1]->footer().fixedDate, std::nullopt) << c.generator << ": the current date declared";
        EXPECT_EQ(slides[2]->footer().fixedDate, c.undeclared) << c.generator << ": a declaration not there";
        EXPECT_FALSE(slides[3]->footer().showDate) << c.generator;
        EXPECT_EQ(slides[3]->footer().fixedDate, c.undeclared) << c.generator << ": no date shown, none declared";
    }
}

TEST(OdpReader, NotesThatHoldNoTextAreNoNotesButStayAnchored)
{
    const OdpDocument document = readPages(
        R"~(<draw:page><presentation:notes><draw:frame presentation:class="other"><draw:text-box><text:p>no</text:p></draw:text-box></draw:frame>)~"
        R"~(<draw:frame presentation:class="notes"><draw:text-box><text:p>  </text:p><text:p/></draw:text-box></draw:frame></presentation:notes></draw:page>)~");
    const auto slide = document.presentation.slides().at(0);
    EXPECT_FALSE(slide->notes());
    EXPECT_TRUE(document.anchors->textContainers.find(QStringLiteral("notes:") + slide->id()));
}

TEST(OdpReader, PackageFeaturesAndPageContentTheModelDoesNotHoldAreRecorded)
{
    const FileSpecs files = odpPackage(
        odpContent(R"~(<draw:page><office:annotation><text:p>a</text:p></office:annotation><office:annotation/><anim:par/></draw:page>)~"),
        {}, {},
        {{QStringLiteral("Basic/Standard/Module1.xml"), "<x/>"},
         {QStringLiteral("Basic/script-lc.xml"), "<x/>"},
         {QStringLiteral("Fonts/"), {}}});
    const OdpDocument document = readDeck(files);
    const QString slideId = document.presentation.slides().at(0)->id();
    EXPECT_EQ(itemsOf(document, QStringLiteral("macro")),
              (std::vector<CompatItem>{{CompatLevel::refused, QStringLiteral("macro"), std::nullopt, std::nullopt}}));
    EXPECT_TRUE(itemsOf(document, QStringLiteral("embeddedFont")).empty());
    EXPECT_EQ(itemsOf(document, QStringLiteral("comment")),
              (std::vector<CompatItem>{{CompatLevel::preserved, QStringLiteral("comment"), slideId, std::nullopt}}));
    EXPECT_EQ(itemsOf(document, QStringLiteral("animation")).size(), 1U);

    const OdpDocument fonts =
        readDeck(odpPackage(odpContent({}), {}, {}, {{QStringLiteral("Fonts/a.ttf"), "font"}}));
    EXPECT_EQ(itemsOf(fonts, QStringLiteral("embeddedFont")).size(), 1U);
}

TEST(OdpReader, LimitedTextsNeverEndInHalfASurrogatePair)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct {
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {QStringLiteral("ab") + pair, 3, QStringLiteral("ab")},
        {QStringLiteral("ab") + pair, 4, QStringLiteral("ab") + pair},
        {pair + pair, 3, pair},
        {pair, 1, QString()},
        {QStringLiteral("a\u0001b"), 2, QStringLiteral("ab")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdpReader::limitText(c.text, c.limit), c.expected) << c.text.toStdString() << " " << c.limit;

    // An object name of 254 units and a pair: the name keeps the 254.
    const QString name = QString(254, u'n') + pair;
    const OdpDocument document =
        readPages("<draw:page><draw:rect draw:name=\"" + name.toUtf8() + "\" svg:width=\"1cm\" svg:height=\"1cm\"/></draw:page>");
    ASSERT_EQ(objectsOf(document).size(), 1U);
    EXPECT_EQ(objectsOf(document)[0]->base().name, QString(254, u'n'));
}

TEST(OdpReader, ObjectBaseNamesFlagsAndCaps)
{
    const QString longName(300, u'n');
    const QString longAlt(6000, u'a');
    const OdpDocument document = readPages(
        "<draw:page><draw:rect draw:name=\"" + longName.toUtf8()
        + R"~(" draw:display="none" loext:decorative="true" pellavo:key="k1" svg:width="1cm" svg:height="1cm"><svg:title>T</svg:title><svg:desc>)~"
        + longAlt.toUtf8()
        + R"~(</svg:desc></draw:rect><draw:rect draw:style-name="gr1"><svg:title>Only title</svg:title><svg:desc/></draw:rect>)~"
          R"~(<draw:rect draw:style-name="gr2"><svg:title>Title</svg:title></draw:rect></draw:page>)~",
        {}, {},
        R"~(<style:style style:name="gr1" style:family="graphic"><style:graphic-properties style:protect="size"/></style:style>)~"
        R"~(<style:style style:name="gr2" style:family="graphic"><style:graphic-properties style:protect="position size"/></style:style>)~");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    const model::ObjectBase& first = objects[0]->base();
    EXPECT_EQ(first.name, longName.left(255));
    EXPECT_EQ(first.altText, longAlt.left(5000));
    EXPECT_TRUE(first.hidden);
    EXPECT_TRUE(first.decorative);
    EXPECT_EQ(first.matchKey, QStringLiteral("k1"));
    EXPECT_FALSE(first.locked);
    EXPECT_EQ(objects[1]->base().altText, QString()); // an empty svg:desc wins over svg:title
    EXPECT_FALSE(objects[1]->base().locked);
    EXPECT_EQ(objects[2]->base().altText, QStringLiteral("Title"));
    EXPECT_TRUE(objects[2]->base().locked);
}

TEST(OdpReader, PlaceholderLinksFromOwnAttributesAndClasses)
{
    struct Case {
        const char* attributes;
        std::optional<model::PlaceholderLink> link;
    };
    using R = model::PlaceholderRole;
    const Case cases[] = {
        {R"~(presentation:class="outline")~", model::PlaceholderLink{R::body, 1}},
        {R"~(pellavo:ph="body:2" presentation:class="outline")~", model::PlaceholderLink{R::body, 2}},
        {R"~(presentation:class="outline")~", model::PlaceholderLink{R::body, 2}},
        {R"~(presentation:class="text")~", model::PlaceholderLink{R::body, 3}},
        {R"~(pellavo:ph="body:-1" presentation:class="title")~", model::PlaceholderLink{R::title, 0}},
        {R"~(pellavo:ph="Body:1" presentation:class="subtitle")~", model::PlaceholderLink{R::subtitle, 4}},
        {R"~(pellavo:ph="body:1:2")~", std::nullopt},
        {R"~(pellavo:ph="centeredTitle:0")~", model::PlaceholderLink{R::centeredTitle, 0}},
        {R"~(presentation:class="date-time")~", model::PlaceholderLink{R::date, 10}},
        {R"~(presentation:class="footer")~", model::PlaceholderLink{R::footer, 11}},
        {R"~(presentation:class="page-number")~", model::PlaceholderLink{R::slideNumber, 12}},
        {R"~(presentation:class="graphic")~", model::PlaceholderLink{R::picture, 5}},
        {R"~(presentation:class="orgchart")~", model::PlaceholderLink{R::object, 6}},
        {R"~(presentation:class="notes")~", std::nullopt},
        {R"~(presentation:class="handout")~", std::nullopt},
    };
    QByteArray page = "<draw:page>";
    for (const Case& c : cases)
        page += QByteArray("<draw:frame ") + c.attributes + "><draw:text-box/></draw:frame>";
    const OdpDocument document = readPages(page + "</draw:page>");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), std::size(cases));
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->base().placeholder, cases[i].link) << cases[i].attributes;
}

TEST(OdpReader, ClickActions)
{
    struct Case {
        const char* listeners;
        std::optional<model::LinkAction> action;
        bool refused;
    };
    const QString https = QStringLiteral("HTTPS://example.org/");
    const QString tooLong = QStringLiteral("https://") + QString(1993, u'x');
    const Case cases[] = {
        {R"~(<presentation:event-listener presentation:action="next-page"/>)~",
         model::RelativeSlideLink{model::RelativeSlide::next}, false},
        {R"~(<presentation:event-listener presentation:action="first-page"/>)~",
         model::RelativeSlideLink{model::RelativeSlide::first}, false},
        {R"~(<presentation:event-listener presentation:action="show" xlink:href="#Second"/>)~", std::nullopt, false},
        {R"~(<presentation:event-listener presentation:action="show" xlink:href="#Nowhere"/>)~",
         model::PreservedAction{QStringLiteral("show"), {}}, true},
        {R"~(<presentation:event-listener presentation:action="show" xlink:href="HTTPS://example.org/"/>)~",
         model::UrlLink{https}, false},
        {R"~(<presentation:event-listener presentation:action="show" xlink:href="file:///etc/passwd"/>)~",
         model::PreservedAction{QStringLiteral("show"), {}}, true},
        {R"~(<presentation:event-listener presentation:action="stop"/>)~",
         model::PreservedAction{QStringLiteral("stop"), {}}, true},
        {R"~(<presentation:event-listener/>)~", model::PreservedAction{QStringLiteral("unknown"), {}}, true},
        {R"~(<script:event-listener/><presentation:event-listener presentation:action="next-page"/>)~",
         model::PreservedAction{QStringLiteral("macro"), {}}, true},
        {R"~(<presentation:event-listener presentation:action="last-page"/><script:event-listener/>)~",
         model::RelativeSlideLink{model::RelativeSlide::last}, false},
    };
    QByteArray page = R"~(<draw:page><draw:rect><office:event-listeners><presentation:event-listener presentation:action="show" xlink:href=")~"
        + tooLong.toUtf8() + R"~("/></office:event-listeners></draw:rect>)~";
    for (const Case& c : cases)
        page += QByteArray("<draw:rect><office:event-listeners>") + c.listeners + "</office:event-listeners></draw:rect>";
    page += R"~(<draw:rect/></draw:page><draw:page draw:name="Second"/>)~";
    const OdpDocument document = readPages(page);
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), std::size(cases) + 2);
    EXPECT_EQ(objects[0]->base().action, model::LinkAction(model::PreservedAction{QStringLiteral("show"), {}}));
    const QString second = document.presentation.slides().at(1)->id();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& object = objects[i + 1];
        const auto expected = i == 2 ? std::optional<model::LinkAction>(model::SlideLink{second}) : cases[i].action;
        EXPECT_EQ(object->base().action, expected) << cases[i].listeners;
        bool refused = false;
        for (const CompatItem& item : document.anchors->inventory.items())
            refused = refused || (item.entityId == object->id() && item.level == CompatLevel::refused);
        EXPECT_EQ(refused, cases[i].refused) << cases[i].listeners;
    }
    EXPECT_EQ(objects.back()->base().action, std::nullopt);
}

TEST(OdpReader, ElementsTheModelCannotHoldArePreservedWithTheirXml)
{
    const OdpDocument document = readPages(
        R"~(<draw:page><draw:rect svg:width="1cm" svg:height="1cm" draw:transform="skewX(0.3)"/>)~"
        R"~(<draw:control svg:x="1cm" svg:width="2cm" svg:height="1cm" presentation:class="title"/><draw:page-thumbnail/><draw:measure/></draw:page>)~");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    const auto skewed = model::entityCast<model::PreservedObject>(objects[0]);
    ASSERT_TRUE(skewed);
    EXPECT_EQ(skewed->preservedKind(), QStringLiteral("unknown"));
    const auto kept = skewed->base().extras.itemsFor(QStringLiteral("element"));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].name, QStringLiteral("draw:rect"));
    EXPECT_TRUE(kept[0].xml.contains(u"skewX(0.3)"));
    const auto control = model::entityCast<model::PreservedObject>(objects[1]);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->base().placeholder, std::nullopt);
    EXPECT_EQ(control->base().frame, model::EmuFrame(360000, 0, 720000, 360000));
    const QString slideId = document.presentation.slides().at(0)->id();
    const QStringList features{QStringLiteral("skewed"), QStringLiteral("control"), QStringLiteral("unknownObject")};
    for (qsizetype i = 0; i < features.size(); ++i)
        EXPECT_EQ(itemsOf(document, features[i]),
                  (std::vector<CompatItem>{{CompatLevel::preserved, features[i], slideId, objects[size_t(i)]->id()}}));
}

TEST(OdpReader, GroupsSpanTheirChildrenAndStopAtTheDepthLimit)
{
    QByteArray deep;
    for (int i = 0; i < 31; ++i)
        deep += "<draw:g>";
    deep += "<draw:rect/>";
    for (int i = 0; i < 31; ++i)
        deep += "</draw:g>";
    const OdpDocument document = readPages(
        R"~(<draw:page><draw:g><draw:rect svg:x="1cm" svg:y="1cm" svg:width="2cm" svg:height="1cm"/>)~"
        R"~(<draw:rect svg:width="2cm" svg:height="2cm" draw:transform="rotate(0.7853981634) translate(5cm 5cm)"/></draw:g><draw:g/>)~"
        + deep + "</draw:page>");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    const auto group = model::entityCast<model::GroupObject>(objects[0]);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->children().size(), 2U);
    // The square turned by 45° around its centre (5cm + √2cm, 5cm) reaches
    // out by half its diagonal, √2cm, on every side.
    const double root2cm = std::sqrt(2.0) * 360000;
    const model::EmuFrame& frame = *group->base().frame;
    EXPECT_EQ(frame.x(), 360000);
    EXPECT_EQ(frame.y(), 360000);
    EXPECT_NEAR(double(frame.x() + frame.width()), 1800000 + 2 * root2cm, 2);
    EXPECT_NEAR(double(frame.y() + frame.height()), 1800000 + root2cm, 2);
    EXPECT_EQ(frame.rotation(), 0);
    EXPECT_EQ(group->childExtent(), model::EmuRect::of(frame));

    const auto empty = model::entityCast<model::GroupObject>(objects[1]);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->base().frame, model::EmuFrame::zero);

    // 30 groups are read; the 31st is kept whole.
    model::Ref<model::SlideObject> object = objects[2];
    int depth = 0;
    while (const auto g = model::entityCast<model::GroupObject>(object)) {
        ASSERT_EQ(g->children().size(), 1U);
        object = document.presentation.object(g->children()[0]);
        ++depth;
    }
    EXPECT_EQ(depth, 30);
    const auto kept = model::entityCast<model::PreservedObject>(object);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->base().frame, model::EmuFrame::zero);
    EXPECT_EQ(itemsOf(document, QStringLiteral("deepGroup")).size(), 1U);
}

TEST(OdpReader, PageBackgroundsComeFromThePagesOwnStyle)
{
    const OdpDocument document = readPages(
        R"~(<draw:page draw:style-name="dp1"/><draw:page draw:style-name="dp2"/><draw:page draw:style-name="dp3"/><draw:page/>)~",
        kMasters, {},
        R"~(<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#ff0000"/></style:style>)~"
        R"~(<style:style style:name="dp2" style:family="drawing-page" style:parent-style-name="dpParent"><style:drawing-page-properties draw:fill-color="#00ff00"/></style:style>)~"
        R"~(<style:style style:name="dp3" style:family="drawing-page"><style:drawing-page-properties presentation:display-footer="true"/></style:style>)~");
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 4U);
    ASSERT_TRUE(slides[0]->background());
    ASSERT_EQ(slides[0]->background()->kind(), model::Fill::Kind::color);
    EXPECT_EQ(*slides[0]->background(), *model::ColorFill::make(model::FixedColor::make(0xff0000)));
    // A colour alone is a solid fill; a style without fill attributes gives none.
    ASSERT_TRUE(slides[1]->background());
    EXPECT_EQ(*slides[1]->background(), *model::ColorFill::make(model::FixedColor::make(0x00ff00)));
    EXPECT_FALSE(slides[2]->background());
    EXPECT_FALSE(slides[3]->background());
}

// Lines the file sets by the font size (1.2 times it) are read as spacing relative
// to the face's own height, which is how the deck lays text out; the shape's text
// style says so for every paragraph whose own style does not say otherwise.
TEST(OdpReader, LinesSetByTheFontSizeAreReadRelativeToTheFacesHeight)
{
    const QByteArray automatic = R"~(<style:style style:name="Pi" style:family="paragraph"><style:paragraph-properties fo:line-height="100%" style:font-independent-line-spacing="true"/><style:text-properties fo:font-family="'Noto Sans'" fo:font-size="20pt"/></style:style><style:style style:name="Pd" style:family="paragraph"><style:paragraph-properties fo:line-height="100%" style:font-independent-line-spacing="false"/></style:style><style:style style:name="Pw" style:family="paragraph"><style:paragraph-properties fo:line-height="150%"/><style:text-properties fo:font-family="'Noto Sans'"/></style:style><style:style style:name="Pu" style:family="paragraph"><style:paragraph-properties style:font-independent-line-spacing="true"/><style:text-properties fo:font-family="'Some Unknown Face'"/></style:style>)~";
    const OdpDocument document = readPages(
        R"~(<draw:page draw:master-page-name="Default">)~"
        R"~(<draw:custom-shape draw:text-style-name="Pi"><text:p text:style-name="Pw">a</text:p><text:p text:style-name="Pd">b</text:p></draw:custom-shape>)~"
        R"~(<draw:custom-shape><text:p text:style-name="Pi">c</text:p><text:p text:style-name="Pw">d</text:p><text:p text:style-name="Pu">e</text:p></draw:custom-shape>)~"
        R"~(</draw:page>)~",
        kMasters, {}, automatic);
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 2U);
    const auto spacing = [&](size_t object, size_t paragraph) {
        const auto text = objects.at(object)->text();
        return text ? text->paragraphs().at(paragraph)->props->props->lineSpacing : std::nullopt;
    };
    const auto percentOf = [](double percent, double height = 1.362) {
        return model::TextSpacing::ofPercent(int(std::lround(percent * 1000 * 1.2 / height)));
    };
    EXPECT_EQ(spacing(0, 0), percentOf(150)) << "the shape's text style covers its paragraphs";
    EXPECT_EQ(spacing(0, 1), model::TextSpacing::ofPercent(100000)) << "a paragraph that says otherwise keeps its own";
    EXPECT_EQ(spacing(1, 0), percentOf(100));
    EXPECT_EQ(spacing(1, 1), model::TextSpacing::ofPercent(150000));
    EXPECT_EQ(spacing(1, 2), percentOf(100, 1.1172))
        << "a face not built in takes the height of the face drawn for it, the theme's body font";
}

// The document's default graphic style may say that lines follow the font size, as
// the other office program writes it for a deck that came from PPTX (and keeps it in
// its own saves): every shape's text follows it unless its own style or its
// paragraph's says otherwise.
TEST(OdpReader, TheDefaultStyleSetsLinesByTheFontSizeForEveryShape)
{
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="Default"/>)~",
        R"~(<style:default-style style:family="graphic"><style:paragraph-properties fo:line-height="100%" style:font-independent-line-spacing="true"/><style:text-properties fo:font-family="'Noto Sans'" fo:font-size="18pt"/></style:default-style>)~"
        R"~(<style:style style:name="standard" style:family="graphic"/>)~"
        R"~(<style:style style:name="Faces" style:family="graphic" style:parent-style-name="standard"><style:paragraph-properties style:font-independent-line-spacing="false"/></style:style>)~");
    const QByteArray automatic =
        R"~(<style:style style:name="gr1" style:family="graphic" style:parent-style-name="standard"/>)~"
        R"~(<style:style style:name="gr2" style:family="graphic" style:parent-style-name="Faces"/>)~"
        R"~(<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:line-height="150%"/></style:style>)~"
        R"~(<style:style style:name="P2" style:family="paragraph"><style:paragraph-properties style:font-independent-line-spacing="false"/></style:style>)~";
    const OdpDocument document = readPages(
        R"~(<draw:page draw:master-page-name="Default">)~"
        R"~(<draw:custom-shape draw:style-name="gr1"><text:p>a</text:p><text:p text:style-name="P1">b</text:p><text:p text:style-name="P2">c</text:p></draw:custom-shape>)~"
        R"~(<draw:custom-shape draw:style-name="gr2"><text:p text:style-name="P1">d</text:p></draw:custom-shape>)~"
        R"~(<draw:custom-shape><text:p>e</text:p></draw:custom-shape>)~"
        R"~(</draw:page>)~",
        styles, {}, automatic);
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    const auto spacing = [&](size_t object, size_t paragraph) {
        const auto text = objects.at(object)->text();
        return text ? text->paragraphs().at(paragraph)->props->props->lineSpacing : std::nullopt;
    };
    const auto faceRelative = [](int percent) {
        return model::TextSpacing::ofPercent(int(std::lround(percent * 1000 * 1.2 / 1.362)));
    };
    EXPECT_EQ(spacing(0, 0), faceRelative(100)) << "a paragraph with nothing of its own follows the default";
    EXPECT_EQ(spacing(0, 1), faceRelative(150));
    EXPECT_EQ(spacing(0, 2), std::nullopt) << "a paragraph that says otherwise keeps the face's lines";
    EXPECT_EQ(spacing(1, 0), model::TextSpacing::ofPercent(150000)) << "so does a shape whose style says otherwise";
    EXPECT_EQ(spacing(2, 0), faceRelative(100)) << "a shape without a style has the default's";
}

TEST(OdpReader, ObjectsTakeAppearanceFromTheirAutomaticStyleAndAnIdFromTheCommonOne)
{
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="Default"/>)~",
        R"~(<style:style style:name="standard" style:family="graphic"/><style:style style:name="Accent" style:family="graphic" style:parent-style-name="standard"><style:graphic-properties draw:fill="solid" draw:fill-color="#0000ff"/></style:style>)~");
    const OdpDocument document = readPages(
        R"~(<draw:page draw:master-page-name="Default"><draw:rect draw:style-name="gr1"/><draw:rect draw:style-name="Accent"/><draw:rect/></draw:page>)~",
        styles, {},
        R"~(<style:style style:name="gr1" style:family="graphic" style:parent-style-name="Accent"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000"/></style:style>)~");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    const auto idOf = [&document](const QString& name) -> std::optional<QString> {
        for (const auto& entity : document.presentation.entities())
            if (const auto named = model::entityCast<model::NamedStyle>(entity); named && named->name() == name)
                return named->id();
        return std::nullopt;
    };
    ASSERT_TRUE(idOf(QStringLiteral("Accent")));
    EXPECT_EQ(objects[0]->base().styleId, idOf(QStringLiteral("Accent")));
    ASSERT_TRUE(objects[0]->base().appearance->fill);
    EXPECT_EQ(*objects[0]->base().appearance->fill, *model::ColorFill::make(model::FixedColor::make(0xff0000)));
    // A common style gives only its id; the appearance stays to be inherited.
    EXPECT_EQ(objects[1]->base().styleId, idOf(QStringLiteral("Accent")));
    EXPECT_TRUE(objects[1]->base().appearance->isEmpty());
    EXPECT_EQ(objects[2]->base().styleId, idOf(QStringLiteral("standard")));
    const auto accent = document.presentation.find<model::NamedStyle>(*idOf(QStringLiteral("Accent")));
    EXPECT_EQ(accent->parentId(), idOf(QStringLiteral("standard")));
}

TEST(OdpReader, PlaceholdersOfTheProgramsOwnFilesDropTheStandardStyle)
{
    const QByteArray styles = odpStyles(R"~(<style:master-page style:name="Default"/>)~",
                                        R"~(<style:style style:name="standard" style:family="graphic"/>)~");
    const QByteArray page =
        R"~(<draw:page draw:master-page-name="Default"><draw:frame presentation:class="title"><draw:text-box/></draw:frame><draw:rect/></draw:page>)~";
    const OdpDocument own = readPages(page, styles, odpMeta("<meta:generator>Pellavo/0.1 (Quorvane)</meta:generator>"));
    const auto ownObjects = objectsOf(own);
    ASSERT_EQ(ownObjects.size(), 2U);
    EXPECT_EQ(ownObjects[0]->base().styleId, std::nullopt);
    EXPECT_TRUE(ownObjects[1]->base().styleId); // no placeholder: the id stays

    const OdpDocument other = readPages(page, styles, odpMeta("<meta:generator>Other/1.0</meta:generator>"));
    EXPECT_TRUE(objectsOf(other)[0]->base().styleId);
}

TEST(OdpReader, SlidePlaceholdersDropAStyleIdTheirMasterPlaceholderAlreadyGives)
{
    // The master's title placeholder names the class style; on master B its
    // own automatic fill differs from the style's.
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="A"><draw:frame presentation:class="title" presentation:style-name="A-title"><draw:text-box/></draw:frame></style:master-page>)~"
        R"~(<style:master-page style:name="B"><draw:frame presentation:class="title" presentation:style-name="pr1"><draw:text-box/></draw:frame></style:master-page>)~",
        R"~(<style:style style:name="A-title" style:family="presentation"><style:graphic-properties draw:fill="solid" draw:fill-color="#0000ff"/></style:style>)~",
        R"~(<style:style style:name="pr1" style:family="presentation" style:parent-style-name="A-title"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000"/></style:style>)~");
    const OdpDocument document = readPages(
        R"~(<draw:page draw:master-page-name="A"><draw:frame presentation:class="title" presentation:style-name="A-title"><draw:text-box/></draw:frame></draw:page>)~"
        R"~(<draw:page draw:master-page-name="B"><draw:frame presentation:class="title" presentation:style-name="A-title"><draw:text-box/></draw:frame></draw:page>)~",
        styles);
    const auto masterTitle = document.presentation.objectsOf(*document.presentation.masters().at(0)).at(0);
    ASSERT_TRUE(masterTitle->base().styleId);
    EXPECT_EQ(objectsOf(document, 0).at(0)->base().styleId, std::nullopt);
    EXPECT_EQ(objectsOf(document, 1).at(0)->base().styleId, masterTitle->base().styleId);
}

TEST(OdpReader, APageOfAnUnknownMasterUsesTheFirstMastersLayout)
{
    const OdpDocument document = readPages(
        R"~(<draw:page draw:master-page-name="B"/><draw:page draw:master-page-name="Nope"/><draw:page/>)~",
        odpStyles(R"~(<style:master-page style:name="A"/><style:master-page style:name="B"/><style:master-page style:name="A" style:display-name="Again"/><style:master-page/>)~"));
    const auto masters = document.presentation.masters();
    ASSERT_EQ(masters.size(), 2U);
    EXPECT_EQ(masters[0]->name(), QStringLiteral("A"));
    const auto slides = document.presentation.slides();
    EXPECT_EQ(document.presentation.layoutOf(*slides[0])->masterId(), masters[1]->id());
    EXPECT_EQ(slides[1]->layoutId(), masters[0]->layoutIds()[0]);
    EXPECT_EQ(slides[2]->layoutId(), masters[0]->layoutIds()[0]);
    EXPECT_EQ(document.anchors->masterPageNames.find(masters[1]->id())->toStdString(), "B");
}

TEST(OdpReader, SlideSizeComesFromTheFirstUsablePageLayout)
{
    const QByteArray layouts =
        R"~(<style:page-layout style:name="Bad"><style:page-layout-properties fo:page-width="abc" fo:page-height="10cm"/></style:page-layout>)~"
        R"~(<style:page-layout style:name="Thin"><style:page-layout-properties fo:page-width="30cm" fo:page-height="0.5cm"/></style:page-layout>)~"
        R"~(<style:page-layout style:name="Std"><style:page-layout-properties fo:page-width="28cm" fo:page-height="21cm"/></style:page-layout>)~";
    const OdpDocument document = readPages(
        {}, odpStyles(R"~(<style:master-page style:name="A" style:page-layout-name="Bad"/><style:master-page style:name="B" style:page-layout-name="Thin"/><style:master-page style:name="C" style:page-layout-name="Std"/><style:master-page style:name="D" style:page-layout-name="Std"/>)~",
                      {}, layouts));
    EXPECT_EQ(rootOf(document)->slideSize(), (model::SlideSize{10800000, 914400}));
    EXPECT_EQ(itemsOf(document, QStringLiteral("slideSizeDiffers")).size(), 1U);
}

TEST(OdpAnchors, TellStylesFromContentAndForgetDroppedObjects)
{
    auto content = std::make_shared<const XmlPart>(XmlPart::parse(QStringLiteral("content.xml"), odpContent("<draw:page/>")));
    auto styles = std::make_shared<const XmlPart>(
        XmlPart::parse(QStringLiteral("styles.xml"), odpStyles(R"~(<style:master-page style:name="A"/>)~")));
    XElement* masterPage = nullptr;
    for (XElement* element : styles->root()->descendants())
        if (element->localName() == u"master-page")
            masterPage = element;
    XElement* pageElement = nullptr;
    for (XElement* element : content->root()->descendants())
        if (element->localName() == u"page")
            pageElement = element;
    ASSERT_TRUE(masterPage && pageElement);

    OdpAnchors anchors(content, nullptr, nullptr, styles);
    EXPECT_TRUE(anchors.isInStyles(*masterPage));
    EXPECT_FALSE(anchors.isInStyles(*pageElement));
    EXPECT_FALSE(OdpAnchors(content, nullptr, nullptr, nullptr).isInStyles(*masterPage));
    const XElement detached(QStringLiteral("draw:rect"));
    EXPECT_FALSE(anchors.isInStyles(detached));

    anchors.elements.put(QStringLiteral("a"), pageElement);
    anchors.elements.put(QStringLiteral("b"), masterPage);
    anchors.textContainers.put(QStringLiteral("a"), pageElement);
    anchors.paragraphs.put(QStringLiteral("a"), {{1, pageElement}});
    anchors.mediaEntries.put(QStringLiteral("a"), QStringLiteral("Pictures/a.png"));
    anchors.forget(QStringLiteral("a"));
    EXPECT_FALSE(anchors.elements.contains(u"a"));
    EXPECT_TRUE(anchors.elements.contains(u"b"));
    EXPECT_FALSE(anchors.textContainers.contains(u"a"));
    EXPECT_FALSE(anchors.paragraphs.contains(u"a"));
    EXPECT_TRUE(anchors.mediaEntries.contains(u"a")); // only the element maps forget
}

TEST(OdpReader, StyleNamesDecode)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Title_20_Slide", "Title Slide"},
        {"a_0_b", "a_0_b"},
        {"a_d800_b", "a_d800_b"},
        {"a_110000_b", "a_110000_b"},
        {"a_2A_b", "a_2A_b"},
        {"_1f600_", "\xF0\x9F\x98\x80"},
        {"x_20__20_y", "x  y"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OdpReader::decodeStyleName(QString::fromLatin1(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(OdpCodec, ReadsThroughTheHandlerAndSavesAnEmptyDiffAsNoEdit)
{
    installFormatCodecs();
    const auto handler = pellavoCodecHandler();
    Package package = openPackage(odpPackage(odpContent("<draw:page/>"), kMasters));
    CancelToken token;
    const model::Presentation presentation = handler->read(package, token);
    EXPECT_EQ(presentation.slides().size(), 1U);
    ASSERT_TRUE(handler->inventory());

    OdpCodec codec;
    EXPECT_TRUE(codec.accepts(package));
    Package pptx = openPackage(pictureDeck());
    EXPECT_FALSE(codec.accepts(pptx));
    CodecDocument document = codec.read(package, token);
    EXPECT_TRUE(dynamic_cast<const OdpAnchors*>(document.anchors.get()));
    const CodecSave saved = codec.patch(package, document, document.presentation, {}, token, {});
    EXPECT_TRUE(saved.edit.isEmpty());
    EXPECT_EQ(saved.document.anchors, document.anchors);
    CodecDocument foreign = document;
    foreign.anchors = nullptr;
    try {
        (void)codec.patch(package, foreign, document.presentation, {}, token, {});
        ADD_FAILURE() << "patched without anchors";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::internal);
    }

    CancelToken cancelled;
    cancelled.cancel();
    try {
        (void)codec.read(package, cancelled);
        ADD_FAILURE() << "a cancelled read went on";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::cancelled);
    }
    installDocumentCodecs({});
}

TEST(OdpCodec, OpensThroughTheDocumentWorker)
{
    installFormatCodecs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deck.odp"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(packageBytes(odpPackage(
            odpContent(R"~(<draw:page><office:annotation/></draw:page><draw:page/>)~"), kMasters)));
    }
    auto actor = DocumentActor::spawn();
    const OpenResult result = actor->open(path).result.get();
    EXPECT_EQ(result.presentation.slides().size(), 2U);
    ASSERT_TRUE(result.inventory);
    EXPECT_EQ(result.inventory->items().size(), 1U);
    actor->close();
    installDocumentCodecs({});
}

namespace {

// Drawing elements the reader turns into one slide object each; notes, forms
// and animation nodes beside them are not objects.
bool corpusIsDrawingElement(QStringView namespaceUri, QStringView localName)
{
    static const std::array<QStringView, 17> drawNames{
        u"frame",   u"custom-shape", u"rect",     u"ellipse",         u"line",    u"connector",
        u"g",       u"polygon",      u"polyline", u"path",            u"circle",  u"measure",
        u"caption", u"control",      u"a",        u"regular-polygon", u"page-thumbnail"};
    if (namespaceUri == u"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0")
        return localName == u"scene";
    return namespaceUri == u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
        && std::find(drawNames.begin(), drawNames.end(), localName) != drawNames.end();
}

// Per draw:page of a content part, the drawing elements directly under it.
std::vector<int> corpusPageElementCounts(const QByteArray& content)
{
    std::vector<int> counts;
    QXmlStreamReader xml(content);
    int depth = 0;
    int pageDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool drawNs = xml.namespaceUri() == u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
            if (pageDepth < 0 && drawNs && xml.name() == u"page") {
                pageDepth = depth;
                counts.push_back(0);
            } else if (depth == pageDepth + 1 && corpusIsDrawingElement(xml.namespaceUri(), xml.name())) {
                ++counts.back();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == pageDepth)
                pageDepth = -1;
            --depth;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return counts;
}

struct CorpusKindCounts {
    int charts = 0;
    int tables = 0;
    int pictures = 0;
    bool operator==(const CorpusKindCounts&) const = default;
};

void corpusCountKinds(const model::Presentation& presentation, const model::Entity& container, CorpusKindCounts& counts)
{
    for (const auto& object : presentation.objectsOf(container)) {
        switch (object->kind()) {
        case model::EntityKind::chartObject: ++counts.charts; break;
        case model::EntityKind::tableObject: ++counts.tables; break;
        case model::EntityKind::imageObject: ++counts.pictures; break;
        default: break;
        }
        if (model::isContainerKind(object->kind()))
            corpusCountKinds(presentation, *object, counts);
    }
}

// Charts, tables and pictures on the slides, inside groups too.
CorpusKindCounts corpusKindCountsOf(const model::Presentation& presentation)
{
    CorpusKindCounts counts;
    for (const auto& slide : presentation.slides())
        corpusCountKinds(presentation, *slide, counts);
    return counts;
}

std::string corpusCountsText(const CorpusKindCounts& counts)
{
    return "charts " + std::to_string(counts.charts) + ", tables " + std::to_string(counts.tables) + ", pictures "
        + std::to_string(counts.pictures);
}

// Decks whose chart, table or picture counts differ between the two corpora,
// with both sides' counts so that any further change still fails.
struct CorpusKnownDifference {
    const char* stem;
    CorpusKindCounts odp;
    CorpusKindCounts pptx;
    const char* reason;
};

const std::array<CorpusKnownDifference, 3> kCorpusKnownDifferences{{
    {"features__steps__test_files__cht-category-access", {4, 0, 0}, {2, 0, 0},
     "two charts have multi-level categories, which PPTX reading keeps as preserved objects; "
     "the ODP file holds them flattened to one category column"},
    {"features__steps__test_files__ph-unpopulated-placeholders", {0, 1, 0}, {0, 0, 0},
     "the PPTX table placeholder is empty; the ODP file holds a real one-cell table in its place"},
    {"features__steps__test_files__shp-picture", {0, 0, 3}, {0, 0, 4},
     "an ellipse-cropped picture is a custom shape with a bitmap fill in the ODP file"},
}};

const CorpusKnownDifference* corpusKnownDifference(const QString& stem)
{
    for (const CorpusKnownDifference& difference : kCorpusKnownDifferences)
        if (stem == QLatin1String(difference.stem))
            return &difference;
    return nullptr;
}

} // namespace

TEST(OdpReader, CountsTheDrawingElementsOfEachPage)
{
    const QByteArray content = R"~(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )~"
        R"~(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:dr3d="urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0" )~"
        R"~(xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0">)~"
        R"~(<office:body><office:presentation>)~"
        R"~(<draw:page><office:forms/><draw:frame/><draw:g><draw:rect/><draw:g><draw:line/></draw:g></draw:g>)~"
        R"~(<draw:a><draw:custom-shape/></draw:a><dr3d:scene/><draw:layer/><anim:par><anim:par/></anim:par>)~"
        R"~(<presentation:notes><draw:page-thumbnail/><draw:frame/></presentation:notes></draw:page>)~"
        R"~(<draw:page/><draw:page><draw:page-thumbnail/><draw:connector/></draw:page>)~"
        R"~(</office:presentation></office:body></office:document-content>)~";
    EXPECT_EQ(corpusPageElementCounts(content), (std::vector<int>{4, 0, 2}));
}

// Every deck opens; each slide holds one object per drawing element of its
// page; charts, tables and pictures match the same deck read as PPTX.
TEST(OdpReader, OpensTheSharedCorpus)
{
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus"));
    const QDir pptxDir(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const QStringList files = dir.entryList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no ODP corpus";
    const bool comparePptx = pptxDir.exists();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Package package = openPackageFile(dir.filePath(name));
        std::optional<OdpDocument> document;
        try {
            document = OdpReader::read(package);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        const model::Presentation& presentation = document->presentation;
        const auto slides = presentation.slides();
        EXPECT_FALSE(slides.empty());

        const std::vector<int> elements = corpusPageElementCounts(package.readBytes(u"content.xml"));
        ASSERT_EQ(elements.size(), slides.size());
        for (size_t i = 0; i < slides.size(); ++i)
            EXPECT_EQ(int(presentation.objectsOf(*slides[i]).size()), elements[i]) << "objects of slide " << i + 1;

        if (!comparePptx)
            continue;
        const QString stem = QFileInfo(name).completeBaseName();
        const QString pptxPath = pptxDir.filePath(stem + QStringLiteral(".pptx"));
        if (!QFileInfo::exists(pptxPath)) {
            ADD_FAILURE() << "no PPTX twin";
            continue;
        }
        Package pptxPackage = openPackageFile(pptxPath);
        CorpusKindCounts pptxCounts;
        try {
            pptxCounts = corpusKindCountsOf(PptxReader::read(pptxPackage).presentation);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "PPTX twin: " << error.what();
            continue;
        }
        const CorpusKindCounts odpCounts = corpusKindCountsOf(presentation);
        if (const CorpusKnownDifference* known = corpusKnownDifference(stem)) {
            EXPECT_EQ(corpusCountsText(odpCounts), corpusCountsText(known->odp)) << known->reason;
            EXPECT_EQ(corpusCountsText(pptxCounts), corpusCountsText(known->pptx)) << known->reason;
        } else {
            EXPECT_EQ(corpusCountsText(odpCounts), corpusCountsText(pptxCounts)) << "ODP against PPTX";
        }
    }
}

} // namespace odp_reader_test
