// When audio and video start on an ODP page: a media object that starts on a
// click has a "media-call" effect in the page's main sequence; one that starts
// with the slide has none. Reading asks startsOnEnter; writing and patching
// keep the page's timing in step with the model through sync.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class MediaObject;
}

namespace pellavo::formats {

class OdfNames;

class OdpMediaTiming {
public:
    // The reading rule: no timing root, no id or no call for the id means the
    // slide start; so does a call that runs with or after the previous effect in
    // the first group of the main sequence when that group does not begin on
    // "next". Any other call means a click.
    [[nodiscard]] static bool startsOnEnter(const XElement* page, const std::optional<QString>& elementId);
    [[nodiscard]] static bool isCall(const XElement& element);
    // A call that runs with or after the previous effect inside the main
    // sequence's first group, when that group does not begin on "next": it plays
    // its medium as the page opens.
    [[nodiscard]] static bool startsWithThePage(const XElement& call, const XElement& main);
    [[nodiscard]] static std::optional<QString> targetOf(const XElement& call);
    // xml:id, else draw:id.
    [[nodiscard]] static std::optional<QString> idOf(const XElement& element);

    // Removes stale calls and adds or removes calls so that each object's start
    // holds. True when anything changed.
    static bool sync(XElement& page, OdfNames& names,
                     const std::vector<std::pair<const model::MediaObject*, XElement*>>& media);
    static XElement& ensureTimingRoot(XElement& page, OdfNames& names);
    static XElement& ensureMainSequence(XElement& page, OdfNames& names);
    [[nodiscard]] static XElementPtr playNode(OdfNames& names, const QString& targetId);
    static QString ensureId(XElement& element, const QString& mediaObjectId, OdfNames& names);
    // Removes the node and the animation containers it leaves empty (never the
    // main sequence or the timing root).
    static void prune(XNode& node);
    static void dropEmptyRoot(XElement& page);
};

} // namespace pellavo::formats
