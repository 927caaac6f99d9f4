// Media frames patched in place: plug-in link, poster and playback parameters.
#include "formats/odp/odf_names.h"
#include "formats/odp/patch/odp_media_patch.h"
#include "formats/tests/xml_test_support.h"
#include "model/objects/media_object.h"
#include "model/objects/object_base.h"

#include <gtest/gtest.h>

#include <map>

namespace odp_media_patch_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString kOwn = QStringLiteral("urn:quorvane:names:pellavo:1.0");

// Id, base properties and start mode are the same in each object built here, so a before and after
// pair differs just in what the caller passes.
model::MediaObject video(double volume, bool loop = false, std::optional<QString> poster = std::nullopt,
                         QString media = QStringLiteral("m1"))
{
    return model::MediaObject(QStringLiteral("v1"), model::ObjectBase(), std::move(media), std::move(poster),
                              model::MediaStart::onClick, loop, volume);
}

// The frame is the root element. The plug-in attributes are pasted right behind the href, so they
// have to begin with a space; the last argument holds siblings that follow the plug-in.
// Media/a.mp4 is the path that kPaths gives for m1, the default media of video.
XmlPart framePart(const QString& pluginChildren, const QString& pluginAttrs = {}, const QString& after = {})
{
    return XmlPart::parse(
        QStringLiteral("content.xml"),
        (QStringLiteral("<draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><draw:plugin xlink:href=\"Media/a.mp4\"")
         + pluginAttrs + u'>' + pluginChildren + QStringLiteral("</draw:plugin>") + after
         + QStringLiteral("</draw:frame>"))
            .toUtf8());
}

// The map drops the order of the params, so names and values alone are compared. Each param needs
// a name; a missing value reads as empty.
std::map<QString, QString> paramsOf(const XElement& plugin)
{
    std::map<QString, QString> out;
    for (const XElement* p : plugin.elements(kDraw, u"param"))
        out[*p->attribute(kDraw, u"name")] = p->attribute(kDraw, u"value").value_or(QString());
    return out;
}

// An id other than these three has no path, which the failure cases use with "nowhere".
const OdpMediaPatch::PathLookup kPaths = [](const QString& id) -> std::optional<QString> {
    if (id == u"m1")
        return QStringLiteral("Media/a.mp4");
    if (id == u"m2")
        return QStringLiteral("Media/b.mp4");
    if (id == u"p1")
        return QStringLiteral("Pictures/p.png");
    return std::nullopt;
};

} // namespace

