// Footer settings of another program's decks saved in place: what a page
// shows of the date reads back the same here, and other readers find the
// declaration that says so.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/package/package.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace odp_patch_footers_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::diffOf;
using formats::testing::edited;
using formats::testing::openPackage;

namespace {

std::optional<QByteArray> nativeDeck(const char* name)
{
    QFile file(QStringLiteral(PELLAVO_SHARED_DATA "/odp-native/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

using FooterEdit = std::function<model::SlideFooter(model::SlideFooter)>;

// The deck with the footer of its slide `index` edited, saved in place.
QByteArray savedWithFooter(const QByteArray& deck, size_t index, const FooterEdit& edit)
{
    Package package = openPackage(deck);
    const OdpDocument read = OdpReader::read(package);
    const auto slide = read.presentation.slides().at(index);
    const model::Presentation current =
        edited(read.presentation, {slide->copyWith({.footer = edit(slide->footer())})});
    OdpPatcher patcher(package, read.anchors, read.presentation, current, diffOf(read.presentation, current),
                       [](const model::MediaItem&) { return std::optional<QByteArray>(); });
    return committedPackage(patcher.patch());
}

model::SlideFooter footerOf(const QByteArray& deck, size_t index)
{
    Package package = openPackage(deck);
    return OdpReader::read(package).presentation.slides().at(index)->footer();
}

// What another reader finds for the page: the source of the date declaration
// it names ("current-date", "fixed"), "none" without one, "missing" when the
// name is declared nowhere.
QString declaredDateOf(const QByteArray& deck, size_t index)
{
    Package package = openPackage(deck);
    const XmlPart content = XmlPart::parse(QStringLiteral("content.xml"), package.readBytes(u"content.xml"));
    const XElement* presentation =
        content.root()->element(kOdfOfficeNs, u"body")->element(kOdfOfficeNs, u"presentation");
    const auto pages = presentation->elements(kOdfDrawNs, u"page").toVector();
    const std::optional<QString> used = pages.at(index)->attribute(kOdfPresentationNs, u"use-date-time-name");
    if (!used)
        return QStringLiteral("none");
    for (const XElement* decl : presentation->elements(kOdfPresentationNs, u"date-time-decl"))
        if (decl->attribute(kOdfPresentationNs, u"name") == *used)
            return decl->attribute(kOdfPresentationNs, u"source").value_or(QStringLiteral("current-date"));
    return QStringLiteral("missing");
}

int dateDeclarationsOf(const QByteArray& deck)
{
    Package package = openPackage(deck);
    return int(QString::fromUtf8(package.readBytes(u"content.xml")).count(QStringLiteral("<presentation:date-time-decl")));
}

model::SlideFooter followingTheDay(model::SlideFooter footer)
{
    footer.showDate = true;
    footer.fixedDate.reset();
    return footer;
}

model::SlideFooter fixedOn(model::SlideFooter footer)
{
    footer.showDate = true;
    footer.fixedDate = QStringLiteral("1/2/2025");
    return footer;
}

struct DateCase {
    const char* deck;
    size_t slide;
    FooterEdit edit;
    std::optional<QString> fixedDate; // read back
    const char* declared;             // declaredDateOf the saved page
    int addedDeclarations;
};

// Beehive's pages show their date with no declaration (an empty date, as its
// maker draws it); Blue_Curve's name one that follows the day; Focus's first
// page hides its date and names none.
const DateCase kDateCases[] = {
    {"Beehive.odp", 0, followingTheDay, std::nullopt, "current-date", 1},
    {"Blue_Curve.odp", 1, fixedOn, QStringLiteral("1/2/2025"), "fixed", 1},
    {"Focus.odp", 0, followingTheDay, std::nullopt, "current-date", 1},
};

} // namespace

TEST(OdpPatchFooters, ADateSetToFollowTheDayReadsBackSoInAnotherProgramsDeck)
{
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(c.deck);
        const std::optional<QByteArray> deck = nativeDeck(c.deck);
        if (!deck)
            GTEST_SKIP() << "no maker's decks";
        const QByteArray saved = savedWithFooter(*deck, c.slide, c.edit);
        const model::SlideFooter footer = footerOf(saved, c.slide);
        EXPECT_TRUE(footer.showDate);
        EXPECT_EQ(footer.fixedDate, c.fixedDate);
        EXPECT_EQ(declaredDateOf(saved, c.slide), QString::fromLatin1(c.declared));
        EXPECT_EQ(dateDeclarationsOf(saved), dateDeclarationsOf(*deck) + c.addedDeclarations);
    }
}

// A page set back to follow the day takes the deck's own declaration again,
// with the date style its maker gave it; a page whose date is hidden keeps it.
TEST(OdpPatchFooters, APageBackToTheCurrentDateReusesTheDecksDeclaration)
{
    const std::optional<QByteArray> deck = nativeDeck("Blue_Curve.odp");
    if (!deck)
        GTEST_SKIP() << "no maker's decks";
    ASSERT_EQ(declaredDateOf(*deck, 1), QStringLiteral("current-date"));
    const QByteArray fixed = savedWithFooter(*deck, 1, fixedOn);
    const QByteArray back = savedWithFooter(fixed, 1, followingTheDay);
    EXPECT_EQ(footerOf(back, 1).fixedDate, std::nullopt);
    EXPECT_EQ(declaredDateOf(back, 1), QStringLiteral("current-date"));
    Package package = openPackage(back);
    const QString content = QString::fromUtf8(package.readBytes(u"content.xml"));
    EXPECT_EQ(content.count(QStringLiteral("presentation:source=\"current-date\"")), 1);
    EXPECT_TRUE(content.contains(QStringLiteral("presentation:use-date-time-name=\"dtd1\"")));

    const QByteArray hidden = savedWithFooter(*deck, 1, [](model::SlideFooter footer) {
        footer.showDate = false;
        return footer;
    });
    EXPECT_FALSE(footerOf(hidden, 1).showDate);
    EXPECT_EQ(declaredDateOf(hidden, 1), QStringLiteral("current-date"));
    EXPECT_EQ(footerOf(savedWithFooter(hidden, 1, followingTheDay), 1).fixedDate, std::nullopt);
}

} // namespace odp_patch_footers_test
