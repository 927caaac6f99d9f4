/*
 * Finds the families in a presentation's text that the registry answers with anything but an exact
 * match. The constructor only queues the bodies to visit; step resolves them one by one and hands
 * their font names to checkFamily, which collects the results. The registry is held by reference,
 * so it must outlive the scan.
 */
#include "render/fonts/missing_fonts.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/master.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/theme/deck_theme.h"

#include <QElapsedTimer>

namespace pellavo::render {

QString MissingFont::toString() const
{
    return QStringLiteral("MissingFont(") + family + QStringLiteral(" → ") + substitute + QStringLiteral(", ")
        + fontMatchKindName(kind) + QLatin1Char(')');
}

MissingFontsScan::MissingFontsScan(const FontRegistry& registry, const model::Presentation& presentation,
                                   std::shared_ptr<model::ResolveCache> cache, bool useSubstitutes)
    : m_registry(registry), m_resolver(std::make_unique<model::Resolver>(presentation, std::move(cache))),
      m_useSubstitutes(useSubstitutes), m_revision(registry.revision())
{
    // One fallback serves the whole scan, taken from the first master's theme even for slides
    // under another master. It stays unset without a master, theme or body font.
    const auto masters = presentation.masters();
    if (!masters.empty()) {
        const auto theme = presentation.themeOf(*masters.front());
        if (theme && theme->bodyFont())
            m_fallbackFamily = theme->bodyFont()->latin;
    }
    // Which bodies to check is known from the model alone; resolving waits for step.
    const auto addObjectsOf = [&](const model::Entity& container) {
        for (const model::Ref<model::SlideObject>& object : presentation.objectsUnder(container)) {
            if (object->text())
                m_work.emplace_back(object->id(), false);
        }
    };
    // Queue order decides result order: a family is reported where it is first met.
    for (const auto& master : masters) {
        addObjectsOf(*master);
        for (const auto& layout : presentation.layoutsOf(*master))
            addObjectsOf(*layout);
    }
    const auto slides = presentation.slides();
    for (const auto& slide : slides)
        addObjectsOf(*slide);
    for (const auto& slide : slides) {
        if (slide->notes())
            m_work.emplace_back(slide->id(), true);
    }
}

MissingFontsScan::~MissingFontsScan() = default;

void MissingFontsScan::checkFamily(const QString& name)
{
    // Exact matches are remembered too, so each spelling reaches the registry once. The comparison
    // is case-sensitive: "Arial" and "arial" are two entries.
    if (m_seen.contains(name))
        return;
    m_seen.insert(name);
    FontMatchOptions options;
    options.fallbackFamily = m_fallbackFamily;
    options.useSubstitutes = m_useSubstitutes;
    const FontMatch match = m_registry.match(name, false, false, options);
    if (match.kind != FontMatchKind::exact)
        m_found.push_back({name, match.family->name, match.kind});
}

bool MissingFontsScan::step(std::optional<std::chrono::microseconds> budget)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_done) {
        if (m_next >= m_work.size()) {
            m_done = true;
            break;
        }
        // The index moves on before resolving, so a body that resolves to nothing is passed over,
        // not retried.
        const auto& [id, notes] = m_work[m_next++];
        model::Ref<model::ResolvedBody> body;
        if (notes)
            body = m_resolver->resolveNotes(id);
        else if (const auto resolved = m_resolver->resolveObject(id))
            body = resolved->body;
        if (body) {
            for (const auto& paragraph : body->paragraphs) {
                const auto& props = *paragraph->props;
                // A bullet font counts only where the paragraph has a bullet.
                if (props.bulletFont && !props.bullet.is<model::NoBullet>())
                    checkFamily(*props.bulletFont);
                for (const auto& run : paragraph->runs)
                    checkFamily(run->props->latin);
            }
        }
        // Checked after a body, so even a zero budget advances by one. With 500 µs, 499,999 ns
        // truncates to 499 and continues; 500,000 ns stops. Stopping after the last body still
        // answers false; the next call sets done.
        if (budget && timer.nsecsElapsed() / 1000 >= budget->count())
            break;
    }
    return m_done;
}

std::vector<MissingFont> findMissingFonts(const FontRegistry& registry, const model::Presentation& presentation,
                                          bool useSubstitutes)
{
    MissingFontsScan scan(registry, presentation, nullptr, useSubstitutes);
    scan.step();
    return scan.results();
}

} // namespace pellavo::render
