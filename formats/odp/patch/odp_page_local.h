// The state of a page-local patch, shared by the patcher's sources.
#pragma once

#include "formats/odp/odp_anchors.h"
#include "formats/odp/patch/odp_patcher.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace pellavo::formats {

// What a page-local patch knows of the source content.xml: its text, each
// page's stretch of it and element, and which pages the edit touches.
struct OdpPatcher::PageLocalRun {
    std::shared_ptr<const OdpContentPages> source;
    std::vector<bool> touched;                        // by page
    std::vector<std::pair<const XElement*, size_t>> pageOf; // source page element to page, by element
    std::vector<XElement*> fresh;                     // by page: the parsed page, or null
    const XElement* sourcePresentation = nullptr;

    // The page of a source page element, or -1.
    [[nodiscard]] int64_t indexOf(const XElement* page) const
    {
        const auto found = std::lower_bound(pageOf.begin(), pageOf.end(), std::make_pair(page, size_t(0)));
        return found != pageOf.end() && found->first == page ? int64_t(found->second) : -1;
    }
    // Whether the element is a source page this patch leaves out.
    [[nodiscard]] bool isUntouched(const XElement* page) const
    {
        const int64_t index = indexOf(page);
        return index >= 0 && !touched[size_t(index)];
    }
};

} // namespace pellavo::formats
