/*
 * Answers frame and fill queries through one lazily made Resolver bound to a single presentation,
 * turning exceptions from resolving into an empty result.
 */
#include "model/playback/resolved_object_lookup.h"

#include "model/resolve/resolver.h"
#include "model/style/fill.h"

#include <exception>

namespace pellavo::model {

ResolvedObjectLookup::ResolvedObjectLookup(Presentation presentation, std::shared_ptr<ResolveCache> cache)
    : m_presentation(std::move(presentation)), m_cache(std::move(cache))
{
}

// Defined here because the header only forward-declares Resolver, and destroying the unique_ptr
// needs the complete type.
ResolvedObjectLookup::~ResolvedObjectLookup() = default;

Resolver& ResolvedObjectLookup::resolver() const
{
    if (!m_resolver)
        m_resolver = std::make_unique<Resolver>(m_presentation, m_cache);
    return *m_resolver;
}

std::optional<EmuFrame> ResolvedObjectLookup::frameOf(const Presentation& presentation,
                                                      const SlideObject& object) const
{
    if (!presentation.sameAs(m_presentation))
        return std::nullopt;
    try {
        // Taken before resolver() is called, since two first callers could otherwise both create
        // m_resolver. The presentation test above needs no lock, as m_presentation is not changed
        // after construction.
        const std::lock_guard lock(m_mutex);
        return resolver().resolveObject(object.id())->frame;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Ref<Fill> ResolvedObjectLookup::fillOf(const Presentation& presentation, const SlideObject& object,
                                       ColorTarget target) const
{
    if (target == ColorTarget::text || !presentation.sameAs(m_presentation))
        return nullptr;
    try {
        const std::lock_guard lock(m_mutex);
        const auto resolved = resolver().resolveObject(object.id());
        return target == ColorTarget::fill ? resolved->appearance.fill : resolved->appearance.lineFill;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace pellavo::model
