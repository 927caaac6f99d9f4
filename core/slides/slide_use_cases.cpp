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
    for (const QString& id : presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds())
        if (wanted.contains(id) && !out.contains(id) && presentation().find<Slide>(id))
            out.push_back(id);
    return out;
}

bool SlideUseCases::canDelete(const QStringList& ids) const
{
    const qsizetype count = inDeckOrder(ids).size();
    return count > 0 && count < qsizetype(presentation().slideIdCount());
}

bool SlideUseCases::allHidden(const QStringList& ids) const
{
    const QStringList targets = inDeckOrder(ids);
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
        if (layout->role() != LayoutRole::title)
            return layout->id();
        const auto master = deck.find<Master>(layout->masterId());
        return (master ? firstOfRole(*master, LayoutRole::titleContent) : std::nullopt).value_or(layout->id());
    }
    for (const Ref<Master>& master : deck.masters()) {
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
    if (!canDelete(targets))
        return std::nullopt;
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    const QSet<QString> doomed(targets.begin(), targets.end());
    std::optional<QString> next;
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
    if (order.indexOf(targets.back()) - first + 1 != targets.size())
        return true;
    return direction < 0 ? first > 0 : first + targets.size() < order.size();
}

int SlideUseCases::restIndex(const QStringList& ids, int gap) const
{
    const QStringList& order = presentation().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    const QSet<QString> moving(ids.begin(), ids.end());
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
    Change all({}, ChangeName{EditName::changeLayout, int(targets.size())});
    for (const QString& id : targets) {
        const Change one = SlideOps::changeLayout(scratch, id, layoutId, m_ids);
        if (one.isEmpty())
            continue;
        scratch = scratch.apply(one);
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
    return SlideFragment::capture(m_state, ids, m_mediaReader, m_owner);
}

std::optional<std::pair<std::shared_ptr<const SlideFragment>, SlideEdit>> SlideUseCases::cut(
    const QStringList& ids, const std::optional<QString>& current)
{
    if (!canDelete(ids))
        return std::nullopt;
    auto fragment = copy(ids);
    std::optional<SlideEdit> edit = deleteSlides(ids, current);
    if (!fragment || !edit)
        return std::nullopt;
    return std::make_pair(std::move(fragment), std::move(*edit));
}

std::optional<SlideEdit> SlideUseCases::paste(const SlideFragment& fragment, const std::optional<QString>& after)
{
    if (fragment.slides.empty())
        return std::nullopt;
    const Presentation& target = presentation();
    checkModelLimit(ModelLimits::slides, int64_t(target.slideIdCount()) + int64_t(fragment.slides.size()));
    const bool cross = fragment.source != &m_state;

    QSet<QString> drawn;
    const IdTakenTest taken = [&](const QString& id) { return target.contains(id) || drawn.contains(id); };
    const auto draw = [&](IdKind kind) {
        QString id = m_ids.next(kind, taken);
        drawn.insert(id);
        return id;
    };
    std::vector<EntityOp> ops;

    // Styles: a cross paste re-uses the target's style of the same family and name;
    // a paste at home only brings back what was deleted since the copy.
    QHash<QString, QString> styleMap;
    std::vector<Ref<NamedStyle>> toCreate;
    QHash<QPair<int, QString>, QString> targetStyles;
    if (cross)
        for (const EntityRef& entity : target.whereType(EntityFilter(EntityKind::namedStyle)))
            if (const auto style = entityCast<NamedStyle>(entity))
                targetStyles.insert({int(style->family()), style->name()}, style->id());
    for (const Ref<NamedStyle>& style : fragment.styles) {
        if (cross) {
            if (const auto it = targetStyles.constFind({int(style->family()), style->name()});
                it != targetStyles.constEnd()) {
                styleMap.insert(style->id(), *it);
                continue;
            }
        } else if (target.find<NamedStyle>(style->id())) {
            continue;
        }
        styleMap.insert(style->id(), draw(IdKind::style));
        toCreate.push_back(style);
    }
    const auto styleOf = [&](const std::optional<QString>& id) -> std::optional<QString> {
        if (!id)
            return std::nullopt;
        if (const auto it = styleMap.constFind(*id); it != styleMap.constEnd())
            return *it;
        if (target.find<NamedStyle>(*id))
            return id;
        return std::nullopt;
    };
    for (const Ref<NamedStyle>& style : toCreate) {
        const QString id = styleMap.value(style->id());
        ops.push_back(EntityOp{id, nullptr,
                               makeRef<NamedStyle>(id, style->name(), style->displayName(), style->family(),
                                                   styleOf(style->parentId()), style->appearance(), style->body(),
                                                   style->paragraph(), style->run())});
    }

    // What the pasted objects' own looks are settled against: the deck with the
    // styles this paste brings.
    Presentation withStyles = target;
    if (cross && !ops.empty()) {
        try {
            withStyles = target.apply(Change(ops, ChangeName{EditName::pasteSlides, 1}));
        } catch (const std::exception&) {
            // The paste's own commit reports what is wrong with them.
        }
    }

    // Media. The bytes go to the session only once the paste stands.
    QHash<QString, QString> mediaMap;
    std::vector<std::pair<QString, MediaBytes>> handOver;
    const auto bytesOf = [&](const QString& id) {
        return fragment.mediaBytes.value(id, MediaBytes::ready(std::optional<QByteArray>()));
    };
    for (const Ref<MediaItem>& item : fragment.media) {
        if (!cross) {
            // The bytes of a deleted item may be gone from the package by the next
            // save: the session gets them again with the item.
            if (!target.contains(item->id())) {
                ops.push_back(EntityOp{item->id(), nullptr, item});
                handOver.emplace_back(item->id(), bytesOf(item->id()));
            }
            continue;
        }
        // An empty digest says nothing about the bytes, so only a real one matches.
        QString reused;
        if (!item->digest().isEmpty()) {
            if (const auto same = target.find<MediaItem>(item->id()); same && same->digest() == item->digest())
                reused = same->id();
            for (const EntityRef& entity : target.whereType(EntityFilter(EntityKind::mediaItem))) {
                if (!reused.isEmpty())
                    break;
                if (const auto other = entityCast<MediaItem>(entity); other && other->digest() == item->digest())
                    reused = other->id();
            }
        }
        if (!reused.isEmpty()) {
            mediaMap.insert(item->id(), reused);
            continue;
        }
        QString id = item->id();
        if (taken(id))
            id = draw(IdKind::media);
        else
            drawn.insert(id);
        mediaMap.insert(item->id(), id);
        ops.push_back(EntityOp{id, nullptr,
                               makeRef<MediaItem>(id, item->mediaKind(), item->mimeType(), item->byteSize(),
                                                  item->digest(),
                                                  MediaSource{MediaSourceKind::cache,
                                                              QStringLiteral("colada:") + item->digest()},
                                                  item->pixelWidth(), item->pixelHeight(), item->name())});
        handOver.emplace_back(id, bytesOf(item->id()));
    }
    const MediaIdMap mapMedia = [&](const QString& id) { return mediaMap.value(id, id); };

    const auto bodyWithStyles = [&](const Ref<TextBody>& body) -> Ref<TextBody> {
        if (!body || body->paragraphs().empty())
            return body;
        TextContent::ParagraphList paragraphs;
        paragraphs.reserve(body->paragraphs().size());
        for (const Ref<Paragraph>& paragraph : body->paragraphs()) {
            const std::optional<QString> styleId = styleOf(paragraph->props->styleId);
            if (styleId == paragraph->props->styleId) {
                paragraphs.push_back(paragraph);
                continue;
            }
            ParagraphAttrs attrs = *paragraph->props;
            attrs.styleId = styleId;
            paragraphs.push_back(Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), paragraph->runs));
        }
        return body->copyWith({.content = TextContent::make(std::move(paragraphs))});
    };

    const QStringList& deckOrder = target.require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    const std::vector<Ref<Layout>> candidates =
        layoutsForSlide(after && target.find<Slide>(*after) ? after
                        : deckOrder.isEmpty()                 ? std::nullopt
                                                              : std::optional<QString>(deckOrder.front()));
    const auto layoutFor = [&](const Slide& slide) -> std::optional<QString> {
        if (target.find<Layout>(slide.layoutId()))
            return slide.layoutId();
        const LayoutRole role = fragment.layoutRoles.value(slide.id(), LayoutRole::other);
        for (LayoutRole wanted : {role, LayoutRole::titleContent})
            for (const Ref<Layout>& layout : candidates)
                if (layout->role() == wanted)
                    return layout->id();
        if (!candidates.empty())
            return candidates.front()->id();
        return layoutIdFor(std::nullopt);
    };

    QStringList newSlideIds;
    for (const Ref<Slide>& source : fragment.slides) {
        const QString slideId = draw(IdKind::slide);
        newSlideIds.push_back(slideId);
        const std::optional<QString> layoutId = layoutFor(*source);
        if (!layoutId)
            throw std::logic_error("the target document has no layout to paste slides on");
        const bool keptLayout = *layoutId == source->layoutId();

        const ObjectCopy copies = ObjectOps::copy(fragment.revision, source->children(), slideId, m_ids, false, taken);
        QHash<QString, QString> oldIdOf;
        for (auto it = copies.idMap.constBegin(); it != copies.idMap.constEnd(); ++it) {
            drawn.insert(it.value());
            oldIdOf.insert(it.value(), it.key());
        }
        const Ref<Slide> copied = SlideOps::copiedSlide(*source, slideId, copies.idMap, m_ids);
        const Ref<Slide> placed = copied->copyWith({.layoutId = *layoutId});
        for (Ref<SlideObject> object : copies.objects) {
            ObjectBase base = object->base();
            base.styleId = styleOf(base.styleId);
            if (!keptLayout && base.parentId == slideId && !base.frame)
                if (const auto it = fragment.frames.constFind(oldIdOf.value(object->id()));
                    it != fragment.frames.constEnd())
                    base.frame = *it;
            object = object->withBase(std::move(base));
            if (const auto shape = entityCast<ShapeObject>(object))
                object = shape->withText(bodyWithStyles(shape->text()));
            if (!mediaMap.isEmpty())
                object = SlideObjectMedia::remapMedia(object, mapMedia);
            // Another deck's defaults must not change how the object looks: what this
            // deck's would give otherwise becomes its own.
            if (cross)
                if (const auto original = fragment.revision.find<SlideObject>(oldIdOf.value(object->id())))
                    object = OwnLook::keep(object, withStyles, placed,
                                           ObjectLook::of(*original, fragment.revision));
            ops.push_back(EntityOp{object->id(), nullptr, object});
        }

        Ref<Fill> background = source->background();
        if (!mediaMap.isEmpty())
            background = Fill::withMediaId(background, mapMedia);
        ops.push_back(EntityOp{slideId, nullptr,
                               copied->copyWith({.background = background,
                                                 .layoutId = *layoutId,
                                                 .notes = bodyWithStyles(source->notes())})});
    }

    const Ref<DocumentRoot> root = target.require<DocumentRoot>(DocumentRoot::rootId());
    QStringList order = root->slideIds();
    const qsizetype at = after ? order.indexOf(*after) : -1;
    for (qsizetype i = 0; i < newSlideIds.size(); ++i)
        order.insert(at >= 0 ? at + 1 + i : order.size(), newSlideIds[i]);
    ops.insert(ops.begin(), EntityOp{root->id(), root, root->copyWith({.slideIds = order})});

    const Change pasted(std::move(ops), ChangeName{EditName::pasteSlides, int(newSlideIds.size())});
    const std::optional<FooterShape> footerShape = cross && m_footerShape ? m_footerShape() : std::nullopt;
    if (!footerShape) {
        commit(pasted, after, newSlideIds.front());
    } else {
        // The paste and the conversion of its footers undo as one step.
        const ApplyOptions options{.anchorBefore = anchorOn(after),
                                   .anchorAfter = anchorOn(newSlideIds.front()),
                                   .gesture = newGestureToken()};
        m_state.apply(pasted, options);
        if (auto converted = FooterOps::convert(m_state.current(), m_ids, newSlideIds, *footerShape))
            m_state.apply(*converted, options);
        m_state.sealHistory();
    }
    if (m_mediaReceiver)
        for (auto& [id, bytes] : handOver)
            m_mediaReceiver(id, std::move(bytes));
    return SlideEdit{newSlideIds.front(), newSlideIds};
}

void SlideUseCases::commit(const Change& change, const std::optional<QString>& before,
                           const std::optional<QString>& after)
{
    m_state.apply(change, {.anchorBefore = anchorOn(before), .anchorAfter = anchorOn(after)});
}

} // namespace pellavo::core
