// The compiler's object lookup backed by the resolver: an object's settled frame
// (its own, else its placeholder's) and its settled fill and line fill (named
// styles, placeholders, theme and defaults applied). This is what a show plays;
// AnimObjectLookup::ownProps() reads only what the objects themselves store.
#pragma once

#include "model/document/presentation.h"
#include "model/playback/animation_compiler.h"

#include <memory>
#include <mutex>

namespace pellavo::model {

class ResolveCache;
class Resolver;

class ResolvedObjectLookup final : public AnimObjectLookup {
public:
    // Resolves objects of presentation. The Resolver is made on first use, over
    // cache when one is given (the editor's, so a preview reuses its work), else a
    // cache of its own. Lookups of objects of another presentation give none.
    explicit ResolvedObjectLookup(Presentation presentation, std::shared_ptr<ResolveCache> cache = nullptr);
    ~ResolvedObjectLookup() override;

    // The resolved frame; none when the object cannot be resolved.
    [[nodiscard]] std::optional<EmuFrame> frameOf(const Presentation& presentation,
                                                  const SlideObject& object) const override;
    // The resolved fill or line fill (colours fixed); null for text and when the
    // object cannot be resolved.
    [[nodiscard]] Ref<Fill> fillOf(const Presentation& presentation, const SlideObject& object,
                                   ColorTarget target) const override;

private:
    [[nodiscard]] Resolver& resolver() const;

    Presentation m_presentation;
    std::shared_ptr<ResolveCache> m_cache;
    // Resolving fills the cache; the lookup may be shared by const reference, so
    // the first use and every resolve are serialised.
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Resolver> m_resolver;
};

} // namespace pellavo::model
