/*
 * Carries out the slide commands of one document, from adding, moving and deleting slides to
 * copying and pasting them. Commands on a selection first narrow the given ids to slides that
 * exist, in deck order, then build a Change against the current revision and apply it with a view
 * anchor for before and after. A command with nothing to do returns an empty result and leaves the
 * document as it is. Paste is worked out in SlidePaste, which gathers operations for styles, media
 * and slides in that order without applying them to the document; the media bytes are handed over
 * last.
 */
#include "core/slides/slide_use_cases.h"

#include "model/resolve/own_look.h"

#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/object_ops.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/object_media.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

#include <QSet>

namespace pellavo::core {

using namespace model;

namespace {

ViewAnchor anchorOn(const std::optional<QString>& slideId)
{
    return ViewAnchor{slideId, {}};
}

} // namespace

// The state and the id source are held by reference and must outlive this object. The reader, the
// receiver and the footer callback may be empty; owner is passed on to the fragments that copy
// makes.
SlideUseCases::SlideUseCases(DocumentState& state, RandomIdSource& ids, MediaReader mediaReader,
                             MediaReceiver mediaReceiver, std::shared_ptr<const void> owner,
                             FooterShapeOf footerShape)
    : m_state(state),
      m_ids(ids),
      m_mediaReader(std::move(mediaReader)),
      m_mediaReceiver(std::move(mediaReceiver)),
      m_owner(std::move(owner)),
      m_footerShape(std::move(footerShape))
{
}

const Presentation& SlideUseCases::presentation() const
{
    return m_state.current();
}

QStringList SlideUseCases::inDeckOrder(const QStringList& ids) const
{
    const QSet<QString> wanted(ids.begin(), ids.end());
    QStringList out;
    // Walking the deck rather than the argument gives the order and drops unknown ids and repeats.
    // With a deck of A, B, C, the ids C, A, A, X give A, C.
    for (const QString& id : presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds())
        if (wanted.contains(id) && !out.contains(id) && presentation().find<Slide>(id))
            out.push_back(id);
    return out;
}

bool SlideUseCases::canDelete(const QStringList& ids) const
{
    const qsizetype count = inDeckOrder(ids).size();
    // At least one slide must remain: two of three may go, three of three may not, and a selection
    // without any existing slide is refused.
    return count > 0 && count < qsizetype(presentation().slideIdCount());
}

bool SlideUseCases::allHidden(const QStringList& ids) const
{
    const QStringList targets = inDeckOrder(ids);
    // The empty case is tested apart, because all_of is true for an empty range.
    return !targets.isEmpty() && std::all_of(targets.begin(), targets.end(), [&](const QString& id) {
        return presentation().slide(id)->hidden();
    });
}

bool SlideUseCases::anyHidden(const QStringList& ids) const
{
    const QStringList targets = inDeckOrder(ids);
    return std::any_of(targets.begin(), targets.end(),
                       [&](const QString& id) { return presentation().slide(id)->hidden(); });
}

std::vector<Ref<Layout>> SlideUseCases::layoutsForSlide(const std::optional<QString>& slideId) const
{
    const Presentation& deck = presentation();
    Ref<Master> master;
    // A slide that exists settles the choice: if its layout or master is missing, the list is
    // empty rather than taken from the first master. That fallback serves a null or unknown slide
    // id.
    if (const auto slide = slideId ? deck.find<Slide>(*slideId) : nullptr) {
        if (const auto layout = deck.find<Layout>(slide->layoutId()))
            master = deck.find<Master>(layout->masterId());
    } else if (const std::vector<Ref<Master>> masters = deck.masters(); !masters.empty()) {
        master = masters.front();
    }
    std::vector<Ref<Layout>> out;
    if (master)
        for (const QString& id : master->layoutIds())
            if (const auto layout = deck.find<Layout>(id))
                out.push_back(layout);
    return out;
}

std::optional<QString> SlideUseCases::layoutIdFor(const std::optional<QString>& referenceSlideId,
                                                  const std::optional<QString>& layoutId) const
{
    const Presentation& deck = presentation();
    // A requested layout wins if it exists; an unknown one is ignored and the choice goes on from
    // the reference slide.
    if (layoutId && deck.find<Layout>(*layoutId))
        return layoutId;
    const auto firstOfRole = [&](const Master& master, LayoutRole role) -> std::optional<QString> {
        for (const QString& id : master.layoutIds())
            if (const auto layout = deck.find<Layout>(id); layout && layout->role() == role)
                return id;
        return std::nullopt;
    };
    if (const auto reference = referenceSlideId ? deck.find<Slide>(*referenceSlideId) : nullptr) {
        const auto layout = deck.find<Layout>(reference->layoutId());
        if (!layout)
            return std::nullopt;
        // A new slide repeats the layout of its reference, except after a title slide. There the
        // same master's titleContent layout is taken, or the title layout again if the master has
        // none.
        if (layout->role() != LayoutRole::title)
            return layout->id();
        const auto master = deck.find<Master>(layout->masterId());
        return (master ? firstOfRole(*master, LayoutRole::titleContent) : std::nullopt).value_or(layout->id());
    }
    for (const Ref<Master>& master : deck.masters()) {
        // A master without layouts is passed over; the first one that lists any decides the
        // result.
        if (master->layoutIds().isEmpty())
            continue;
        return firstOfRole(*master, LayoutRole::titleContent).value_or(master->layoutIds().front());
    }
    return std::nullopt;
}

std::optional<SlideEdit> SlideUseCases::newSlide(const std::optional<QString>& after,
                                                 const std::optional<QString>& layoutId)
{
    const std::optional<QString> layout = layoutIdFor(after, layoutId);
    if (!layout)
        return std::nullopt;
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    // A reference slide at index 2 puts the new one at index 3. Without a usable reference no
    // position is passed, and createSlide chooses the place.
    const qsizetype at = after ? order.indexOf(*after) : -1;
    const CreatedSlide created = SlideOps::createSlide(presentation(), *layout, m_ids,
                                                       at >= 0 ? std::optional<int>(int(at) + 1) : std::nullopt);
    commit(created.change, after, created.slide->id());
    return SlideEdit{created.slide->id(), {created.slide->id()}};
}

std::optional<SlideEdit> SlideUseCases::duplicate(const QStringList& ids, const std::optional<QString>& current)
{
    const QStringList targets = inDeckOrder(ids);
    if (targets.isEmpty())
        return std::nullopt;
    const DuplicatedSlides copies = SlideOps::duplicateSlides(presentation(), targets, m_ids);
    if (copies.slideIds.isEmpty())
        return std::nullopt;
    commit(copies.change, current, copies.slideIds.front());
    return SlideEdit{copies.slideIds.front(), copies.slideIds};
}

std::optional<SlideEdit> SlideUseCases::deleteSlides(const QStringList& ids, const std::optional<QString>& current)
{
    const QStringList targets = inDeckOrder(ids);
    // Checked again here, so a caller that did not ask canDelete first still cannot empty the
    // deck.
    if (!canDelete(targets))
        return std::nullopt;
    // This list belongs to the current revision, so the search for the next slide is finished
    // before the commit below.
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    const QSet<QString> doomed(targets.begin(), targets.end());
    std::optional<QString> next;
    // Looks past the last target first, and before the first target only if nothing was found
    // there. In A, B, C, D, E, deleting B and D gives E, and deleting D and E gives C, the nearest
    // slide on the left.
    for (qsizetype i = order.indexOf(targets.back()) + 1; i < order.size() && !next; ++i)
        if (!doomed.contains(order[i]))
            next = order[i];
    for (qsizetype i = order.indexOf(targets.front()) - 1; i >= 0 && !next; --i)
        if (!doomed.contains(order[i]))
            next = order[i];
    commit(SlideOps::deleteSlides(presentation(), targets), current ? current : targets.front(), next);
    return SlideEdit{next, next ? QStringList{*next} : QStringList{}};
}

std::optional<SlideEdit> SlideUseCases::toggleHidden(const QStringList& ids, const std::optional<QString>& current)
{
    const QStringList targets = inDeckOrder(ids);
    if (targets.isEmpty())
        return std::nullopt;
    // A mixed selection is hidden as a whole; slides are shown again only when all the targets are
    // hidden already.
    const Change change = SlideOps::setHidden(presentation(), targets, !allHidden(targets));
    if (change.isEmpty())
        return std::nullopt;
    commit(change, current, current);
    return SlideEdit{current, targets};
}

bool SlideUseCases::canMove(const QStringList& ids, int direction) const
{
    const QStringList targets = inDeckOrder(ids);
    if (targets.isEmpty())
        return false;
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    const qsizetype first = order.indexOf(targets.front());
    // Tells a gap in the selection by comparing its span with its size. B and D at indexes 1 and 3
    // span three places but are two slides, so a move in either direction can at least bring them
    // together. An unbroken block needs room on the side it moves to.
    if (order.indexOf(targets.back()) - first + 1 != targets.size())
        return true;
    return direction < 0 ? first > 0 : first + targets.size() < order.size();
}

int SlideUseCases::restIndex(const QStringList& ids, int gap) const
{
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    const QSet<QString> moving(ids.begin(), ids.end());
    // Turns a gap of the full deck into an index among the slides that stay, accepting a gap out
    // of range. In A, B, C, D, E with B and D moving, gap 4 lies after D; of the four slides
    // before it A and C stay, so the result is 2.
    const qsizetype end = std::clamp<qsizetype>(gap, 0, order.size());
    int count = 0;
    for (qsizetype i = 0; i < end; ++i)
        count += moving.contains(order[i]) ? 0 : 1;
    return count;
}

std::optional<SlideEdit> SlideUseCases::moveBy(const QStringList& ids, int delta, const std::optional<QString>& current)
{
    const QStringList targets = inDeckOrder(ids);
    if (targets.isEmpty() || delta == 0)
        return std::nullopt;
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    // Counts in slides that stay, so one step passes one unselected slide. For B and D in A, B, C,
    // D, E, start is 1 and rest is 3; a delta of 1 gives index 2 among A, C, E, and larger deltas
    // stop at 3.
    const int start = restIndex(targets, int(order.indexOf(targets.front())));
    const int rest = int(order.size() - targets.size());
    return moveTo(targets, std::clamp(start + delta, 0, rest), current);
}

std::optional<SlideEdit> SlideUseCases::moveTo(const QStringList& ids, int index, const std::optional<QString>& current)
{
    const QStringList targets = inDeckOrder(ids);
    if (targets.isEmpty())
        return std::nullopt;
    const Change change = SlideOps::moveSlides(presentation(), targets, index);
    if (change.isEmpty())
        return std::nullopt;
    // The view is anchored on a slide that moved: the current one if it is among them, else the
    // first target. The returned edit still names the caller's current slide when there is one.
    const QString anchor = current && targets.contains(*current) ? *current : targets.front();
    commit(change, anchor, anchor);
    return SlideEdit{current ? current : anchor, targets};
}

std::optional<SlideEdit> SlideUseCases::changeLayout(const QStringList& ids, const QString& layoutId,
                                                     const std::optional<QString>& current)
{
    const QStringList targets = inDeckOrder(ids);
    if (targets.isEmpty() || !presentation().find<Layout>(layoutId))
        return std::nullopt;
    // Each slide's relink reads the revision the earlier ones leave, so the steps
    // are worked out on a scratch copy and committed as one.
    Presentation scratch = presentation();
    // The count in the name covers all targets, including those that turn out to need no change.
    Change all({}, ChangeName{EditName::changeLayout, int(targets.size())});
    for (const QString& id : targets) {
        const Change one = SlideOps::changeLayout(scratch, id, layoutId, m_ids);
        if (one.isEmpty())
            continue;
        // Applied to the scratch copy alone; the document sees nothing until the merged change is
        // committed.
        scratch = scratch.apply(one);
        // Wrapped again with the name given at the start, so the result keeps it whatever name
        // merge would give.
        all = Change(Change::merge(all, one).ops(), all.name());
    }
    if (all.isEmpty())
        return std::nullopt;
    commit(all, current, current);
    return SlideEdit{current, targets};
}

bool SlideUseCases::setSlideSize(const SlideSize& size, const std::optional<QString>& current, bool scaleContent)
{
    const Change change = SlideOps::changeSlideSize(presentation(), size, scaleContent);
    if (change.isEmpty())
        return false;
    commit(change, current, current);
    return true;
}

std::shared_ptr<const SlideFragment> SlideUseCases::copy(const QStringList& ids) const
{
    // Passing m_owner lets the fragment keep its source alive after this object is gone.
    return SlideFragment::capture(m_state, ids, m_mediaReader, m_owner);
}

std::optional<std::pair<std::shared_ptr<const SlideFragment>, SlideEdit>> SlideUseCases::cut(
    const QStringList& ids, const std::optional<QString>& current)
{
    // Refused before anything is copied when the deletion would not be allowed.
    if (!canDelete(ids))
        return std::nullopt;
    // Must precede the deletion: capture reads the current revision and would no longer find the
    // slides afterwards.
    auto fragment = copy(ids);
    std::optional<SlideEdit> edit = deleteSlides(ids, current);
    if (!fragment || !edit)
        return std::nullopt;
    return std::make_pair(std::move(fragment), std::move(*edit));
}

namespace {

// The operations of one slide paste, worked out against the target deck: the
// styles and the media the fragment brings (the target's own where it has them),
// each slide with fresh ids for it and its objects, and the deck's new order.
class SlidePaste {
public:
    // m_target refers to the current revision itself, so the document must not be changed until
    // the operations have been worked out.
    SlidePaste(const SlideUseCases& useCases, const SlideFragment& fragment, RandomIdSource& ids, bool cross)
        : m_useCases(useCases), m_fragment(fragment), m_target(useCases.presentation()), m_ids(ids), m_cross(cross)
    {
    }
    // The id test and the media mapping capture `this`; a copy's versions would go on reading the
    // original object.
    SlidePaste(const SlidePaste&) = delete;
    SlidePaste& operator=(const SlidePaste&) = delete;

