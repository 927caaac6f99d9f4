/*
 * Checks LinkAction as a value that holds one of several kinds of link: slide, relative slide, URL
 * or preserved. A table of pairs drives equality and hashing together, and separate tests pin the
 * exact text forms and the checked access by kind. The helper supplies kept markup, so two
 * preserved actions can differ in that data alone.
 */
#include "model/entity/link_action.h"

#include "model/base/hash.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace link_action_test {

using namespace pellavo::model;

namespace {

// Wraps the markup in a single pptx item under fixed names, so two results can differ only in the
// markup passed in.
Extras keptMarkup(const QString& xml)
{
    return Extras(SourceFormat::pptx, {ExtraItem{QStringLiteral("hlinkClick"), QStringLiteral("action"), xml}});
}

} // namespace

TEST(LinkAction, ComparesKindThenTheKindsOwnFields)
{
    struct Row {
        LinkAction a;
        LinkAction b;
        bool equal;
    };
    const Row rows[] = {
        {SlideLink{"s1"}, SlideLink{"s1"}, true},
        {SlideLink{"s1"}, SlideLink{"s2"}, false},
        {RelativeSlideLink{RelativeSlide::next}, RelativeSlideLink{RelativeSlide::next}, true},
        {RelativeSlideLink{RelativeSlide::next}, RelativeSlideLink{RelativeSlide::previous}, false},
        {UrlLink{"https://a.example"}, UrlLink{"https://a.example"}, true},
        {UrlLink{"https://a.example"}, UrlLink{"https://b.example"}, false},
        // Different kinds never compare equal, even over the same text.
        {SlideLink{"first"}, RelativeSlideLink{RelativeSlide::first}, false},
        {SlideLink{"x"}, UrlLink{"x"}, false},
        {UrlLink{"x"}, PreservedAction{"x", {}}, false},
        {PreservedAction{"showJump", keptMarkup("<a/>")}, PreservedAction{"showJump", keptMarkup("<a/>")}, true},
        // The kept data is part of the value.
        {PreservedAction{"showJump", keptMarkup("<a/>")}, PreservedAction{"showJump", keptMarkup("<b/>")}, false},
        {PreservedAction{"showJump", {}}, PreservedAction{"slide", {}}, false},
    };
    // The printed texts identify a failing row, but preserved actions print without their kept
    // markup, so the "<a/>" and "<b/>" values look the same in a message.
    for (const auto& r : rows) {
        EXPECT_EQ(r.a == r.b, r.equal) << r.a.toString().toStdString() << " vs " << r.b.toString().toStdString();
        // Equal values must hash alike or hashed containers would lose them. Unequal rows make no
        // demand on the hash, since collisions are allowed.
        if (r.equal) {
            EXPECT_EQ(r.a.hash(), r.b.hash()) << r.a.toString().toStdString();
        }
    }
}

TEST(LinkAction, TextForms)
{
    EXPECT_EQ(LinkAction(SlideLink{"s7"}).toString(), QStringLiteral("SlideLink(s7)"));
    EXPECT_EQ(LinkAction(RelativeSlideLink{RelativeSlide::previous}).toString(),
              QStringLiteral("RelativeSlideLink(previous)"));
    EXPECT_EQ(LinkAction(UrlLink{"https://a.example/x?y=1"}).toString(),
              QStringLiteral("UrlLink(https://a.example/x?y=1)"));
    EXPECT_EQ(LinkAction(PreservedAction{"unknown", keptMarkup("<a/>")}).toString(),
              QStringLiteral("PreservedAction(unknown)"));
}

TEST(LinkAction, KindAccessIsChecked)
{
    const LinkAction link = UrlLink{"https://a.example"};
    EXPECT_EQ(link.kind(), LinkKind::url);
    EXPECT_TRUE(link.is<UrlLink>());
    EXPECT_EQ(link.as<UrlLink>().url, QStringLiteral("https://a.example"));
    // Asking for the wrong kind has two outcomes: find gives a null pointer to test, while as
    // throws.
    EXPECT_EQ(link.find<SlideLink>(), nullptr);
    EXPECT_THROW((void)link.as<SlideLink>(), std::logic_error);
    EXPECT_EQ(LinkAction(RelativeSlideLink{RelativeSlide::last}).kind(), LinkKind::relativeSlide);
    EXPECT_EQ(LinkAction(PreservedAction{}).kind(), LinkKind::preserved);
}

} // namespace link_action_test
