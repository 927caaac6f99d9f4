/*
 * Derives a shape's media playback settings from two places: its nvPr, which holds the media file
 * element and a p14:media extension, and the slide's p:timing tree, which holds the media node and
 * the clip calls. options() looks up the media node by shape id and reads loop, volume and extra
 * option names from it and the extension. startOf() gathers the shape's calls and tests whether
 * one of them runs in the first group of the main sequence. No state is kept between calls, and
 * the element pointers returned point into the tree passed in.
 */
#include "formats/pptx/pptx_media.h"
#include "formats/timing/pptx_timing.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::formats {

namespace {

constexpr std::array<QStringView, 5> kMediaFiles{u"videoFile", u"audioFile", u"wavAudioFile", u"quickTimeFile",
                                                 u"audioCd"};

// Looks only at direct children, and the namespace has to match along with the local name. The
// first match in document order wins.
const XElement* firstMediaFile(const XElement* nvPr)
{
    if (!nvPr)
        return nullptr;
    for (const auto& node : nvPr->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (child && child->namespaceUri() == PptxNamespaces::a
            && std::find(kMediaFiles.begin(), kMediaFiles.end(), child->localName()) != kMediaFiles.end())
            return child;
    }
    return nullptr;
}

const XElement* mediaExtension(const XElement& nvPr)
{
    const XElement* extLst = pChild(&nvPr, u"extLst");
    if (!extLst)
        return nullptr;
    for (const XElement* e : extLst->descendants())
        if (e->isNamed(PptxNamespaces::p14, u"media"))
            return e;
    return nullptr;
}

// Only a definite true counts: an empty result compares unequal to true and so reads as off.
bool isOn(const std::optional<QString>& value)
{
    return onOffValue(value) == std::optional<bool>(true);
}

const XElement* timingOf(const XElement& root)
{
    return pChild(&root, u"timing");
}

const XElement* firstSpTarget(const XElement& element)
{
    for (const XElement* e : element.descendants())
        if (isP(e, u"spTgt"))
            return e;
    return nullptr;
}

// Without a cMediaNode the volume is 1.0, whereas a cMediaNode that lacks vol gets the 0.5 default
// of PptxMediaTiming::volume.
double volumeOf(const XElement* mediaNode)
{
    const XElement* cMediaNode = pChild(mediaNode, u"cMediaNode");
    if (!cMediaNode)
        return 1.0;
    return PptxMediaTiming::volume(cMediaNode->attr(u"vol"), cMediaNode->attr(u"mute"));
}

} // namespace

// ---------------------------------------------------------------- media timing

bool PptxMediaTiming::isCall(const XElement& element)
{
    const XElement* cTn = isP(&element, u"par") ? pChild(&element, u"cTn") : nullptr;
    return cTn && cTn->attr(u"presetClass") == u"mediacall";
}

// Searches the whole p:timing, so calls in interactive sequences are found as well as those in the
// main sequence. A call belongs to the shape named by its first spTgt; further targets inside it
// are not considered.
std::vector<XElement*> PptxMediaTiming::calls(const XElement& root, const QString& shapeId)
{
    std::vector<XElement*> found;
    const XElement* timing = timingOf(root);
    if (!timing)
        return found;
    for (XElement* e : timing->descendants()) {
        if (!isCall(*e))
            continue;
        const XElement* target = firstSpTarget(*e);
        if (target && target->attr(u"spid") == shapeId)
            found.push_back(e);
    }
    return found;
}

XElement* PptxMediaTiming::mediaNodeFor(const XElement& root, const QString& shapeId)
{
    const XElement* timing = timingOf(root);
    if (!timing)
        return nullptr;
    for (XElement* e : timing->descendants()) {
        if (!PptxTiming::isMediaNode(*e))
            continue;
        // isMediaNode has just checked this same path, so target cannot be null below. Relaxing
        // that check would break the dereference.
        const XElement* target = pChild(pChild(pChild(e, u"cMediaNode"), u"tgtEl"), u"spTgt");
        if (target->attr(u"spid") == shapeId)
            return e;
    }
    return nullptr;
}

double PptxMediaTiming::volume(const std::optional<QString>& vol, const std::optional<QString>& mute)
{
    const QString muted = mute.value_or(QString()).trimmed();
    if (muted == u"1" || muted == u"true" || muted == u"on")
        return 0.0;
    // The scale runs to 100000, so the default gives 0.5. A percent sign is cut off and the number
    // multiplied by 1000: "80%" becomes 80000 and returns 0.8. A plain "120000" is clamped to
    // 100000 and returns 1.0. Text that yields no finite number keeps the default.
    double volume = 50000;
    if (vol) {
        QString trimmed = vol->trimmed();
        double scale = 1;
        if (trimmed.endsWith(QLatin1Char('%'))) {
            trimmed.chop(1);
            scale = 1000;
        }
        if (const auto value = readDecimalReal(trimmed); value && std::isfinite(*value * scale))
            volume = std::round(std::clamp(*value * scale, 0.0, 100000.0));
    }
    return std::clamp(volume / 100000.0, 0.0, 1.0);
}

