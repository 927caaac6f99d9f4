// Changed slide objects, until their in-place writing lands.
//
// Refusing here is honest: the save reports the change as unsupported and the
// document is written whole by the generator, so nothing is lost or faked.
#include "formats/pptx/patch/pptx_patcher.h"

#include "model/document/presentation_diff.h"

namespace pellavo::formats {

void PptxPatcher::patchObject(const model::EntityDiff& diff)
{
    const std::vector<model::Facet> facets = diff.facets.toList();
    refuse(diff.id, facets.empty() ? model::facetName(model::Facet::existence) : model::facetName(facets.front()));
}

} // namespace pellavo::formats
