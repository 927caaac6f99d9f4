#include "model/resolve/text_resolution.h"

#include "model/resolve/resolved_body.h"

namespace pellavo::model {

// The text cascade is written separately; until it is in, bodies stay unresolved
// (null) and consumers treat the object as having no settled text.
Ref<ResolvedBody> TextResolution::resolveBody(const ObjectResolution&, const Ref<TextBody>&,
                                              const std::vector<TextSource>&, const NamedStyleChain&, TextStyleRole,
                                              const Ref<ResolvedBody>&)
{
    return nullptr;
}

} // namespace pellavo::model
