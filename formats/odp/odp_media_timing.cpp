/*
 * Decides whether a media object on a page plays at the slide start or on a click, and edits the
 * page's animation tree until that agrees with the model. The XML itself holds the answer: calls
 * are looked up below the timing root, tied to an element by its id and judged by their place in
 * the main sequence. sync drives the editing: it drops calls without a target on the page,
 * compares startsOnEnter with the model, prunes or appends calls, and at the end removes a timing
 * root left empty. Nothing is cached between these steps, so a test sees the tree as the step
 * before left it.
 */
#include "formats/odp/odp_media_timing.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "model/objects/media_object.h"

#include <functional>
#include <set>

namespace pellavo::formats {

namespace {

std::optional<QString> mtAttr(const XElement& element, const QString& ns, QStringView name)
{
    return element.odfAttr(ns, name);
}

// Looks at direct children, not deeper. A child without a node-type attribute is no match, because
// an empty optional differs from any value.
XElement* mtFirstChild(const XElement& parent, const QString& ns, QStringView name, QStringView nodeType)
{
    for (const XNodePtr& node : parent.childNodes())
        if (XElement* child = node->tryAs<XElement>())
            if (child->isNamed(ns, name) && mtAttr(*child, kOdfPresentationNs, u"node-type") == nodeType)
                return child;
    return nullptr;
}

// The list is complete before the caller edits the tree, so pruning does not disturb a running
// walk over the descendants.
std::vector<XElement*> mtCallsBelow(const XElement& root)
{
    std::vector<XElement*> out;
    for (XElement* e : root.descendants())
        if (OdpMediaTiming::isCall(*e))
            out.push_back(e);
    return out;
}

} // namespace

bool OdpMediaTiming::isCall(const XElement& element)
{
    return element.namespaceUri() == kOdfAnimNs &&
           mtAttr(element, kOdfPresentationNs, u"preset-class") == QStringLiteral("media-call");
}

bool OdpMediaTiming::startsWithThePage(const XElement& call, const XElement& main)
{
    const auto type = mtAttr(call, kOdfPresentationNs, u"node-type");
    if (type != u"with-previous" && type != u"after-previous")
        return false;
    const XElement* group = &call;
    // Climbs until group is the direct child of main that holds the call, which may be the call
    // itself. For a call outside main the parents run out, group becomes null and the answer is
    // false.
    while (group) {
        const XElement* parent = group->parent() ? group->parent()->tryAs<XElement>() : nullptr;
        if (parent == &main)
            break;
        group = parent;
    }
    // A missing begin counts as not "next". A with-previous call in a first group with begin "0s"
    // gives true; the same call in the second group gives false.
    return group && group == main.firstElement()
        && mtAttr(*group, kOdfSmilNs, u"begin").value_or(QString()).trimmed() != u"next";
}

std::optional<QString> OdpMediaTiming::targetOf(const XElement& call)
{
    // The target may sit on the call or on an element inside it. playNode puts it on the inner
    // command, so calls made here are found through the descendants.
    if (auto own = mtAttr(call, kOdfSmilNs, u"targetElement"))
        return own;
    for (const XElement* d : call.descendants())
        if (auto target = mtAttr(*d, kOdfSmilNs, u"targetElement"))
            return target;
    return std::nullopt;
}

std::optional<QString> OdpMediaTiming::idOf(const XElement& element)
{
    // One id speaks for the element: with xml:id "a" and draw:id "b" the result is "a", and calls
    // are matched against that value alone.
    if (auto id = element.attribute(kXmlNamespace, u"id"))
        return id;
    if (const auto* a = element.findMemoryAttribute(kXmlNamespace, u"id", u"xml"))
        return a->currentValue().toString();
    return element.odfAttr(kOdfDrawNs, u"id");
}

bool OdpMediaTiming::startsOnEnter(const XElement* page, const std::optional<QString>& elementId)
{
    if (!page || !elementId)
        return true;
    const XElement* root = mtFirstChild(*page, kOdfAnimNs, u"par", u"timing-root");
    if (!root)
        return true;
    const XElement* main = mtFirstChild(*root, kOdfAnimNs, u"seq", u"main-sequence");
    std::vector<const XElement*> calls;
    // Searches the whole timing root, so a call outside the main sequence counts too; if it is the
    // only one for the id, the medium waits for a click.
    for (const XElement* call : mtCallsBelow(*root))
        if (targetOf(*call) == elementId)
            calls.push_back(call);
    if (calls.empty())
        return true;
    if (!main)
        return false;
    // One call that starts with the page is enough, even when other calls for the same id wait for
    // a click.
    for (const XElement* call : calls)
        if (startsWithThePage(*call, *main))
            return true;
    return false;
}

XElement& OdpMediaTiming::ensureTimingRoot(XElement& page, OdfNames& names)
{
    if (XElement* root = mtFirstChild(page, kOdfAnimNs, u"par", u"timing-root"))
        return *root;
    XElementPtr root = names.element(kOdfAnimNs, u"par", {{names.presentationName(u"node-type"), QStringLiteral("timing-root")}});
    size_t at = page.childCount();
    // A new root goes in front of presentation:notes, or after the last child when the page has no
    // notes.
    if (const XElement* notes = page.element(kOdfPresentationNs, u"notes"))
        at = *page.indexOf(*notes);
    page.insert(at, root);
    return *root;
}

XElement& OdpMediaTiming::ensureMainSequence(XElement& page, OdfNames& names)
{
    XElement& root = ensureTimingRoot(page, names);
    if (XElement* main = mtFirstChild(root, kOdfAnimNs, u"seq", u"main-sequence"))
        return *main;
    size_t at = 0;
    const XNodeList& children = root.childNodes();
    // Ends with the index after the last match, so the main sequence follows the untyped par
    // children whose begin ends in ".begin". With the children par (begin "p1.begin") and seq, at
    // becomes 1 and the new sequence lands between them. Without a match it goes first.
    for (size_t i = 0; i < children.size(); ++i)
        if (const XElement* e = children[i]->tryAs<XElement>(); e && e->isNamed(kOdfAnimNs, u"par") &&
                                                                  !mtAttr(*e, kOdfPresentationNs, u"node-type") &&
                                                                  mtAttr(*e, kOdfSmilNs, u"begin").value_or(QString()).endsWith(u".begin"))
            at = i + 1;
    XElementPtr main = names.element(kOdfAnimNs, u"seq", {{names.presentationName(u"node-type"), QStringLiteral("main-sequence")}});
    root.insert(at, main);
    return *main;
}

// The outer par carries the preset class that isCall looks for and the node type "on-click", which
// startsWithThePage refuses, so this node reads back as a click wherever it is placed.
XElementPtr OdpMediaTiming::playNode(OdfNames& names, const QString& targetId)
{
    const QString smil = kOdfSmilNs;
    return names.element(kOdfAnimNs, u"par",
                         {{names.qualify(smil, u"begin"), QStringLiteral("0s")},
                          {names.qualify(smil, u"fill"), QStringLiteral("hold")},
                          {names.presentationName(u"node-type"), QStringLiteral("on-click")},
                          {names.presentationName(u"preset-class"), QStringLiteral("media-call")},
                          {names.presentationName(u"preset-id"), QString()}},
                         {names.element(kOdfAnimNs, u"command",
                                        {{names.qualify(smil, u"dur"), QStringLiteral("0.001s")},
                                         {names.qualify(smil, u"fill"), QStringLiteral("hold")},
                                         {names.qualify(smil, u"targetElement"), targetId},
                                         {names.qualify(kOdfAnimNs, u"command"), QStringLiteral("play")}})});
}

QString OdpMediaTiming::ensureId(XElement& element, const QString& mediaObjectId, OdfNames& names)
{
    // An existing id is kept, so calls that already name it stay valid. Otherwise draw:id and
    // xml:id get the same value, such as "pellavo-m7" for the object "m7".
    if (auto id = idOf(element))
        return *id;
    const QString id = QStringLiteral("pellavo-") + mediaObjectId;
    if (element.prefixOf(kOdfDrawNs))
        element.setAttribute(kOdfDrawNs, u"id", id);
    else
        element.putAttr(names.drawName(u"id"), id);
    element.putAttr(QStringLiteral("xml:id"), id);
    return id;
}

void OdpMediaTiming::prune(XNode& node)
{
    XParent* parent = node.parent();
    if (!parent)
        return;
    // held owns the node until the function returns; after that the caller's reference may dangle
    // unless the caller owns the node too.
    XNodePtr held = parent->remove(node);
    // Climbs one container at a time. For a group appended by sync, taking out the play node
    // empties the inner par, then the outer one, and the climb stops at the main sequence. Text
    // does not keep a container, because the test asks for child elements.
    while (XElement* up = parent->tryAs<XElement>()) {
        if (up->namespaceUri() != kOdfAnimNs || up->firstElement())
            break;
        const auto type = mtAttr(*up, kOdfPresentationNs, u"node-type");
        if (type == u"main-sequence" || type == u"timing-root")
            break;
        XParent* next = up->parent();
        if (!next)
            break;
        XNodePtr gone = next->remove(*up);
        parent = next;
    }
}

void OdpMediaTiming::dropEmptyRoot(XElement& page)
{
    XElement* root = mtFirstChild(page, kOdfAnimNs, u"par", u"timing-root");
    if (!root)
        return;
    // Any child element other than an empty main sequence keeps the root. A root without child
    // elements goes as well.
    for (const XNodePtr& node : root->childNodes())
        if (const XElement* e = node->tryAs<XElement>())
            if (!(e->isNamed(kOdfAnimNs, u"seq") && mtAttr(*e, kOdfPresentationNs, u"node-type") == u"main-sequence" &&
                  !e->firstElement()))
                return;
    XNodePtr gone = page.remove(*root);
}

bool OdpMediaTiming::sync(XElement& page, OdfNames& names,
                          const std::vector<std::pair<const model::MediaObject*, XElement*>>& media)
{
    bool changed = false;
    if (XElement* root = mtFirstChild(page, kOdfAnimNs, u"par", u"timing-root")) {
        // Ids of draw elements at any depth of the page. A call whose target is not among them, or
        // that names no target, is stale.
        std::set<QString> ids;
        for (const XElement* e : page.descendants())
            if (e->namespaceUri() == kOdfDrawNs)
                if (auto id = idOf(*e))
                    ids.insert(*id);
        for (XElement* call : mtCallsBelow(*root)) {
            const auto target = targetOf(*call);
            if ((!target || !ids.count(*target)) && call->parent()) {
                prune(*call);
                changed = true;
            }
        }
    }
    for (const auto& [object, element] : media) {
        std::optional<QString> id = idOf(*element);
        const bool onEnter = object->start() == model::MediaStart::onEnter;
        // Media already in step with the model cause no edit.
        if (startsOnEnter(&page, id) == onEnter)
            continue;
        if (id)
            if (XElement* root = mtFirstChild(page, kOdfAnimNs, u"par", u"timing-root")) {
                const XElement* main = mtFirstChild(*root, kOdfAnimNs, u"seq", u"main-sequence");
                for (XElement* call : mtCallsBelow(*root)) {
                    if (targetOf(*call) != id || !call->parent())
                        continue;
                    // For a slide start all calls of the medium go. For a click just those that
                    // start with the page go, and an existing click call stays.
                    if (onEnter || (main && startsWithThePage(*call, *main)))
                        prune(*call);
                }
            }
        // Asked again after the pruning: if a click call survived, no second one is added. An
        // element without an id also reads as a slide start, and ensureId then gives it one.
        if (!onEnter && startsOnEnter(&page, idOf(*element))) {
            XElement& main = ensureMainSequence(page, names);
            const QString target = ensureId(*element, object->id(), names);
            const QString smil = kOdfSmilNs;
            // The outer group begins on "next", so even as the first group of the main sequence it
            // is not taken for a page start.
            main.append(names.element(
                kOdfAnimNs, u"par",
                {{names.qualify(smil, u"begin"), QStringLiteral("next")}, {names.qualify(smil, u"fill"), QStringLiteral("hold")}},
                {names.element(kOdfAnimNs, u"par",
                               {{names.qualify(smil, u"begin"), QStringLiteral("0s")},
                                {names.qualify(smil, u"fill"), QStringLiteral("hold")}},
                               {playNode(names, target)})}));
        }
        changed = true;
    }
    // A page that needed no change keeps its timing root, even an empty one.
    if (changed)
        dropEmptyRoot(page);
    return changed;
}

} // namespace pellavo::formats