bool hasMediaFile(const XElement* nvPr)
{
    return firstMediaFile(nvPr) != nullptr;
}

QStringList mediaRelationshipIds(const XElement& nvPr)
{
    QStringList ids;
    const auto add = [&ids](const std::optional<QString>& id) {
        if (id)
            ids.append(*id);
    };
    // The extension's ids come first, embed before link, then those of the plain file element,
    // link before embed. An id present in both places is listed twice.
    if (const XElement* extension = mediaExtension(nvPr)) {
        add(extension->relationshipAttr(u"embed"));
        add(extension->relationshipAttr(u"link"));
    }
    if (const XElement* file = firstMediaFile(&nvPr)) {
        add(file->relationshipAttr(u"link"));
        add(file->relationshipAttr(u"embed"));
    }
    return ids;
}

PptxMediaOptions PptxMediaTiming::options(const XElement& root, const std::optional<QString>& shapeId,
                                          const XElement& nvPr)
{
    const XElement* node = shapeId ? mediaNodeFor(root, *shapeId) : nullptr;
    PptxMediaOptions result;
    const XElement* cMediaNode = pChild(node, u"cMediaNode");
    // A finite repeatCount does not count as looping; only "indefinite" does.
    result.loop = pChild(cMediaNode, u"cTn") && pChild(cMediaNode, u"cTn")->attr(u"repeatCount") == u"indefinite";
    result.volume = volumeOf(node);
    if (const XElement* extension = mediaExtension(nvPr)) {
        for (const auto& child : extension->childNodes()) {
            const XElement* e = child->tryAs<XElement>();
            if (e && e->namespaceUri() == PptxNamespaces::p14
                && (e->localName() == u"trim" || e->localName() == u"fade" || e->localName() == u"bmkLst"))
                result.options.append(e->localName().toString());
        }
    }
    if (cMediaNode) {
        // Unlike fullScrn below, this option is recorded when the attribute is off, not when it is
        // on.
        if (onOffValue(cMediaNode->attrView(u"showWhenStopped")) == std::optional<bool>(false))
            result.options.append(QStringLiteral("showWhenStopped"));
    }
    if (node && isOn(node->attr(u"fullScrn")))
        result.options.append(QStringLiteral("fullScrn"));
    if (cMediaNode && parseLooseInt(cMediaNode->attrView(u"numSld")).value_or(0) > 1)
        result.options.append(QStringLiteral("numSld"));
    return result;
}

model::MediaStart PptxMediaTiming::startOf(const XElement& root, const QString& shapeId)
{
    const XElement* mainSequence = PptxTiming::mainSequence(root);
    // One automatic call is enough; a shape without calls ends up as onClick.
    for (const XElement* call : calls(root, shapeId))
        if (startsAutomatically(mainSequence, *call))
            return model::MediaStart::onEnter;
    return model::MediaStart::onClick;
}

bool PptxMediaTiming::startsAutomatically(const XElement* mainSequence, const XElement& call)
{
    if (!mainSequence)
        return false;
    const XElement* cTn = pChild(&call, u"cTn");
    const auto nodeType = cTn ? cTn->attr(u"nodeType") : std::nullopt;
    if (nodeType != u"withEffect" && nodeType != u"afterEffect")
        return false;
    const XElement* list = pChild(mainSequence, u"childTnLst");
    if (!list)
        return false;
    const XElement* group = nullptr;
    // Climbs to the ancestor that sits directly in the main sequence's list, which is the click
    // group. A call in an interactive sequence never meets that list, so group stays null and the
    // call is not automatic.
    for (XParent* p = call.parent(); p; p = p->parent()) {
        auto* element = p->tryAs<XElement>();
        if (!element)
            break;
        if (element->parent() == list) {
            group = element;
            break;
        }
    }
    // Only the first group qualifies; a call in a later group is not automatic whatever that
    // group's conditions say.
    if (!group || list->firstElement() != group)
        return false;
    return groupStartsAutomatically(*group);
}

bool PptxMediaTiming::groupStartsAutomatically(const XElement& group)
{
    const XElement* conditions = pChild(pChild(&group, u"cTn"), u"stCondLst");
    if (!conditions)
        return false;
    bool any = false;
    bool allDelayed = true;
    // An onBegin event settles the matter at once, so delay="indefinite" followed by a condition
    // with evt="onBegin" is automatic. Otherwise each condition needs a definite delay and no
    // event: a lone delay="0" passes, a lone delay="indefinite" does not. An empty list fails
    // through any.
    for (const XElement* cond : conditions->elements(PptxNamespaces::p, u"cond")) {
        any = true;
        const auto event = cond->attr(u"evt");
        if (event == u"onBegin")
            return true;
        const auto delay = cond->attr(u"delay");
        if (event || !delay || *delay == u"indefinite")
            allDelayed = false;
    }
    return any && allDelayed;
}

} // namespace pellavo::formats
