// The one text layouter: a resolved body in a box of points becomes a BodyLayout.
//
// Paragraph layouts (the expensive, shaped part) are cached by the identity of the
// resolved paragraph together with its bullet text, column width, font scale, wrap
// flag and layout context, so an unchanged body is laid out again from the cache.
// The cache holds the paragraphs it keys on, so an address can never be reused for
// another paragraph while its entry lives; it is emptied when the font registry's
// revision moves. One layouter per renderer or editor; interface thread only.
#pragma once

#include "render/text/autofit_search.h"
#include "render/text/body_layout.h"
#include "render/text/text_layout_context.h"

#include <cstdint>
#include <list>
#include <unordered_map>

namespace pellavo::render {

class FontRegistry;

class SlideTextLayouter {
public:
    static constexpr size_t kCacheCapacity = 4096;
    // Paragraph layouts kept before the first sweep of those nothing else holds.
    static constexpr size_t kFirstSweep = 64;

    explicit SlideTextLayouter(const FontRegistry& registry);

    [[nodiscard]] BodyLayoutRef layoutBody(const model::ResolvedBody& body, double width, double height,
                                           const TextLayoutContext& context = {});
    // The same for a shared body, remembered by its identity with the box and the
    // context: the cells of a table edited elsewhere keep their layouts.
    [[nodiscard]] BodyLayoutRef layoutShared(const model::Ref<model::ResolvedBody>& body, double width,
                                             double height, const TextLayoutContext& context = {});

    // The layout's text as one op, its lines' runs kept across calls (see KeptLineRuns):
    // for a layout this layouter made.
    [[nodiscard]] model::Ref<DrawText> drawText(const BodyLayout& layout, std::optional<QString> sourceId,
                                                const model::Affine& transform)
    {
        return layout.drawText(std::move(sourceId), transform, &m_keptRuns);
    }
    [[nodiscard]] const KeptLineRuns& keptRuns() const { return m_keptRuns; }

    struct ParaKey {
        model::Ref<model::ResolvedParagraph> paragraph; // by identity
        std::optional<QString> bulletText;
        double width = 0;
        double scale = 1;
        bool wrap = true;
        TextLayoutContext context;

        bool operator==(const ParaKey& o) const
        {
            return paragraph == o.paragraph && bulletText == o.bulletText && width == o.width && scale == o.scale
                && wrap == o.wrap && context == o.context;
        }
    };
    [[nodiscard]] ParaLayoutRef paragraphLayout(const ParaKey& key);

    // The registry whose revision empties the caches of this layouter and its users.
    [[nodiscard]] const FontRegistry& registry() const { return m_registry; }
    // Unique within the process and never reused, unlike an address: caches of other
    // classes that keep layouts per layouter key on it.
    [[nodiscard]] uint64_t serial() const { return m_serial; }

    // Drops the layouts of paragraphs and bodies nothing but this cache holds any
    // more: their slide was let go, and a resolution made later is another
    // paragraph, which would never find them. Layouts still reachable stay.
    void releaseUnheld();

    // Paragraph layouts built so far (cache misses), for tests and benchmarks.
    [[nodiscard]] int64_t builds() const { return m_builds; }
    [[nodiscard]] size_t cacheSize() const { return m_order.size(); }

private:
    struct KeyHash {
        size_t operator()(const ParaKey& k) const;
    };
    using Order = std::list<std::pair<ParaKey, ParaLayoutRef>>;
    struct BodyKey {
        model::Ref<model::ResolvedBody> body; // by identity, held so the address stays its own
        double width = 0;
        double height = 0;
        TextLayoutContext context;

        bool operator==(const BodyKey& o) const
        {
            return body == o.body && width == o.width && height == o.height && context == o.context;
        }
    };
    struct BodyKeyHash {
        size_t operator()(const BodyKey& k) const;
    };
    using BodyOrder = std::list<std::pair<BodyKey, BodyLayoutRef>>;
    void followFontRevision();

    const FontRegistry& m_registry;
    uint64_t m_serial;
    Order m_order; // least recently used first
    std::unordered_map<ParaKey, Order::iterator, KeyHash> m_index;
    BodyOrder m_bodyOrder; // least recently used first
    std::unordered_map<BodyKey, BodyOrder::iterator, BodyKeyHash> m_bodyIndex;
    FaceMemo m_faces; // for the paragraphs built, emptied with the cache
    KeptLineRuns m_keptRuns;
    size_t m_sweepAt = kFirstSweep; // paragraph layouts at which unheld ones are let go
    int64_t m_fontRevision = -1;
    int64_t m_builds = 0;
};

} // namespace pellavo::render
