// The state of a page-local patch, shared by the patcher's sources.
#pragma once

#include "formats/odp/odp_anchors.h"
#include "formats/odp/patch/odp_patcher.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace pellavo::formats {

// What a page-local patch knows of the source content.xml: its text, each
// page's stretch of it and element, and which pages the edit touches.
struct OdpPatcher::PageLocalRun {
    std::shared_ptr<const OdpContentPages> source;
    std::vector<bool> touched;                        // by page
    std::unordered_set<const XElement*> untouched;    // source page elements left out
    std::vector<XElement*> fresh;                     // by page: the parsed page, or null
    const XElement* sourcePresentation = nullptr;
};

} // namespace pellavo::formats
