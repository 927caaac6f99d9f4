/*
 * Turns a compiled slide timeline into the states the stage draws. statesAt fetches the timeline
 * through timelineOf, samples it at a step and time, and files each result under a top-level
 * object. Animated paragraphs go first, through paragraphParts, and claim their object's entry
 * before the plain object states are added. Timelines and paragraph bands are cached by id alone,
 * so both lookups call useRevision first to drop entries of another revision.
 */
#include "model/playback/stage_object_state.h"

#include "model/animation/animation_catalog.h"
#include "model/base/text_form.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/playback/click_step_timing.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

// 914400 EMU per inch over 72 points per inch: a slide 9144000 EMU wide is 720 points wide.
constexpr double kStageEmuPerPoint = 12700.0;
// Parent steps searched for an object's top-level object.
constexpr int kMaxTopLevelSteps = 64;

// A band has only a vertical extent, so its rectangle takes the full width, 0 to 1.
StageRect bandRect(const ParagraphBand& band)
{
    return StageRect{0, band.top, 1, band.bottom};
}

} // namespace

QString StageRect::toString() const
{
    return QStringLiteral("StageRect(") + doubleText(left) + QStringLiteral(", ") + doubleText(top)
        + QStringLiteral(", ") + doubleText(right) + QStringLiteral(", ") + doubleText(bottom) + u')';
}

StageObjectState StageObjectState::fromProps(const AnimatedProps& props, double slideWidthPt, double slideHeightPt)
{
    StageObjectState s;
    if (props.clip) {
        const RevealClip& c = *props.clip;
        StageRect rect{c.left, c.top, c.right, c.bottom};
        // Written as "not greater than zero" so that inverted edges and NaN are caught as well:
        // left 0.6 with right 0.4 becomes the zero rectangle. The clip stays set, because a state
        // without a clip would draw the whole layer.
        if (!(c.right - c.left > 0) || !(c.bottom - c.top > 0))
            rect = StageRect{0, 0, 0, 0};
        s.clip = StageClip{rect, c.ellipse};
    }
    s.visible = props.visible;
    // Opacity may leave the range while animating; 1.2 becomes 1.
    s.opacity = std::clamp(props.opacity, 0.0, 1.0);
    // Offsets arrive as fractions of the slide: dx 0.25 on a slide 720 points wide gives 180
    // points.
    s.dx = props.dx * slideWidthPt;
    s.dy = props.dy * slideHeightPt;
    s.scaleX = props.scaleX;
    s.scaleY = props.scaleY;
    s.rotation = props.rotation;
    return s;
}

// Compares doubles exactly, so states that differ only by rounding are unequal. Comparing parts
// calls StagePart's operator, which compares the nested states with this one.
bool StageObjectState::operator==(const StageObjectState& o) const
{
    return visible == o.visible && opacity == o.opacity && dx == o.dx && dy == o.dy && scaleX == o.scaleX
        && scaleY == o.scaleY && rotation == o.rotation && clip == o.clip && parts == o.parts;
}

// Gives only the number of parts, so two states with different parts can print the same text.
QString StageObjectState::toString() const
{
    QString s = QStringLiteral("StageObjectState(") + (visible ? QStringLiteral("visível") : QStringLiteral("escondido"))
        + QStringLiteral(", op ") + doubleText(opacity) + QStringLiteral(", (") + doubleText(dx) + QStringLiteral(", ")
        + doubleText(dy) + QStringLiteral("), ×(") + doubleText(scaleX) + QStringLiteral(", ") + doubleText(scaleY)
        + QStringLiteral("), ") + doubleText(rotation) + QStringLiteral("°");
    if (clip)
        s += QStringLiteral(", ") + clip->rect.toString() + (clip->ellipse ? QStringLiteral(" elipse") : QString());
    if (parts)
        s += QStringLiteral(", ") + intText(int64_t(parts->size())) + QStringLiteral(" partes");
    return s + u')';
}

// The presence of a pivot is compared first, so the coordinates are read only when both sides have
// one. An absent pivot does not equal an explicit point at the centre.
bool StagePart::operator==(const StagePart& o) const
{
    return rect == o.rect && state == o.state && holes == o.holes && pivot.has_value() == o.pivot.has_value()
        && (!pivot || (pivot->x == o.pivot->x && pivot->y == o.pivot->y));
}

// --- paragraph bands --------------------------------------------------------------

