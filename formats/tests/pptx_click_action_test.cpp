/*
 * Checks how a click element from a presentation becomes a link action, and which features are
 * reported as refused on the way. Each test fills an in-memory fixture with relationships and
 * slides, wraps an attribute string in a small XML element, and passes its root with the fixture's
 * lookups to linkActionOf. The outcome is no action, a usable link, or a preserved action whose
 * kind and extras keep the source data. Refusals pile up in the fixture, so a test that needs a
 * clean list makes a new one.
 */
#include "formats/pptx/pptx_click_action.h"

#include "xml_test_support.h"

#include <QStringList>

#include <map>

namespace pptx_click_action_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ExtraItem;
using pellavo::model::LinkAction;
using pellavo::model::PreservedAction;
using pellavo::model::RelativeSlide;
using pellavo::model::RelativeSlideLink;
using pellavo::model::SlideLink;
using pellavo::model::SourceFormat;
using pellavo::model::UrlLink;

namespace {

// A part with a few relationships and a slide table; refusals are collected.
struct Reading {
    // Keyed by relationship id, such as rId2.
    std::map<QString, PptxLinkTarget> relationships;
    // Maps a slide's part path to the id a SlideLink carries, such as ppt/slides/slide7.xml to
    // s_7.
    std::map<QString, QString> slides;
    QStringList refused;

    // The callbacks capture this, so the fixture must outlive the returned lookups. They read the
    // maps when called, so entries added later are still seen.
    PptxClickLookups lookups()
    {
        return PptxClickLookups{
            [this](const QString& feature) { refused << feature; },
            [this](QStringView id) -> std::optional<PptxLinkTarget> {
                const auto found = relationships.find(id.toString());
                // A missing id is answered with nullopt, which lets a test tell an unknown
                // relationship from one with an empty target.
                if (found == relationships.end())
                    return std::nullopt;
                return found->second;
            },
            [this](QStringView entry) -> std::optional<QString> {
                const auto found = slides.find(entry.toString());
                if (found == slides.end())
                    return std::nullopt;
                return found->second;
            },
        };
    }

