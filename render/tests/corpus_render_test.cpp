// Every slide of the shared PPTX and ODP corpora renders, and no object that has
// something to show is missing from its slide's draw list. The corpora are not part
// of the project: the tests skip when they are absent.
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "render/build/object_build.h"
#include "render/drawlist/paints.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include "gui_app.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>
#include <iostream>

namespace corpus_render_test {

using namespace pellavo;

// Sizes the tally arrays, which are indexed by the ObjectType value itself. It must stay above the
// highest such value, or check writes past their end.
constexpr size_t kKinds = 9;

// Counts by object type. An object raises drawn only together with objects, so drawn is never the
// larger. A lower drawn figure is not in itself a failure: groups, or shapes without fill, line or
// text, may leave no op.
struct Tally {
    std::array<int, kKinds> objects{};
    std::array<int, kKinds> drawn{};
};

// Text other than white space and field marks; an empty placeholder's prompt is
// never drawn.
bool hasVisibleText(const model::ResolvedObject& resolved)
{
    // A missing body is ruled out before the loop below follows the pointer.
    if (!resolved.body || resolved.emptyPlaceholder)
        return false;
    for (const auto& paragraph : resolved.body->paragraphs)
        for (const auto& run : paragraph->runs)
            if (!run->props->field && !run->text.trimmed().isEmpty())
                return true;
    return false;
}

// Whether the object must leave at least one op: pictures, markers, tables and
// charts always do; shapes and connectors when they have a visible fill or line.
bool mustDraw(const model::Presentation& deck, model::Resolver& resolver, const model::SlideObject& object)
{
    // Works on the resolved object, so what counts is the appearance after resolving, not only
    // what the object itself states.
    const auto resolved = resolver.resolveObject(object.id());
    const render::Placement placement = render::Placement::of(deck, *resolved);
    switch (object.type()) {
    case model::ObjectType::shape: {
        const render::FillSpace space{model::Box{0, 0, placement.width, placement.height}, placement.transform};
        // The size test comes first: a shape of width 0 and height 50 has no area to fill, yet it
        // must still draw if it has a line or visible text.
        const bool fill = placement.width > 0 && placement.height > 0
            && render::solidFillFor(resolved->appearance.fill, space, model::PathFillMode::norm,
                                    resolved->appearance.opacity);
        return fill || render::Paints::strokeOf(resolved->appearance).has_value() || hasVisibleText(*resolved);
    }
    case model::ObjectType::connector: return render::Paints::strokeOf(resolved->appearance).has_value();
    case model::ObjectType::chart: return placement.width > 0 && placement.height > 0;
    // These need no op of their own; check goes down to their children and judges each one by its
    // own type.
    case model::ObjectType::group:
    case model::ObjectType::diagram: return false;
    default: return true;
    }
}

// Compares a list of objects, and everything below them, with the ids that left ops on the slide.
// The same sources set serves all depths, because it was gathered from the slide's whole draw
// list.
void check(const model::Presentation& deck, model::Resolver& resolver, const QStringList& ids,
           const QSet<QString>& sources, Tally& tally, int depth = 0)
{
    for (const QString& id : ids) {
        const model::EntityRef entity = deck[id];
        const model::SlideObject* object = entity ? model::slideObjectOf(*entity) : nullptr;
        // Hidden objects are left out of the tally, and their children with them, because the
        // recursion below is skipped too.
        if (!object || object->base().hidden)
            continue;
        const auto kind = size_t(object->type());
        ++tally.objects[kind];
        const bool drawn = sources.contains(id);
        tally.drawn[kind] += drawn ? 1 : 0;
        if (mustDraw(deck, resolver, *object)) {
            EXPECT_TRUE(drawn) << model::objectTypeName(object->type()).toStdString() << " " << id.toStdString()
                               << " was dropped";
        }
        // Bounds the recursion: the slide's own objects are depth 0 and the deepest ones looked at
        // are depth 34. It ends even if child ids led back to an ancestor.
        if (depth < 34)
            check(deck, resolver, model::childIdsOf(*object), sources, tally, depth + 1);
    }
}

void renderCorpus(const QStringList& files)
{
    formats::installFormatCodecs();
    render::SlideTextLayouter layouter(gui_app::loadedRegistry());
    Tally tally;
    int slides = 0;
    int decks = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // Declared outside the try block because the deck is used after the actor, which lives
        // only inside that block, is gone.
        model::Presentation deck;
        try {
            auto actor = formats::DocumentActor::spawn();
            deck = actor->open(file).result.get().presentation;
        } catch (const std::exception&) {
            continue; // decks the reader refuses are the reader tests' business
        }
        ++decks;
        render::SlideRenderer renderer({}, layouter);
        model::Resolver resolver(deck);
        for (const auto& slide : deck.slides()) {
            render::DrawListRef list;
            // A throw while rendering ends the whole corpus run here, as ASSERT returns from
            // renderCorpus; a dropped object is only recorded and the run goes on.
            ASSERT_NO_THROW(list = renderer.renderSlide(deck, slide->id())) << slide->id().toStdString();
            EXPECT_EQ(renderer.renderSlide(deck, slide->id()), list) << "an unchanged slide is the same list";
            // A new set for each slide, so an object is not taken as drawn because of ops on
            // another slide. Several ops from one object leave a single entry, and ops without a
            // source id add nothing.
            QSet<QString> sources;
            render::walkOps(list->ops, [&](const render::DrawOp& op) {
                if (op.sourceId)
                    sources.insert(*op.sourceId);
                return true;
            });
            // Starts from the slide's own children, so objects the slide takes from elsewhere are
            // not tallied.
            check(deck, resolver, slide->children(), sources, tally);
            ++slides;
        }
    }
    // Guards against a run in which every deck was refused and nothing was rendered.
    EXPECT_GT(decks, 0);
    std::cout << "rendered " << slides << " slides of " << decks << " decks;";
    for (size_t kind = 0; kind < kKinds; ++kind)
        std::cout << " " << model::objectTypeName(model::ObjectType(kind)).toStdString() << " "
                  << tally.drawn[kind] << "/" << tally.objects[kind];
    std::cout << " (drawn/visible)\n";
}

TEST(CorpusRender, EveryPptxSlideRendersWithNoObjectDropped)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus at " PELLAVO_SHARED_DATA "/pptx-corpus";
    // An empty list has already skipped the test, so a deck count of zero in renderCorpus means
    // that decks were there and none opened.
    renderCorpus(files);
}

TEST(CorpusRender, EveryOdpSlideRendersWithNoObjectDropped)
{
    const QStringList files = formats::testing::odpCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no ODP corpus at " PELLAVO_SHARED_DATA "/odp-corpus";
    renderCorpus(files);
}

} // namespace corpus_render_test