namespace {

class EvenBands final : public ParagraphBandSource {
public:
    std::vector<ParagraphBand> bandsOf(const Presentation& presentation, const QString& objectId) const override
    {
        // An unknown object and an object without text both end up with a null text and so with no
        // bands.
        auto object = presentation.find<SlideObject>(objectId);
        auto text = object ? object->text() : nullptr;
        if (!text || text->paragraphs().empty())
            return {};
        const size_t n = text->paragraphs().size();
        std::vector<ParagraphBand> bands;
        bands.reserve(n);
        // Both edges come from the index, not from a running sum, so neighbours share exactly the
        // same edge and the last band ends at exactly 1. Four paragraphs give 0 to 0.25, 0.25 to
        // 0.5, 0.5 to 0.75 and 0.75 to 1.
        for (size_t i = 0; i < n; ++i)
            bands.push_back(ParagraphBand{double(i) / double(n), double(i + 1) / double(n)});
        return bands;
    }
};

} // namespace

std::shared_ptr<const ParagraphBandSource> ParagraphBandSource::evenBands()
{
    // EvenBands holds no data, so one instance can serve every caller.
    static const auto source = std::make_shared<const EvenBands>();
    return source;
}

// --- the player -------------------------------------------------------------------

SlideAnimationPlayer::SlideAnimationPlayer(const AnimationCatalog& catalog,
                                           std::shared_ptr<const ParagraphBandSource> bands,
                                           const AnimObjectLookup* lookup)
    : m_catalog(catalog), m_bands(bands ? std::move(bands) : ParagraphBandSource::evenBands()), m_lookup(lookup)
{
}

// Has to run before either cache is read, since the keys do not name the revision. Only one
// revision is remembered: asking about A, then B, then A again compiles A's slide twice.
void SlideAnimationPlayer::useRevision(const Presentation& presentation)
{
    if (m_revision && m_revision->sameAs(presentation))
        return;
    m_revision = presentation;
    m_timelines.clear();
    m_paragraphBands.clear();
}

// The shared pointer keeps a timeline usable for its holder after a later revision has cleared the
// cache. The entry and the counter change only once compile has returned, so a compile that throws
// is tried again on the next call.
std::shared_ptr<const CompiledTimeline> SlideAnimationPlayer::timelineOf(const Presentation& presentation,
                                                                         const QString& slideId)
{
    useRevision(presentation);
    auto it = m_timelines.constFind(slideId);
    if (it != m_timelines.constEnd())
        return *it;
    auto compiled = std::make_shared<const CompiledTimeline>(
        CompiledTimeline::compile(presentation, slideId, m_catalog, m_lookup));
    ++m_compilations;
    m_timelines.insert(slideId, compiled);
    return compiled;
}

// The slide id plays no part: bands are keyed by object id. The result is a copy, so clearing the
// cache leaves it intact, and an empty result is cached like any other.
std::vector<ParagraphBand> SlideAnimationPlayer::paragraphBands(const Presentation& presentation, const QString&,
                                                                const QString& objectId)
{
    useRevision(presentation);
    auto it = m_paragraphBands.constFind(objectId);
    if (it != m_paragraphBands.constEnd())
        return *it;
    std::vector<ParagraphBand> bands = m_bands->bandsOf(presentation, objectId);
    ++m_bandComputations;
    m_paragraphBands.insert(objectId, bands);
    return bands;
}

// The object's own state goes into the first part only; the returned state's other fields stay
// neutral, or the object's effect would apply to the paragraphs too. Two even paragraphs give
// three parts: the whole box with holes 0 to 0.5 and 0.5 to 1, then the two bands.
StageObjectState SlideAnimationPlayer::paragraphParts(const Presentation& presentation, const QString& slideId,
                                                      const QString& objectId,
                                                      const AnimationFrame::ParagraphProps& paragraphs,
                                                      const AnimatedProps* objectProps, double slideWidthPt,
                                                      double slideHeightPt)
{
    const std::vector<ParagraphBand> bands = paragraphBands(presentation, slideId, objectId);
    const StageObjectState own =
        objectProps ? StageObjectState::fromProps(*objectProps, slideWidthPt, slideHeightPt) : StageObjectState{};
    if (bands.empty())
        return own;

    std::vector<StagePart> parts;
    parts.reserve(bands.size() + 1);
    StagePart whole{StageRect{0, 0, 1, 1}, own, {}, std::nullopt};
    for (const auto& band : bands)
        whole.holes.push_back(bandRect(band));
    parts.push_back(std::move(whole));
    for (size_t i = 0; i < bands.size(); ++i) {
        AnimatedProps props;
        // A paragraph without an entry keeps default properties but still needs its part, as its
        // band was cut out of the first one. Entries whose index has no band are ignored.
        for (const auto& [index, p] : paragraphs) {
            if (index == int(i)) {
                props = p;
                break;
            }
        }
        // The pivot is the middle of the band in fractions of the object's box, so a paragraph
        // turns and scales about itself: a band from 0.25 to 0.5 pivots at (0.5, 0.375).
        parts.push_back(StagePart{bandRect(bands[i]), StageObjectState::fromProps(props, slideWidthPt, slideHeightPt),
                                  {}, Vec2{0.5, (bands[i].top + bands[i].bottom) / 2}});
    }
    StageObjectState state;
    state.parts = std::move(parts);
    return state;
}

