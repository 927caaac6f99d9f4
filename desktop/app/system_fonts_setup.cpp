/*
 * Gathers the font families a presentation names and has them loaded, followed by the families the
 * registry substitutes for others. The walk over the deck is cut into small steps, one per theme,
 * object or notes body, which either run in one go or in timed slices between event loop turns.
 * All steps of a walk share one resolver and write into one set, so a family used many times is
 * asked for once. Blank names are dropped only at the end.
 */
#include "desktop/app/system_fonts_setup.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/master.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/theme/deck_theme.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/system_fonts.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

namespace pellavo::desktop {

namespace {

void scan(const model::ResolvedBody* body, std::set<QString>& families)
{
    // A slide without notes or an object without text arrives here as null and adds nothing.
    if (!body)
        return;
    for (const auto& paragraph : body->paragraphs) {
        if (paragraph->props->bulletFont)
            families.insert(*paragraph->props->bulletFont);
        for (const auto& run : paragraph->runs)
            families.insert(run->props->latin);
    }
}

// Objects of a container and, inside groups, theirs.
void objectsWithin(const model::Presentation& deck, const model::Entity& container,
                   std::vector<QString>& out)
{
    // Parents come before their children: a group G holding A and B gives G, A, B.
    for (const auto& object : deck.objectsOf(container)) {
        out.push_back(object->id());
        objectsWithin(deck, *object, out);
    }
}

// State of one sliced walk, held by shared pointer so that it outlives the call that started it.
struct Walk {
    std::shared_ptr<model::Resolver> resolver;
    std::set<QString> families;
    std::vector<std::function<void(std::set<QString>&)>> steps;
    // Index of the first step not yet run; the next slice resumes here.
    size_t next = 0;
    model::Promise<std::set<QString>> done;
};

std::set<QString> withoutBlanks(std::set<QString> families)
{
    // Trimming serves the test only: " Arial" stays as written, while "" and "  " go.
    std::erase_if(families, [](const QString& name) { return name.trimmed().isEmpty(); });
    return families;
}

} // namespace

SystemFontsSetup::SystemFontsSetup(render::SystemFonts* fonts, render::FontRegistry* registry, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
{
    // Without fonts the loader stays empty, and `prepare` then finishes at once.
    if (fonts) {
        m_loader = [fonts](const QStringList& names, std::function<void(bool)> done) {
            fonts->loadFamilies(names, std::move(done));
        };
    }
}

SystemFontsSetup::SystemFontsSetup(Loader loader, render::FontRegistry* registry, QObject* parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_registry(registry)
{
}

SystemFontsSetup::~SystemFontsSetup() = default;

std::vector<std::function<void(std::set<QString>&)>> SystemFontsSetup::familySteps(
    const model::Presentation& presentation)
{
    auto resolver = std::make_shared<model::Resolver>(presentation);
    std::vector<std::function<void(std::set<QString>&)>> steps;
    // Steps carry an id and a share of the resolver, so resolving waits until the step runs. A
    // master with a theme, three objects and one layout of two objects makes 1 + 3 + 2 = 6 steps.
    auto objectStep = [resolver](const QString& id) {
        return [resolver, id](std::set<QString>& families) {
            const auto resolved = resolver->resolveObject(id);
            if (resolved)
                scan(resolved->body.get(), families);
        };
    };
    for (const auto& master : presentation.masters()) {
        if (const auto theme = presentation.themeOf(*master)) {
            // A missing heading or body font becomes an empty name, which `withoutBlanks` removes
            // later.
            const QString heading = theme->headingFont() ? theme->headingFont()->latin : QString();
            const QString body = theme->bodyFont() ? theme->bodyFont()->latin : QString();
            steps.push_back([heading, body](std::set<QString>& families) {
                families.insert(heading);
                families.insert(body);
            });
        }
        std::vector<QString> ids;
        objectsWithin(presentation, *master, ids);
        for (const auto& layout : presentation.layoutsOf(*master))
            objectsWithin(presentation, *layout, ids);
        for (const QString& id : ids)
            steps.push_back(objectStep(id));
    }
    for (const auto& slide : presentation.slides()) {
        std::vector<QString> ids;
        objectsWithin(presentation, *slide, ids);
        for (const QString& id : ids)
            steps.push_back(objectStep(id));
        const QString slideId = slide->id();
        steps.push_back([resolver, slideId](std::set<QString>& families) {
            const auto notes = resolver->resolveNotes(slideId);
            scan(notes.get(), families);
        });
    }
    return steps;
}

std::set<QString> SystemFontsSetup::collectFamilies(const model::Presentation& presentation)
{
    std::set<QString> families;
    for (const auto& step : familySteps(presentation))
        step(families);
    return withoutBlanks(std::move(families));
}

// The first slice runs before this returns, so a small deck may yield a future that is already
// complete.
model::Future<std::set<QString>> SystemFontsSetup::collectInSlices(const model::Presentation& presentation)
{
    auto walk = std::make_shared<Walk>();
    walk->steps = familySteps(presentation);
    auto future = walk->done.future();
    auto run = std::make_shared<std::function<void()>>();
    *run = [this, walk, run]() {
        QElapsedTimer clock;
        clock.start();
        while (walk->next < walk->steps.size()) {
            try {
                // The index moves on before the step runs, so a step that throws is passed over,
                // not repeated.
                walk->steps[walk->next++](walk->families);
            } catch (...) {
                // An object that does not resolve names no family.
            }
            // Time is checked between steps, so each slice runs at least one and a long step can
            // overrun. After the last step the walk completes directly instead of waiting for
            // another turn.
            if (clock.nsecsElapsed() >= qint64(kSliceUs) * 1000 && walk->next < walk->steps.size()) {
                // A zero timer lets pending events in before the next slice; with `this` as
                // context, no slice starts after the object is destroyed.
                QTimer::singleShot(0, this, [run] { (*run)(); });
                return;
            }
        }
        walk->done.complete(withoutBlanks(std::move(walk->families)));
        // The closure holds itself; let it go once it has returned.
        QTimer::singleShot(0, this, [run] { *run = nullptr; });
    };
    (*run)();
    return future;
}

model::Future<void> SystemFontsSetup::prepare(const model::Presentation& presentation)
{
    if (!m_loader)
        return model::Future<void>::ready();
    model::Promise<void> finished;
    collectInSlices(presentation).whenDone(this, [this, finished](const model::Future<std::set<QString>>& found) mutable {
        QStringList names;
        // A walk that gave no value leaves `names` empty, and the substitutes are still loaded.
        if (auto families = found.value()) {
            for (const QString& name : *families)
                names << name;
        }
        // Runs after the document's own families, so the registry's substitutes are read as they
        // stand once that load has reported back.
        auto substitutes = [this, finished]() mutable {
            QStringList wanted;
            if (m_registry) {
                for (const auto& [key, family] : std::map<QString, QString>(m_registry->substitutes()))
                    wanted << family;
            }
            if (wanted.isEmpty()) {
                finished.complete();
                return;
            }
            m_loader(wanted, [finished](bool) mutable { finished.complete(); });
        };
        if (names.isEmpty()) {
            substitutes();
            return;
        }
        // The loader's result is ignored: a failed load still leads on to the substitutes.
        m_loader(names, [substitutes](bool) mutable { substitutes(); });
    });
    return finished.future();
}

} // namespace pellavo::desktop