    // Styles: a cross paste re-uses the target's style of the same family and name;
    // a paste at home only brings back what was deleted since the copy.
    void bringStyles()
    {
        std::vector<Ref<NamedStyle>> toCreate;
        // Keyed by family and name together, since ids from another deck do not tell whether two
        // styles correspond.
        QHash<QPair<int, QString>, QString> targetStyles;
        if (m_cross)
            for (const EntityRef& entity : m_target.whereType(EntityFilter(EntityKind::namedStyle)))
                if (const auto style = entityCast<NamedStyle>(entity))
                    targetStyles.insert({int(style->family()), style->name()}, style->id());
        for (const Ref<NamedStyle>& style : m_fragment.styles) {
            if (m_cross) {
                if (const auto it = targetStyles.constFind({int(style->family()), style->name()});
                    it != targetStyles.constEnd()) {
                    m_styleMap.insert(style->id(), *it);
                    continue;
                }
            } else if (m_target.find<NamedStyle>(style->id())) {
                continue;
            }
            // A style brought back at home also gets a fresh id. The references to it are
            // redirected through m_styleMap, like those of a style from another deck.
            m_styleMap.insert(style->id(), draw(IdKind::style));
            toCreate.push_back(style);
        }
        // A separate pass, after every style that needs an id has one, so that a parent resolves
        // even if it comes later in the list than its child.
        for (const Ref<NamedStyle>& style : toCreate) {
            const QString id = m_styleMap.value(style->id());
            m_ops.push_back(EntityOp{id, nullptr,
                                     makeRef<NamedStyle>(id, style->name(), style->displayName(), style->family(),
                                                         styleOf(style->parentId()), style->appearance(),
                                                         style->body(), style->paragraph(), style->run())});
        }
        // What the pasted objects' own looks are settled against: the deck with the
        // styles this paste brings.
        m_withStyles = m_target;
        // Relies on bringStyles running first, while m_ops holds nothing but styles. A paste at
        // home does not read m_withStyles, so this is worked out for a cross paste alone.
        if (m_cross && !m_ops.empty()) {
            try {
                m_withStyles = m_target.apply(Change(m_ops, ChangeName{EditName::pasteSlides, 1}));
            } catch (const std::exception&) {
                // The paste's own commit reports what is wrong with them.
            }
        }
    }