TEST(OdpMediaPatch, WritesVolumeAndLoop)
{
    const QString full = QStringLiteral("<draw:param draw:name=\"Loop\" draw:value=\"false\"/>"
                                        "<draw:param draw:name=\"VolumeDB\" draw:value=\"0\"/>");
    struct Case {
        const char* name;
        QString children;
        QString pluginAttrs;
        model::MediaObject before;
        model::MediaObject after;
        std::map<QString, QString> params;
        std::optional<QString> ownVolume;
    };
    // Volume 0.5 is 20 log10(0.5), about -6.02 dB, written as -6; as that is no longer exactly
    // 0.5, the pellavo attribute holds the exact value. Volume 0 has no finite decibel value, so
    // Mute is set, VolumeDB stays at 0 and the exact volume goes. When just the loop changes,
    // VolumeDB stays and no Mute is added.
    const Case cases[] = {
        {"half volume", full, {}, video(1.0), video(0.5),
         {{QStringLiteral("Loop"), QStringLiteral("false")}, {QStringLiteral("VolumeDB"), QStringLiteral("-6")},
          {QStringLiteral("Mute"), QStringLiteral("false")}},
         QStringLiteral("0.5")},
        {"muted keeps its decibels, drops the exact volume",
         full + QStringLiteral("<draw:param draw:name=\"Mute\" draw:value=\"false\"/>"),
         QStringLiteral(" xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\" pellavo:volume=\"0.5\""), video(0.5),
         video(0.0),
         {{QStringLiteral("Loop"), QStringLiteral("false")}, {QStringLiteral("VolumeDB"), QStringLiteral("0")},
          {QStringLiteral("Mute"), QStringLiteral("true")}},
         std::nullopt},
        {"loop only", full, {}, video(1.0), video(1.0, true),
         {{QStringLiteral("Loop"), QStringLiteral("true")}, {QStringLiteral("VolumeDB"), QStringLiteral("0")}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        XmlPart part = framePart(c.children, c.pluginAttrs);
        OdfNames names(part.root());
        OdpMediaPatch::mediaFrame(c.before, c.after, *part.root(), names, kPaths);
        // Reading the frame again from its bytes checks what was written out. In the first case
        // the source does not declare the pellavo namespace, so the volume is found only if the
        // declaration was written too.
        XmlPart again = XmlPart::parse(QStringLiteral("content.xml"), part.bytes());
        const XElement* plugin = again.root()->element(kDraw, u"plugin");
        EXPECT_EQ(paramsOf(*plugin), c.params) << c.name;
        EXPECT_EQ(plugin->attribute(kOwn, u"volume"), c.ownVolume) << c.name;
    }
}

TEST(OdpMediaPatch, UnchangedParametersLeaveTheFrameAsItWas)
{
    // The patch itself writes true in small letters, yet TRUE must stay as it is, and no Mute may
    // be added, when before and after agree.
    XmlPart part = framePart(QStringLiteral("<draw:param draw:name=\"Loop\" draw:value=\"TRUE\"/>"
                                            "<draw:param draw:name=\"VolumeDB\" draw:value=\"-6\"/>"),
                             QStringLiteral(" xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\" pellavo:volume=\"0.5\""));
    OdfNames names(part.root());
    OdpMediaPatch::mediaFrame(video(0.5, true), video(0.5, true), *part.root(), names, kPaths);
    EXPECT_FALSE(part.changed());
}

TEST(OdpMediaPatch, SwapsMediaAndPoster)
{
    // The title behind the plug-in makes the place of the new picture visible: appended at the
    // end, it would come after the title.
    XmlPart part = framePart({}, {}, QStringLiteral("<svg:title xmlns:svg=\"urn:x\">t</svg:title>"));
    OdfNames names(part.root());
    OdpMediaPatch::mediaFrame(video(1.0), video(1.0, false, QStringLiteral("p1"), QStringLiteral("m2")), *part.root(),
                              names, kPaths);
    XmlPart again = XmlPart::parse(QStringLiteral("content.xml"), part.bytes());
    const XElement* plugin = again.root()->element(kDraw, u"plugin");
    EXPECT_EQ(plugin->attribute(kXlink, u"href"), QStringLiteral("Media/b.mp4"));
    // The sample plug-in has no mime type, so it must have been added along with the new link.
    EXPECT_EQ(plugin->attribute(kDraw, u"mime-type"), QStringLiteral("application/vnd.sun.star.media"));
    // The poster lands right after the plug-in.
    const std::vector<XNodePtr> children = again.root()->children();
    ASSERT_EQ(children.size(), 3u);
    const XElement& image = children[1]->as<XElement>();
    EXPECT_TRUE(image.isNamed(kDraw, u"image"));
    EXPECT_EQ(image.attribute(kXlink, u"href"), QStringLiteral("Pictures/p.png"));
    EXPECT_EQ(image.attribute(kXlink, u"actuate"), QStringLiteral("onLoad"));

    // Clearing the poster takes the picture away again.
    OdfNames againNames(again.root());
    // The names come from the reparsed tree, since this is the one being patched. Both objects use
    // m1, so the poster is their one difference.
    OdpMediaPatch::mediaFrame(video(1.0, false, QStringLiteral("p1")), video(1.0), *again.root(), againNames, kPaths);
    EXPECT_FALSE(again.root()->element(kDraw, u"image"));
}

TEST(OdpMediaPatch, ReportsFramesItCannotPatch)
{
    struct Case {
        const char* name;
        QString frame;
        model::MediaObject after;
        const char* reason;
    };
    // This frame has a plug-in, so the media and poster cases get past the plug-in check and fail
    // at their own step.
    const QString plain = QStringLiteral(
        "<draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><draw:plugin/></draw:frame>");
    const Case cases[] = {
        {"no plug-in",
         QStringLiteral("<draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"/>"), video(0.5),
         "media.plugin"},
        {"media without entry", plain, video(1.0, false, std::nullopt, QStringLiteral("nowhere")), "media"},
        {"poster without entry", plain, video(1.0, false, QStringLiteral("nowhere")), "media.poster"},
    };
    for (const Case& c : cases) {
        XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), c.frame.toUtf8());
        OdfNames names(part.root());
        try {
            OdpMediaPatch::mediaFrame(video(1.0), c.after, *part.root(), names, kPaths);
            // Reached when nothing was thrown; it records the failure and lets the remaining cases
            // run.
            ADD_FAILURE() << c.name;
        } catch (const XmlStateError& e) {
            // The message is a short key for what could not be patched, so its exact text is
            // compared.
            EXPECT_STREQ(e.what(), c.reason) << c.name;
        }
    }
}

} // namespace odp_media_patch_test
