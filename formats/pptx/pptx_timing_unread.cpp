/*
 * Decides whether a slide's p:timing holds animation beyond media playback, and marks a model
 * slide accordingly. One function walks the parsed tree and stops at the first node that counts.
 * Another supplies an effect-free timeline with one marker item in its extras, and the last looks
 * for that item on a slide, through the same two constants. Attaching the timeline is left to the
 * caller.
 */
#include "formats/pptx/pptx_timing_unread.h"

#include "formats/pptx/pptx_timing.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_timeline.h"
#include "model/document/slide.h"
#include "model/entity/extras.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

namespace {

const QString kUnreadTimingKey = QStringLiteral("timing");
const QString kUnreadTimingName = QStringLiteral("unread");

// Time nodes that act: each one is an animation whatever frames it.
constexpr std::array<QStringView, 7> kActingTimeNodes{u"anim",     u"animClr", u"animEffect", u"animMotion",
                                                     u"animRot",  u"animScale", u"set"};

// The preset class of the nearest effect node around a time node, if any.
std::optional<QString> enclosingPresetClass(const XElement& node)
{
    // Starts at the parent and passes over a p:cTn without presetClass, so the nearest one that
    // states a class answers.
    for (XParent* up = node.parent(); up; up = up->parent()) {
        const XElement* element = up->tryAs<XElement>();
        if (!element)
            break;
        if (isP(element, u"cTn"))
            if (auto presetClass = element->attr(u"presetClass"))
                return presetClass;
        if (isP(element, u"timing"))
            break;
    }
    // None differs from "mediacall", so a p:cmd with no classed time node around it counts as
    // unread.
    return std::nullopt;
}

} // namespace

bool pptxTimingHasUnreadAnimation(const XElement& slideRoot)
{
    const XElement* timing = pChild(&slideRoot, u"timing");
    if (!timing)
        return false;
    for (const XElement* e : timing->descendants()) {
        // Another namespace may use a local name such as "set"; its element is skipped, but the p
        // elements below it are still visited.
        if (e->namespaceUri() != PptxNamespaces::p)
            continue;
        const QStringView name = e->localName();
        if (std::find(kActingTimeNodes.begin(), kActingTimeNodes.end(), name) != kActingTimeNodes.end())
            return true;
        // The media reader takes the start of a clip from its media call.
        if (name == u"cmd" && enclosingPresetClass(*e) != u"mediacall")
            return true;
        // A clip's own playback node is media; any other sound is an effect's.
        if ((name == u"audio" || name == u"video") && !PptxTiming::isMediaNode(*e))
            return true;
        if (name == u"cTn") {
            // A class such as "entr" is enough by itself, even when the effect holds no acting
            // node; a p:cTn without the attribute decides nothing.
            const auto presetClass = e->attr(u"presetClass");
            if (presetClass && *presetClass != u"mediacall")
                return true;
        }
    }
    return false;
}

const model::Ref<model::AnimationTimeline>& pptxUnreadTimingTimeline()
{
    static const model::Ref<model::AnimationTimeline> marked = model::makeRef<model::AnimationTimeline>(
        model::AnimationTimeline{{},
                                 model::Extras(model::SourceFormat::pptx,
                                               {model::ExtraItem{kUnreadTimingKey, kUnreadTimingName, QString()}})});
    return marked;
}

bool pptxSlideTimingUnread(const model::Slide& slide)
{
    const model::Extras& extras = slide.timeline()->extras;
    // An equal key and name in extras of another format is not this marker.
    if (extras.format() != model::SourceFormat::pptx)
        return false;
    for (const model::ExtraItem& item : extras.items())
        if (item.key == kUnreadTimingKey && item.name == kUnreadTimingName)
            return true;
    return false;
}

} // namespace pellavo::formats