    // Media. The bytes go to the session only once the paste stands.
    void bringMedia()
    {
        for (const Ref<MediaItem>& item : m_fragment.media) {
            if (!m_cross) {
                // The bytes of a deleted item may be gone from the package by the next
                // save: the session gets them again with the item.
                if (!m_target.contains(item->id())) {
                    // The item keeps its old id, so pasted objects still point to it and
                    // m_mediaMap stays empty for a paste at home.
                    m_ops.push_back(EntityOp{item->id(), nullptr, item});
                    m_handOver.emplace_back(item->id(), bytesOf(item->id()));
                }
                continue;
            }
            if (const QString reused = sameMediaInTarget(*item); !reused.isEmpty()) {
                m_mediaMap.insert(item->id(), reused);
                continue;
            }
            QString id = item->id();
            // The source's id is kept if it is free in the target and not yet used by this paste.
            // Either way it ends up in m_drawn, as draw records the ids it makes.
            if (m_taken(id))
                id = draw(IdKind::media);
            else
                m_drawn.insert(id);
            m_mediaMap.insert(item->id(), id);
            // The new item's source is a cache entry named by the digest, not the place the item
            // had in its own deck. The bytes travel separately, under the new id.
            m_ops.push_back(EntityOp{id, nullptr,
                                     makeRef<MediaItem>(id, item->mediaKind(), item->mimeType(), item->byteSize(),
                                                        item->digest(),
                                                        MediaSource{MediaSourceKind::cache,
                                                                    QStringLiteral("colada:") + item->digest()},
                                                        item->pixelWidth(), item->pixelHeight(), item->name())});
            m_handOver.emplace_back(id, bytesOf(item->id()));
        }
    }