    // The attributes are pasted into the XML as they stand, so callers must escape them: an
    // ampersand has to be written as &amp;.
    std::optional<LinkAction> read(const QString& attributes)
    {
        XmlPart part = parseText(
            QStringLiteral("<a:hlinkClick xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" %1/>")
                .arg(attributes));
        return linkActionOf(part.root(), lookups());
    }
};

// Returns a marker that equals no expected kind when the action is empty or of another type, so a
// wrong result shows up as a failed comparison instead of an access to an absent value.
QString preservedKind(const std::optional<LinkAction>& action)
{
    if (!action || !action->is<PreservedAction>())
        return QStringLiteral("<not preserved>");
    return action->as<PreservedAction>().action;
}

} // namespace

TEST(PptxClickAction, NothingToDoGivesNoActionAndNoReport)
{
    Reading r;
    EXPECT_FALSE(r.read(QString()).has_value());
    EXPECT_FALSE(r.read(QStringLiteral("action=\"ppaction://noaction\"")).has_value());
    EXPECT_FALSE(r.read(QStringLiteral("r:id=\"rId404\"")).has_value()); // unknown relationship
    EXPECT_FALSE(linkActionOf(nullptr, r.lookups()).has_value());
    // One check covers all four calls above, since they share the same list.
    EXPECT_TRUE(r.refused.isEmpty());
}

TEST(PptxClickAction, ShowJumpsBecomeRelativeSlideLinks)
{
    Reading r;
    const std::pair<const char16_t*, RelativeSlide> cases[] = {
        {u"firstslide", RelativeSlide::first},
        {u"lastslide", RelativeSlide::last},
        {u"nextslide", RelativeSlide::next},
        {u"previousslide", RelativeSlide::previous},
    };
    for (const auto& [word, target] : cases) {
        const auto action =
            r.read(QStringLiteral("action=\"ppaction://hlinkshowjump?jump=%1\"").arg(QString::fromUtf16(word)));
        ASSERT_TRUE(action.has_value());
        // Compares the whole value, so both the link type and its direction must match.
        EXPECT_EQ(*action, LinkAction(RelativeSlideLink{target}));
    }
    EXPECT_TRUE(r.refused.isEmpty());

    // Case matters: the capitalised word is not known.
    const auto odd = r.read(QStringLiteral("action=\"ppaction://hlinkshowjump?jump=NextSlide\""));
    EXPECT_EQ(preservedKind(odd), QStringLiteral("showJump"));
    // The loop left the list empty, so this proves exactly one report, made under the general name
    // action.
    EXPECT_EQ(r.refused, QStringList{QStringLiteral("action")});
    EXPECT_EQ(odd->as<PreservedAction>().extras.items(),
              (std::vector<ExtraItem>{{QStringLiteral("link"), QStringLiteral("action"),
                                       QStringLiteral("ppaction://hlinkshowjump?jump=NextSlide")}}));
}

TEST(PptxClickAction, SlideJumpsResolveThroughTheSlideTable)
{
    Reading r;
    // The slide table is searched by the third value, the full part path; the first is the target
    // as written and is what a preserved action keeps.
    r.relationships[QStringLiteral("rId2")] = {QStringLiteral("slide7.xml"), false,
                                               QStringLiteral("ppt/slides/slide7.xml")};
    r.relationships[QStringLiteral("rId3")] = {QStringLiteral("slide8.xml"), false,
                                               QStringLiteral("ppt/slides/slide8.xml")};
    r.slides[QStringLiteral("ppt/slides/slide7.xml")] = QStringLiteral("s_7");
    EXPECT_EQ(r.read(QStringLiteral("action=\"ppaction://hlinksldjump\" r:id=\"rId2\"")),
              LinkAction(SlideLink{QStringLiteral("s_7")}));
    // Not in the table (as on a master read before the slides): preserved quietly.
    const auto missing = r.read(QStringLiteral("action=\"ppaction://hlinksldjump\" r:id=\"rId3\""));
    EXPECT_EQ(preservedKind(missing), QStringLiteral("slide"));
    const auto& extras = missing->as<PreservedAction>().extras;
    EXPECT_EQ(extras.format(), SourceFormat::pptx);
    // Both parts of the link survive: the action string and the short target slide8.xml, not the
    // resolved path.
    EXPECT_EQ(extras.items(),
              (std::vector<ExtraItem>{
                  {QStringLiteral("link"), QStringLiteral("action"), QStringLiteral("ppaction://hlinksldjump")},
                  {QStringLiteral("link"), QStringLiteral("target"), QStringLiteral("slide8.xml")}}));
    EXPECT_TRUE(r.refused.isEmpty());
}

TEST(PptxClickAction, OtherActionsArePreservedByKindAndRefused)
{
    struct Case {
        const char16_t* action;
        const char16_t* kind;
        const char16_t* feature;
    };
    const Case cases[] = {
        {u"ppaction://customshow?id=0&amp;return=true", u"customshow", u"action"},
        {u"ppaction://macro?name=Run", u"macro", u"macro"},
        {u"ppaction://media", u"media", u"action"},
        {u"ppaction://hlinksldjump?x=1", u"hlinksldjump", u"action"},
        {u"ppaction://", u"unknown", u"action"},
        {u"javascript:alert(1)", u"unknown", u"action"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps earlier refusals out of the exact list comparison
        // below.
        Reading r;
        const auto action = r.read(QStringLiteral("action=\"%1\"").arg(QString::fromUtf16(c.action)));
        EXPECT_EQ(preservedKind(action), QString::fromUtf16(c.kind)) << QString::fromUtf16(c.action).toStdString();
        EXPECT_EQ(r.refused, QStringList{QString::fromUtf16(c.feature)});
    }
}

TEST(PptxClickAction, ExternalTargetsBecomeUrlsOnlyWhenSafeAndShort)
{
    struct Case {
        QString target;
        bool external;
        QString kind; // empty: a UrlLink
    };
    const Case cases[] = {
        {QStringLiteral("https://example.org/a"), true, QString()},
        {QStringLiteral("HTTP://EXAMPLE.ORG"), true, QString()},
        {QStringLiteral("  mailto:someone@example.org"), true, QString()},
        {QStringLiteral("file:///etc/passwd"), true, QStringLiteral("unsafeLink")},
        {QString(), true, QStringLiteral("unsafeLink")},
        {QStringLiteral("https://example.org/") + QString(2001 - 20, u'x'), true, QStringLiteral("longLink")},
        {QStringLiteral("https://example.org/") + QString(2000 - 20, u'x'), true, QString()},
        {QStringLiteral("../embeddings/doc.docx"), false, QStringLiteral("file")},
    };
    for (const auto& c : cases) {
        Reading r;
        r.relationships[QStringLiteral("rId1")] = {c.target, c.external, std::nullopt};
        const auto action = r.read(QStringLiteral("r:id=\"rId1\""));
        // The checks below dereference the action, so an empty one must end the test here.
        ASSERT_TRUE(action.has_value()) << c.target.toStdString();
        if (c.kind.isEmpty()) {
            EXPECT_EQ(*action, LinkAction(UrlLink{c.target})); // kept unchanged, spaces included
            EXPECT_TRUE(r.refused.isEmpty());
        } else {
            EXPECT_EQ(preservedKind(action), c.kind) << c.target.size();
            EXPECT_EQ(r.refused, QStringList{QStringLiteral("action")});
            // With no action attribute on the element there is one item to keep, against two for
            // the unresolved slide jump.
            EXPECT_EQ(action->as<PreservedAction>().extras.items().size(), 1u);
        }
    }
}

TEST(PptxClickAction, WebOrMailUrlTest)
{
    // The scheme and its colon are enough; nothing has to follow.
    EXPECT_TRUE(isWebOrMailUrl(u"http:"));
    // Leading tabs and spaces are skipped and letter case is ignored.
    EXPECT_TRUE(isWebOrMailUrl(u"\t HttpS://x"));
    EXPECT_TRUE(isWebOrMailUrl(u"MAILTO:a@b"));
    EXPECT_FALSE(isWebOrMailUrl(u"ftp://x"));
    // Beginning with http does not suffice, because the colon must come right after the scheme.
    EXPECT_FALSE(isWebOrMailUrl(u"httpx://x"));
    EXPECT_FALSE(isWebOrMailUrl(u""));
}

} // namespace pptx_click_action_test