int SlideAnimationPlayer::stepCount(const Presentation& presentation, const QString& slideId)
{
    return timelineOf(presentation, slideId)->clicks();
}

std::chrono::microseconds SlideAnimationPlayer::stepDuration(const Presentation& presentation,
                                                             const QString& slideId, int step)
{
    return ClickStepTiming::animationStep(*this, presentation, slideId, step);
}

bool SlideAnimationPlayer::loopsAt(const Presentation& presentation, const QString& slideId, int step)
{
    return timelineOf(presentation, slideId)->isIndefinite(step);
}

QSet<QString> SlideAnimationPlayer::animatedIds(const Presentation& presentation, const QString& slideId)
{
    QSet<QString> ids;
    // The cache entry keeps the timeline alive during the loop; the pointer returned by timelineOf
    // is only a temporary. Several effects on one object leave a single id in the set.
    for (const CompiledEffect& effect : timelineOf(presentation, slideId)->effects())
        ids.insert(effect.target.objectId);
    return ids;
}

std::map<QString, StageObjectState> SlideAnimationPlayer::statesAt(const Presentation& presentation,
                                                                   const QString& slideId, int step,
                                                                   std::chrono::microseconds elapsed)
{
    std::map<QString, StageObjectState> states;
    const auto timeline = timelineOf(presentation, slideId);
    if (timeline->effects().empty())
        return states;
    // Integer division drops the rest: 1999 microseconds are sampled at 1 ms.
    const AnimationFrame frame = timeline->frameAt(step, elapsed.count() / 1000);
    auto slide = presentation.find<Slide>(slideId);
    if (!slide)
        return states;
    // Without a root the slide size counts as zero, which removes the offsets but keeps opacity,
    // scale, rotation and clip.
    auto root = presentation.find<DocumentRoot>(Presentation::rootId());
    const double widthPt = root ? double(root->slideSize().width) / kStageEmuPerPoint : 0.0;
    const double heightPt = root ? double(root->slideSize().height) / kStageEmuPerPoint : 0.0;

    // Climbs parent ids until one is a direct child of the slide: a shape inside a group yields
    // the group. An id with no object behind it yields nothing, and the step limit ends the climb
    // even if parents formed a loop.
    auto topLevelOf = [&](QString id) -> std::optional<QString> {
        for (int i = 0; i < kMaxTopLevelSteps; ++i) {
            if (slide->children().contains(id))
                return id;
            auto object = presentation.find<SlideObject>(id);
            if (!object)
                return std::nullopt;
            id = object->base().parentId;
        }
        return std::nullopt;
    };

    // Paragraph animation is drawn only for top-level objects; inside a group the
    // group's layer cannot be cut into bands.
    for (const auto& [objectId, paragraphs] : frame.paragraphs) {
        // An unresolved object compares unequal to its id, so this test skips it along with
        // objects inside groups.
        if (topLevelOf(objectId) != objectId || states.contains(objectId))
            continue;
        // The object's own properties are passed along here because the loop below skips objects
        // that already have an entry.
        states.emplace(objectId, paragraphParts(presentation, slideId, objectId, paragraphs, frame.object(objectId),
                                                widthPt, heightPt));
    }
    // The first entry to reach a top-level object wins. When two shapes of one group are animated,
    // the group follows the one that comes first in the frame and the other is ignored.
    for (const auto& [objectId, props] : frame.objects) {
        const auto top = topLevelOf(objectId);
        if (!top || states.contains(*top))
            continue;
        states.emplace(*top, StageObjectState::fromProps(props, widthPt, heightPt));
    }
    return states;
}

} // namespace pellavo::model