    // Each slide of the fragment on a layout of the target, after the anchor slide
    // (the end when it is not in the deck).
    void placeSlides(const std::optional<QString>& after)
    {
        const QStringList& deckOrder = m_target.require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
        // The candidates come from the anchor slide's master, or from the first slide's if the
        // anchor is missing. In an empty deck no slide is passed, which leads to the first master.
        m_candidates = m_useCases.layoutsForSlide(after && m_target.find<Slide>(*after) ? after
                                                  : deckOrder.isEmpty()                   ? std::nullopt
                                                                : std::optional<QString>(deckOrder.front()));
        for (const Ref<Slide>& source : m_fragment.slides)
            placeSlide(*source);

        const Ref<DocumentRoot> root = m_target.require<DocumentRoot>(DocumentRoot::rootId());
        QStringList order = root->slideIds();
        const qsizetype at = after ? order.indexOf(*after) : -1;
        // The growing offset keeps the copied order: after an anchor at index 1, two slides land
        // at 2 and 3. Without an anchor each goes to the end as it then stands.
        for (qsizetype i = 0; i < m_newSlideIds.size(); ++i)
            order.insert(at >= 0 ? at + 1 + i : order.size(), m_newSlideIds[i]);
        m_ops.insert(m_ops.begin(), EntityOp{root->id(), root, root->copyWith({.slideIds = order})});
    }

