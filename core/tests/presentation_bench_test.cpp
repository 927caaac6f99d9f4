// The presenter's bench deck: nine numbered slides added to the open document as
// undoable edits, and the fifth slide of the deck hidden.
#include "core/dev/presentation_bench.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace pellavo::core {
namespace {

// The text of every placeholder of the slide with a title or body role, in child order.
QStringList textsOf(const model::Presentation& deck, const QString& slideId)
{
    QStringList out;
    for (const QString& id : deck.require<model::Slide>(slideId)->children()) {
        const auto shape = model::entityCast<model::ShapeObject>(deck[id]);
        if (shape && shape->base().placeholder && shape->text())
            out << shape->text()->plainText();
    }
    return out;
}

TEST(PresentationBench, NumbersNineNewSlidesAndHidesTheFifthOfTheDeck)
{
    struct Case {
        model::Presentation start;
        int slides;
        int firstNumber;
    };
    for (const Case& c : {Case{model::blankPresentation(), 10, 2}, Case{model::skeletonPresentation(), 9, 1}}) {
        model::DocumentState state(c.start);
        const QStringList before =
            c.start.require<model::DocumentRoot>(model::Presentation::rootId())->slideIds();
        EXPECT_EQ(PresentationBench::prepare(state), c.slides);
        const model::Presentation& deck = state.current();
        const QStringList order = deck.require<model::DocumentRoot>(model::Presentation::rootId())->slideIds();
        ASSERT_EQ(order.size(), c.slides);
        EXPECT_EQ(order.mid(0, before.size()), before);
        for (qsizetype i = before.size(); i < order.size(); ++i) {
            const QString n = QString::number(i + 1);
            const auto slide = deck.require<model::Slide>(order[i]);
            EXPECT_EQ(textsOf(deck, order[i]),
                      QStringList({"Slide " + n, "Primeiro tópico do slide " + n + "\nSegundo tópico\nTerceiro tópico"}))
                << n.toStdString();
            ASSERT_TRUE(slide->notes());
            EXPECT_EQ(slide->notes()->plainText(), "Notas do slide " + n + ": lembrar de olhar para a plateia.");
            EXPECT_EQ(slide->hidden(), i == 4) << n.toStdString();
        }
        EXPECT_TRUE(textsOf(deck, order[4]).first() == "Slide 5");
        // Nine slides, nine text edits and the hiding: each one undo step.
        int steps = 0;
        while (state.undo())
            ++steps;
        EXPECT_EQ(steps, 19);
        EXPECT_EQ(state.current().require<model::DocumentRoot>(model::Presentation::rootId())->slideIds(), before);
    }
}

} // namespace
} // namespace pellavo::core
