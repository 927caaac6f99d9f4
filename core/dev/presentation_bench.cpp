/*
 * Fills the open deck for the presenter bench as a run of separate changes on the document state.
 * A layout is picked once; each round then applies one change that creates a slide and a second
 * that fills its placeholders and notes. Every apply moves the state to a new presentation, so the
 * code reads state.current() again after it instead of keeping an earlier deck.
 */
#include "core/dev/presentation_bench.h"

#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <stdexcept>

namespace pellavo::core {

namespace {

// Looks only at the first master. Its first layout with the titleContent role wins, and without
// one its first layout of any role is taken, so the result is some layout's id or a throw.
QString chosenLayout(const model::Presentation& deck)
{
    const auto root = deck.require<model::DocumentRoot>(model::Presentation::rootId());
    if (root->masterIds().isEmpty())
        throw std::logic_error("o baralho não tem mestre");
    const auto master = deck.require<model::Master>(root->masterIds().first());
    if (master->layoutIds().isEmpty())
        throw std::logic_error("o mestre não tem leiaute");
    for (const QString& id : master->layoutIds()) {
        const auto layout = model::entityCast<model::Layout>(deck[id]);
        if (layout && layout->role() == model::LayoutRole::titleContent)
            return id;
    }
    return master->layoutIds().first();
}

} // namespace

int PresentationBench::prepare(model::DocumentState& state)
{
    const QString layoutId = chosenLayout(state.current());
    // Ids differ from run to run.
    auto ids = model::RandomIdSource::unseeded();
    for (int round = 0; round < 9; ++round) {
        const model::CreatedSlide created = model::SlideOps::createSlide(state.current(), layoutId, *ids);
        state.apply(created.change);
        const model::Presentation& deck = state.current();
        const auto root = deck.require<model::DocumentRoot>(model::Presentation::rootId());
        // The number is the slide's place in the whole deck, not the round: a slide that lands at
        // index 2 is named "Slide 3". It is written as plain text and does not follow later moves.
        const QString n = QString::number(root->slideIds().indexOf(created.slide->id()) + 1);
        const auto slide = deck.require<model::Slide>(created.slide->id());
        // Texts and notes are gathered into one change, so they are applied together. Each op
        // pairs the entity as it stands after creation with its replacement.
        std::vector<model::EntityOp> ops;
        for (const QString& childId : slide->children()) {
            const auto shape = model::entityCast<model::ShapeObject>(deck[childId]);
            if (!shape || !shape->base().placeholder)
                continue;
            const model::PlaceholderRole role = shape->base().placeholder->role;
            model::Ref<model::TextBody> text;
            if (role == model::PlaceholderRole::title || role == model::PlaceholderRole::centeredTitle)
                text = model::TextBody::plain(QStringLiteral("Slide ") + n);
            else if (role == model::PlaceholderRole::body)
                text = model::TextBody::plain(QStringLiteral("Primeiro tópico do slide ") + n
                                              + QStringLiteral("\nSegundo tópico\nTerceiro tópico"));
            // Placeholders of other roles leave text null and stay as the layout made them.
            if (text)
                ops.push_back({childId, shape, shape->withText(text)});
        }
        const auto notes = model::TextBody::plain(QStringLiteral("Notas do slide ") + n
                                                  + QStringLiteral(": lembrar de olhar para a plateia."));
        ops.push_back({slide->id(), slide, slide->withNotes(notes)});
        state.apply(model::Change(std::move(ops), model::ChangeName(model::EditName::editNotes)));
    }
    const auto root = state.current().require<model::DocumentRoot>(model::Presentation::rootId());
    // The count includes slides that were there before, so the hidden one need not be new. The
    // size check guards at(4).
    if (root->slideIds().size() >= 5)
        state.apply(model::SlideOps::setHidden(state.current(), {root->slideIds().at(4)}, true));
    return int(state.current().require<model::DocumentRoot>(model::Presentation::rootId())->slideIds().size());
}

} // namespace pellavo::core