    // Moves the list out, so it is called once, after placeSlides has added the last operations.
    [[nodiscard]] std::vector<EntityOp> takeOps() { return std::move(m_ops); }
    [[nodiscard]] const QStringList& newSlideIds() const { return m_newSlideIds; }
    [[nodiscard]] std::vector<std::pair<QString, MediaBytes>>& handOver() { return m_handOver; }

private:
    QString draw(IdKind kind)
    {
        // The ids drawn so far are not in the target yet, so they are recorded in m_drawn;
        // otherwise a later draw could not tell that they are in use.
        QString id = m_ids.next(kind, m_taken);
        m_drawn.insert(id);
        return id;
    }

    [[nodiscard]] std::optional<QString> styleOf(const std::optional<QString>& id) const
    {
        if (!id)
            return std::nullopt;
        // The mapping comes first, then a style the target has under the same id. A style found in
        // neither place becomes none, so no pasted text or object refers to a missing one.
        if (const auto it = m_styleMap.constFind(*id); it != m_styleMap.constEnd())
            return *it;
        if (m_target.find<NamedStyle>(*id))
            return id;
        return std::nullopt;
    }

    [[nodiscard]] MediaBytes bytesOf(const QString& id) const
    {
        // An id without an entry gives a finished future with no bytes, the same result as a copy
        // made without a reader.
        return m_fragment.mediaBytes.value(id, MediaBytes::ready(std::optional<QByteArray>()));
    }

    // The target's item with the same bytes, the same id first; none by an empty
    // digest, which says nothing about the bytes.
    [[nodiscard]] QString sameMediaInTarget(const MediaItem& item) const
    {
        if (item.digest().isEmpty())
            return {};
        if (const auto same = m_target.find<MediaItem>(item.id()); same && same->digest() == item.digest())
            return same->id();
        for (const EntityRef& entity : m_target.whereType(EntityFilter(EntityKind::mediaItem)))
            if (const auto other = entityCast<MediaItem>(entity); other && other->digest() == item.digest())
                return other->id();
        return {};
    }

