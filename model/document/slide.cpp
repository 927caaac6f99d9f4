/*
 * Builds slides, copies them with replaced fields, compares them by facet and lists the ids they
 * refer to, and also filters ruler guides. Edits go through copyWith, which passes replaced and
 * kept fields alike to the constructor and leaves the original slide as it was. A new slide field
 * therefore needs a place in copyWith and in facetEquals, and in forEachRef too if it holds ids.
 */
#include "model/document/slide.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

namespace {

// A file may hold more guides than anyone can use; a handful per axis is plenty.
constexpr int kGuidesPerAxis = 32;

// For fields that can be absent, T is itself a Ref or an optional, so there are two levels: an
// unset change keeps the current value, while a set change holding null or nullopt is returned as
// such and removes it.
template <class T>
const T& pickOr(const std::optional<T>& change, const T& current)
{
    return change ? *change : current;
}

} // namespace

size_t SlideFooter::hash() const
{
    return hashAll(showFooter, showDate, showSlideNumber, footerText, fixedDate);
}

QString SlideFooter::toString() const
{
    QStringList parts;
    if (showFooter)
        parts << QStringLiteral("rodapé");
    if (showDate)
        parts << QStringLiteral("data");
    if (showSlideNumber)
        parts << QStringLiteral("número");
    // The text and the fixed date are listed by their own presence, not by the show flags: with
    // every flag off and the text A, the result is SlideFooter("A").
    if (!footerText.isEmpty())
        parts << u'"' + footerText + u'"';
    if (fixedDate)
        parts << QStringLiteral("data fixa \"") + *fixedDate + u'"';
    return QStringLiteral("SlideFooter(") + parts.join(QStringLiteral(", ")) + u')';
}

// Height comes before width, and both are int64_t, so swapped arguments would compile and test
// each guide against the wrong side.
std::vector<SlideGuide> SlideGuide::keepValid(const std::vector<SlideGuide>& guides, int64_t height, int64_t width)
{
    std::vector<SlideGuide> kept;
    int vertical = 0;
    int horizontal = 0;
    for (const SlideGuide& g : guides) {
        // Both ends are inclusive: with width 100 and height 50, a vertical guide at 100 stays and
        // a horizontal one at 51 goes. Dropped guides are skipped before counting, so they use up
        // none of the axis limit.
        if (g.position < 0 || g.position > (g.vertical ? width : height))
            continue;
        int& count = g.vertical ? vertical : horizontal;
        // Goes on instead of stopping, since the other axis may still have room.
        if (count >= kGuidesPerAxis)
            continue;
        ++count;
        kept.push_back(g);
    }
    return kept;
}

size_t SlideGuide::hash() const
{
    return hashAll(vertical, position);
}

QString SlideGuide::toString() const
{
    return QStringLiteral("SlideGuide(") + (vertical ? u'x' : u'y') + QStringLiteral(" = ") + intText(position)
        + u')';
}

// Replacing a null timeline here is what lets forEachRef use m_timeline without a check.
// Background and notes stay null when absent and must be tested before use.
Slide::Slide(QString id, QString layoutId, QString name, bool hidden, Ref<Fill> background,
             std::optional<ColorMap> colorMapOverride, bool showMasterObjects, QStringList children,
             Ref<TextBody> notes, Ref<AnimationTimeline> timeline, std::optional<DeckTransition> transition,
             SlideFooter footer)
    : Entity(std::move(id))
    , m_layoutId(std::move(layoutId))
    , m_name(std::move(name))
    , m_hidden(hidden)
    , m_background(std::move(background))
    , m_colorMapOverride(std::move(colorMapOverride))
    , m_showMasterObjects(showMasterObjects)
    , m_children(std::move(children))
    , m_notes(std::move(notes))
    , m_timeline(timeline ? std::move(timeline) : AnimationTimeline::empty())
    , m_transition(std::move(transition))
    , m_footer(std::move(footer))
{
}

// The arguments follow the constructor's order, not the alphabetical order of Changes. The id,
// layout id and name are all strings, so mixing them up would still compile.
Ref<Slide> Slide::copyWith(const Changes& c) const
{
    // The id lives in the Entity base, which cannot be reassigned: build anew.
    return makeRef<Slide>(pickOr(c.id, id()), pickOr(c.layoutId, m_layoutId), pickOr(c.name, m_name),
                          pickOr(c.hidden, m_hidden), pickOr(c.background, m_background),
                          pickOr(c.colorMapOverride, m_colorMapOverride), m_showMasterObjects,
                          pickOr(c.children, m_children), pickOr(c.notes, m_notes), pickOr(c.timeline, m_timeline),
                          pickOr(c.transition, m_transition), pickOr(c.footer, m_footer));
}

Ref<Slide> Slide::withChildren(QStringList children) const
{
    return copyWith({.children = std::move(children)});
}

Ref<Slide> Slide::withNotes(Ref<TextBody> notes) const
{
    // A null Ref still sets the optional, so pickOr takes the null and the notes go away instead
    // of being kept.
    return copyWith({.notes = std::move(notes)});
}

bool Slide::facetEquals(Facet facet, const Entity& other) const
{
    // The cast below is valid only after this kind check.
    if (!other.is<Slide>())
        return false;
    const auto& o = static_cast<const Slide&>(other);
    // Each of the slide's own fields is compared under one facet. A field left out would make
    // changedFacets miss an edit to it, and if nothing else differed, EntityDiff::of would return
    // nullopt and the slide would be absent from the diff.
    switch (facet) {
    case Facet::appearance:
        return fillEquals(m_background, o.m_background) && m_colorMapOverride == o.m_colorMapOverride;
    case Facet::text:
        return refEquals(m_notes, o.m_notes);
    case Facet::naming:
        return m_name == o.m_name;
    case Facet::children:
        return m_children == o.m_children;
    case Facet::links:
        return m_layoutId == o.m_layoutId;
    case Facet::behavior:
        return m_hidden == o.m_hidden && m_showMasterObjects == o.m_showMasterObjects && m_footer == o.m_footer;
    case Facet::animation:
        return refEquals(m_timeline, o.m_timeline);
    case Facet::transition:
        return m_transition == o.m_transition;
    default:
        return true; // geometry, shape and content hold nothing; extras are always empty
    }
}

void Slide::forEachRef(const RefVisitor& visit) const
{
    // Passed on without a test for emptiness, so a visitor receives an empty layout id if the
    // slide holds one.
    visit(m_layoutId, RefKind::layout);
    for (const QString& child : m_children)
        visit(child, RefKind::child);
    if (m_background)
        for (const QString& media : m_background->mediaIds())
            visit(media, RefKind::media);
    if (m_notes)
        for (const QString& style : m_notes->paragraphStyleIds())
            visit(style, RefKind::style);
    for (const QString& target : m_timeline->targetObjectIds())
        visit(target, RefKind::object);
}

QString Slide::toString() const
{
    QString text = QStringLiteral("Slide(") + id();
    if (!m_name.isEmpty())
        text += QStringLiteral(" \"") + m_name + u'"';
    return text + QStringLiteral(", ") + intText(m_children.size()) + QStringLiteral(" objetos)");
}

} // namespace pellavo::model
