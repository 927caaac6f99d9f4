/*
 * Answers how the show's matcher would pair the objects of two neighbouring slides, without
 * changing the document or waiting for a frame. morph() picks the slide and checks that another
 * comes before it; report() runs the matcher on that pair and writes the result with object names
 * where there are some. Slides are given and reported by their zero-based place in the deck order.
 */
#include "desktop/app/dev/morph_dev_commands.h"

#include "desktop/app/tab_editor.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/playback/morph_matcher.h"

#include <algorithm>

namespace pellavo::desktop {


namespace {

// Its name while it has one and still exists, else its id.
DevJson objectLabel(const model::Presentation& deck, const QString& id)
{
    const auto object = deck.find<model::SlideObject>(id);
    return devgroup::utf8(object && !object->base().name.isEmpty() ? object->base().name : id);
}

// One entry per id in the same order, so an object that no longer exists shows up as its id
// instead of being dropped.
DevJson labels(const model::Presentation& deck, const QStringList& ids)
{
    DevJson out = DevJson::array();
    for (const QString& id : ids)
        out.push_back(objectLabel(deck, id));
    return out;
}

} // namespace

MorphDevCommands::MorphDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, std::move(services.windowState), std::move(services.waits))
{
}

bool MorphDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<MorphDevCommands>(registry, this, {{"morph", &MorphDevCommands::morph}});
}

// Requires `to` to be at least 1 and below the number of slides, since both places are read with
// at(), which does not check its index in a release build. With `to` = 2 the slides at places 1
// and 2 are compared, as "de" and "para".
DevJson MorphDevCommands::report(const model::Presentation& deck, int to)
{
    const QStringList order = deck.require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideIds();
    const QString fromId = order.at(to - 1);
    const QString toId = order.at(to);
    const model::MorphMatch match = model::MorphMatcher::match(deck, fromId, toId);
    DevJson pairs = DevJson::array();
    // "por" names the criterion the matcher paired the two objects by. Objects without a partner
    // appear under "saem" when they are on the earlier slide and under "chegam" when they are on
    // the later one.
    for (const model::MorphPair& pair : match.pairs)
        pairs.push_back({{"de", objectLabel(deck, pair.fromId)},
                         {"para", objectLabel(deck, pair.toId)},
                         {"por", devgroup::utf8(model::morphMatchByName(pair.by))}});
    // The matcher keeps its doubtful keys as a set: sorted, a run reads the same twice.
    QStringList doubtful(match.ambiguous.begin(), match.ambiguous.end());
    std::sort(doubtful.begin(), doubtful.end());
    DevJson duvida = DevJson::array();
    for (const QString& key : doubtful)
        duvida.push_back(devgroup::utf8(key));
    // The transition is read from the later slide. The pairs are computed whatever its type is, so
    // the report can be read before a morph has been set; "transicao" is null when the slide has
    // none.
    const auto incoming = deck.find<model::Slide>(toId);
    const auto transition = incoming ? incoming->transition() : std::nullopt;
    return {{"de", to - 1},
            {"para", to},
            {"pares", std::move(pairs)},
            {"saem", labels(deck, match.leaving)},
            {"chegam", labels(deck, match.entering)},
            {"duvida", std::move(duvida)},
            {"transicao", transition ? DevJson(devgroup::utf8(transition->type)) : DevJson(nullptr)}};
}

// Without "slide" the current slide is taken as the later of the two. In a deck of five slides the
// places 1 to 4 are accepted, while 0 and 5 give an error that quotes the number.
model::Future<DevJson> MorphDevCommands::morph(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    if (!tab)
        return model::Future<DevJson>::ready({{"error", "sem apresentação ativa"}});
    SlidePanelController& slides = tab->slides();
    const QStringList order = slides.slideIds();
    // Held in 64 bits until the range check is done, so a huge number is refused instead of
    // wrapping into a valid place at the cast below. It stays -1 when there is no current slide,
    // and indexOf() also gives -1 for an id outside the order; both fall under the same check.
    int64_t index = -1;
    if (const auto asked = devgroup::integer(p, "slide"))
        index = *asked;
    else if (slides.currentSlideId())
        index = order.indexOf(*slides.currentSlideId());
    if (index < 1 || index >= order.size())
        return model::Future<DevJson>::ready(
            {{"error", devgroup::utf8(QStringLiteral("o slide ") + QString::number(index) + QStringLiteral(" não tem um anterior"))}});
    return model::Future<DevJson>::ready(report(slides.document().current(), int(index)));
}

} // namespace pellavo::desktop