    [[nodiscard]] Ref<TextBody> bodyWithStyles(const Ref<TextBody>& body) const
    {
        if (!body || body->paragraphs().empty())
            return body;
        TextContent::ParagraphList paragraphs;
        paragraphs.reserve(body->paragraphs().size());
        for (const Ref<Paragraph>& paragraph : body->paragraphs()) {
            const std::optional<QString> styleId = styleOf(paragraph->props->styleId);
            // A paragraph whose style is unaffected is shared with the source body; the others are
            // rebuilt with new attributes around the same runs.
            if (styleId == paragraph->props->styleId) {
                paragraphs.push_back(paragraph);
                continue;
            }
            ParagraphAttrs attrs = *paragraph->props;
            attrs.styleId = styleId;
            paragraphs.push_back(Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), paragraph->runs));
        }
        return body->copyWith({.content = TextContent::make(std::move(paragraphs))});
    }

    // The slide's own layout when the target has it, else one of the candidates
    // of the same role (a title and content one next, the first last).
    [[nodiscard]] std::optional<QString> layoutFor(const Slide& slide) const
    {
        if (m_target.find<Layout>(slide.layoutId()))
            return slide.layoutId();
        const LayoutRole role = m_fragment.layoutRoles.value(slide.id(), LayoutRole::other);
        // The whole candidate list is searched for the slide's own role before titleContent is
        // tried, so a later layout of the right role beats an earlier titleContent one.
        for (LayoutRole wanted : {role, LayoutRole::titleContent})
            for (const Ref<Layout>& layout : m_candidates)
                if (layout->role() == wanted)
                    return layout->id();
        if (!m_candidates.empty())
            return m_candidates.front()->id();
        // Without candidates the choice widens to the first master that has layouts. It is still
        // empty if there is none, which placeSlide turns into an exception.
        return m_useCases.layoutIdFor(std::nullopt);
    }

    void placeSlide(const Slide& source)
    {
        const QString slideId = draw(IdKind::slide);
        m_newSlideIds.push_back(slideId);
        const std::optional<QString> layoutId = layoutFor(source);
        // Thrown while the operations are still being gathered, so the document has not been
        // changed by this paste.
        if (!layoutId)
            throw std::logic_error("the target document has no layout to paste slides on");
        const bool keptLayout = *layoutId == source.layoutId();

        // Copies from the fragment's revision, not the target, because the originals may have been
        // changed or deleted since, or belong to another deck.
        const ObjectCopy copies =
            ObjectOps::copy(m_fragment.revision, source.children(), slideId, m_ids, false, m_taken);
        QHash<QString, QString> oldIdOf;
        // idMap leads from old to new ids. It is turned round here so that each copy can find its
        // original's captured frame and look.
        for (auto it = copies.idMap.constBegin(); it != copies.idMap.constEnd(); ++it) {
            m_drawn.insert(it.value());
            oldIdOf.insert(it.value(), it.key());
        }
        const Ref<Slide> copied = SlideOps::copiedSlide(source, slideId, copies.idMap, m_ids);
        // The slide as the objects will see it, already on its target layout. It serves the
        // comparison of looks; the slide that is stored is built below with its background and
        // notes.
        const Ref<Slide> placed = copied->copyWith({.layoutId = *layoutId});
        for (const Ref<SlideObject>& object : copies.objects) {
            const Ref<SlideObject> pasted = pastedObject(object, oldIdOf.value(object->id()), slideId, keptLayout, placed);
            m_ops.push_back(EntityOp{pasted->id(), nullptr, pasted});
        }

        Ref<Fill> background = source.background();
        if (!m_mediaMap.isEmpty())
            background = Fill::withMediaId(background, m_mapMedia);
        m_ops.push_back(EntityOp{slideId, nullptr,
                                 copied->copyWith({.background = background,
                                                   .layoutId = *layoutId,
                                                   .notes = bodyWithStyles(source.notes())})});
    }

