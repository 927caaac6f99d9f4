// Small decks made in code for the editor's command, clipboard and tool tests:
// slides s1 (and s2) on one layout of master m1 (theme t1), shapes given in points,
// and an editor showing s1 at zoom 1 (slide point p shows at view p + 24).
#pragma once

#include "engine/editor/editor_controller.h"
#include "engine/base/editor_clock.h"

#include "model/document/document_state.h"
#include "model/geometry/emu_frame.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/tests/real_deck.h"

namespace editor_deck {

using namespace pellavo::engine;
using namespace pellavo::model;

inline constexpr int64_t kPt = 12700;

inline EmuFrame pts(double x, double y, double width, double height, double rotation = 0)
{
    return EmuFrame(int64_t(x * kPt), int64_t(y * kPt), int64_t(width * kPt), int64_t(height * kPt), rotation);
}

// A 960 x 540 point slide in a 1008 x 588 view: slide point p shows at view p + 24.
inline double view(double points)
{
    return points + 24;
}

// The parent is only recorded on the box itself; the slide or group must also list the id among
// its children, which the deck builders below do for slides.
inline Ref<ShapeObject> box(const QString& id, const EmuFrame& frame, const QString& parent = QStringLiteral("s1"),
                            bool locked = false)
{
    ObjectBase base = pellavo::model::testing::real::baseIn(parent, frame);
    base.locked = locked;
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = ColorFill::make(FixedColor::make(0x336699));
    base.appearance = appearance;
    return pellavo::model::testing::real::shapeWith(id, std::move(base));
}

inline QStringList ids(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* id : list)
        result.push_back(QString::fromLatin1(id));
    return result;
}

// s1 and s2 list the slides' direct children, while objects holds the entities themselves, so a
// group's members belong in objects but not in s1. The master refers to its theme as t1, so a
// theme passed in must carry that id.
inline Presentation deck(const QStringList& s1, const std::vector<EntityRef>& objects, const QStringList& s2 = {},
                         Ref<DeckTheme> theme = pellavo::model::testing::real::theme(QStringLiteral("t1")))
{
    namespace real = pellavo::model::testing::real;
    std::vector<EntityRef> entities{
        real::root({QStringLiteral("s1"), QStringLiteral("s2")}, {QStringLiteral("m1")}),
        theme,
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), s1),
        real::slide(QStringLiteral("s2"), QStringLiteral("l1"), s2),
    };
    entities.insert(entities.end(), objects.begin(), objects.end());
    return real::unchecked(entities);
}

// Slide s1 alone, holding the given objects in their order.
inline Presentation oneSlideDeck(const std::vector<EntityRef>& objects)
{
    namespace real = pellavo::model::testing::real;
    // Each object given becomes a direct child of s1, in the same order. For a group with members
    // use deck(), where the child list is separate.
    QStringList ids;
    for (const auto& object : objects)
        ids.push_back(object->id());
    std::vector<EntityRef> entities{
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), ids),
    };
    entities.insert(entities.end(), objects.begin(), objects.end());
    return real::unchecked(entities);
}

// An editor on its own document and clock. The controller is given the clock's address and the
// problem handler captures this, so keep the object where it was built; a copy would still refer
// to the first one.
struct DeckEditor {
    explicit DeckEditor(Presentation presentation)
        : document(std::move(presentation)), controller(document, {.clock = &clock})
    {
        controller.setSlide(QStringLiteral("s1"));
        // 48 points larger than the slide each way, which leaves the margin of 24 that view()
        // adds. Change the two together.
        controller.setViewSize(1008, 588);
        controller.onProblem = [this](const std::exception& error) { problems << QString::fromUtf8(error.what()); };
    }

    // Looks in the current document on each call, so after an edit or an undo call it again rather
    // than keep an earlier result.
    [[nodiscard]] Ref<SlideObject> object(const QString& id) const { return document.current().object(id); }
    // The object must exist and have a frame of its own, since both are dereferenced unchecked.
    [[nodiscard]] EmuFrame frameOf(const QString& id) const { return *object(id)->base().frame; }
    [[nodiscard]] QStringList childrenOf(const QString& containerId) const
    {
        return childIdsOf(*document.current()[containerId]);
    }
    [[nodiscard]] size_t undoSteps() const { return document.history().undoList().size(); }
    // Needs at least one undo step, as back() on an empty list is undefined; check undoSteps()
    // first.
    [[nodiscard]] QString lastStep() const { return document.history().undoList().back().change.name().toString(); }

    // Members are built in this order, so the clock and document exist before the controller that
    // uses them and outlive it on destruction.
    ManualEditorClock clock;
    DocumentState document;
    EditorController controller;
    QStringList problems;
};

} // namespace editor_deck
