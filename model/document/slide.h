// Slides, their footer settings, and the ruler guides of a document.
//
// A slide is an entity that names its layout, holds its own background and colour-map
// override, the ids of its top-level objects in drawing order (the first is drawn
// first), its speaker notes, animations, transition and footer settings. Objects are
// entities of their own; the slide refers to them by id, so editing an object never
// touches the slide, and reordering objects touches only the slide.
#pragma once

#include "model/animation/animation_timeline.h"
#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/objects/object_container.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"
#include "model/transition/deck_transition.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

// What the footer placeholders of a slide show. The default shows nothing.
struct SlideFooter {
    bool showFooter = false;
    bool showDate = false;
    bool showSlideNumber = false;
    QString footerText{};
    // Present only when the date is a fixed text rather than the current date.
    std::optional<QString> fixedDate{};

    bool operator==(const SlideFooter&) const = default;
    [[nodiscard]] size_t hash() const;
    // "SlideFooter(rodapé, data, número, \"texto\", data fixa \"1/2/2025\")": only the
    // shown parts, the text when not empty and the fixed date when present.
    [[nodiscard]] QString toString() const;
};

// A ruler guide of the document.
struct SlideGuide {
    bool vertical = false; // true: a vertical line at an x position; false: at a y position
    int64_t position = 0;  // EMU from the slide's left or top edge

    // The guides read from a file that a document may keep, in input order: a guide
    // with a negative position is dropped, and so is a vertical guide beyond the width
    // or a horizontal one beyond the height (a position equal to the side stays); of
    // the rest, the first 32 vertical and the first 32 horizontal ones are kept.
    [[nodiscard]] static std::vector<SlideGuide> keepValid(const std::vector<SlideGuide>& guides, int64_t height,
                                                           int64_t width);

    bool operator==(const SlideGuide&) const = default;
    [[nodiscard]] size_t hash() const;
    // "SlideGuide(x = 914400)" for a vertical guide, "SlideGuide(y = ...)" otherwise.
    [[nodiscard]] QString toString() const;
};

class Slide final : public Entity, public ObjectContainer {
public:
    // Null notes and a null background mean none; a null timeline is the empty one.
    Slide(QString id, QString layoutId, QString name = {}, bool hidden = false, Ref<Fill> background = nullptr,
          std::optional<ColorMap> colorMapOverride = std::nullopt, bool showMasterObjects = true,
          QStringList children = {}, Ref<TextBody> notes = nullptr,
          Ref<AnimationTimeline> timeline = AnimationTimeline::empty(),
          std::optional<DeckTransition> transition = std::nullopt, SlideFooter footer = {});

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::slide; }
    // For Presentation::require<Slide>.
    [[nodiscard]] static EntityKind filter() { return EntityKind::slide; }

    [[nodiscard]] const QString& layoutId() const { return m_layoutId; }
    [[nodiscard]] const QString& name() const { return m_name; } // may be empty
    // Skipped in a show.
    [[nodiscard]] bool hidden() const { return m_hidden; }
    // The slide's own background; null when it has none.
    [[nodiscard]] const Ref<Fill>& background() const { return m_background; }
    // Absent: the layout's or master's colour map applies.
    [[nodiscard]] const std::optional<ColorMap>& colorMapOverride() const { return m_colorMapOverride; }
    // Whether the master's and layout's objects show behind the slide's own.
    [[nodiscard]] bool showMasterObjects() const { return m_showMasterObjects; }
    // The ids of the top-level objects in drawing order.
    [[nodiscard]] const QStringList& children() const override { return m_children; }
    // Speaker notes; null when there are none.
    [[nodiscard]] const Ref<TextBody>& notes() const { return m_notes; }
    [[nodiscard]] const Ref<AnimationTimeline>& timeline() const { return m_timeline; } // never null
    // The transition into the slide.
    [[nodiscard]] const std::optional<DeckTransition>& transition() const { return m_transition; }
    [[nodiscard]] const SlideFooter& footer() const { return m_footer; }
    // Always the empty Extras.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    // The fields to replace; an unset member keeps the slide's value. The fields that
    // may be absent take a set member holding null (background, notes) or nullopt
    // (colorMapOverride, transition) to remove them. showMasterObjects is always
    // carried over. A set timeline of null stands for the empty timeline. Declared
    // in alphabetical order, like the other change structs of the model:
    // slide.copyWith({.background = nullptr, .name = "Fim"}).
    struct Changes {
        std::optional<Ref<Fill>> background{};
        std::optional<QStringList> children{};
        std::optional<std::optional<ColorMap>> colorMapOverride{};
        std::optional<SlideFooter> footer{};
        std::optional<bool> hidden{};
        std::optional<QString> id{};
        std::optional<QString> layoutId{};
        std::optional<QString> name{};
        std::optional<Ref<TextBody>> notes{};
        std::optional<Ref<AnimationTimeline>> timeline{};
        std::optional<std::optional<DeckTransition>> transition{};
    };
    // Always a new slide.
    [[nodiscard]] Ref<Slide> copyWith(const Changes& changes) const;
    // copyWith with the children replaced (a slide as an object container).
    [[nodiscard]] Ref<Slide> withChildren(QStringList children) const;
    // copyWith with the notes replaced (null removes them).
    [[nodiscard]] Ref<Slide> withNotes(Ref<TextBody> notes) const;

    [[nodiscard]] EntityKind kind() const override { return EntityKind::slide; }
    // appearance: background and colour-map override; text: notes; naming: name;
    // children: children; links: layout id; behavior: hidden, showMasterObjects and
    // footer; animation: timeline; transition: transition. Geometry, shape, content
    // and extras always compare equal.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // The layout (layout); each child (child); the background's picture (media);
    // the style id of each notes paragraph that has one, repeats included (style);
    // each animation target once, in first-appearance order (object).
    void forEachRef(const RefVisitor& visit) const override;
    // "Slide(s1 \"Título\", 3 objetos)", or "Slide(s1, 3 objetos)" without a name.
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] EntityRef entityWithChildren(QStringList children) const override
    {
        return withChildren(std::move(children));
    }

private:
    QString m_layoutId;
    QString m_name;
    bool m_hidden;
    Ref<Fill> m_background;
    std::optional<ColorMap> m_colorMapOverride;
    bool m_showMasterObjects;
    QStringList m_children;
    Ref<TextBody> m_notes;
    Ref<AnimationTimeline> m_timeline;
    std::optional<DeckTransition> m_transition;
    SlideFooter m_footer;
};

} // namespace pellavo::model