    // A copied object with the target's styles and media; on a slide that changed
    // layout, a placeholder without a frame of its own takes the one it showed.
    Ref<SlideObject> pastedObject(Ref<SlideObject> object, const QString& oldId, const QString& slideId,
                                  bool keptLayout, const Ref<Slide>& placed) const
    {
        ObjectBase base = object->base();
        base.styleId = styleOf(base.styleId);
        // Limited to objects directly on the slide, as frames were captured for those alone. On a
        // kept layout the frame stays unset, so the placeholder goes on following its layout.
        if (!keptLayout && base.parentId == slideId && !base.frame)
            if (const auto it = m_fragment.frames.constFind(oldId); it != m_fragment.frames.constEnd())
                base.frame = *it;
        object = object->withBase(std::move(base));
        // Text and media are remapped before the look is settled, so that OwnLook::keep works on
        // the object as it will be stored.
        if (const auto shape = entityCast<ShapeObject>(object))
            object = shape->withText(bodyWithStyles(shape->text()));
        if (!m_mediaMap.isEmpty())
            object = SlideObjectMedia::remapMedia(object, m_mapMedia);
        // Another deck's defaults must not change how the object looks: what this
        // deck's would give otherwise becomes its own.
        if (m_cross)
            if (const auto original = m_fragment.revision.find<SlideObject>(oldId))
                object = OwnLook::keep(object, m_withStyles, placed, ObjectLook::of(*original, m_fragment.revision));
        return object;
    }

    const SlideUseCases& m_useCases;
    const SlideFragment& m_fragment;
    const Presentation& m_target;
    RandomIdSource& m_ids;
    const bool m_cross;
    // Ids this paste has used that the target does not contain yet.
    QSet<QString> m_drawn;
    const IdTakenTest m_taken = [this](const QString& id) { return m_target.contains(id) || m_drawn.contains(id); };
    std::vector<EntityOp> m_ops;
    QHash<QString, QString> m_styleMap;
    Presentation m_withStyles;
    QHash<QString, QString> m_mediaMap;
    // An id without a mapping is returned unchanged.
    const MediaIdMap m_mapMedia = [this](const QString& id) { return m_mediaMap.value(id, id); };
    std::vector<std::pair<QString, MediaBytes>> m_handOver;
    std::vector<Ref<Layout>> m_candidates;
    QStringList m_newSlideIds;
};

} // namespace

std::optional<SlideEdit> SlideUseCases::paste(const SlideFragment& fragment, const std::optional<QString>& after)
{
    if (fragment.slides.empty())
        return std::nullopt;
    // Tested on the total after the paste, before any id is drawn or operation built. The sum is
    // made in 64 bits so that it cannot overflow an int.
    checkModelLimit(ModelLimits::slides, int64_t(presentation().slideIdCount()) + int64_t(fragment.slides.size()));
    const bool cross = fragment.source != &m_state;
    SlidePaste paste(*this, fragment, m_ids, cross);
    // The order matters: slides and their objects are rewritten through the style and media maps,
    // which must be complete by then.
    paste.bringStyles();
    paste.bringMedia();
    paste.placeSlides(after);
    // Not empty from here on: the fragment has at least one slide, and placeSlide either adds an
    // id or throws.
    const QStringList newSlideIds = paste.newSlideIds();

    const Change pasted(paste.takeOps(), ChangeName{EditName::pasteSlides, int(newSlideIds.size())});
    // Footers are converted only in a paste from another document, and only if the callback is set
    // and returns a shape.
    const std::optional<FooterShape> footerShape = cross && m_footerShape ? m_footerShape() : std::nullopt;
    if (!footerShape) {
        commit(pasted, after, newSlideIds.front());
    } else {
        // The paste and the conversion of its footers undo as one step.
        const ApplyOptions options{.anchorBefore = anchorOn(after),
                                   .anchorAfter = anchorOn(newSlideIds.front()),
                                   .gesture = newGestureToken()};
        m_state.apply(pasted, options);
        // Reads the current revision again, since the pasted slides exist only after the first
        // apply. Sharing the options gives both changes the same gesture token and anchors.
        if (auto converted = FooterOps::convert(m_state.current(), m_ids, newSlideIds, *footerShape))
            m_state.apply(*converted, options);
        m_state.sealHistory();
    }
    if (m_mediaReceiver)
        for (auto& [id, bytes] : paste.handOver())
            m_mediaReceiver(id, std::move(bytes));
    return SlideEdit{newSlideIds.front(), newSlideIds};
}

void SlideUseCases::commit(const Change& change, const std::optional<QString>& before,
                           const std::optional<QString>& after)
{
    m_state.apply(change, {.anchorBefore = anchorOn(before), .anchorAfter = anchorOn(after)});
}

} // namespace pellavo::core
