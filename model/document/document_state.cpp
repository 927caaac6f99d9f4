/*
 * Turns a Change into a new current revision and tells the listeners. apply, undo and redo first
 * compute the next Presentation, which is where a change that does not fit throws, and then go
 * through commit, which swaps the revision, updates the changed ids and slide versions, and
 * notifies last. reset and markSaved bypass commit because they move the baseline too. Slide
 * versions come from following references: up from an object to its container, then from touched
 * layouts and masters to the slides that use them.
 */
#include "model/document/document_state.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace pellavo::model {

OrderedIdSet& OrderedIdSet::operator=(const OrderedIdSet& other)
{
    // Rebuilt id by id because the index holds iterators into its own list; copied ones would
    // point into the other set's list. The self check matters, as clear() would empty the source
    // first.
    if (this != &other) {
        clear();
        for (const QString& id : other)
            insert(id);
    }
    return *this;
}

void OrderedIdSet::insert(const QString& id)
{
    if (m_index.contains(id))
        return;
    m_order.push_back(id);
    // List iterators stay valid while other ids come and go, so the index can keep them and
    // remove() needs no search through the list.
    m_index.insert(id, std::prev(m_order.end()));
}

void OrderedIdSet::remove(const QString& id)
{
    auto it = m_index.find(id);
    if (it == m_index.end())
        return;
    // The list entry goes first: the iterator to it is stored in the index entry erased next.
    m_order.erase(*it);
    m_index.erase(it);
}

void OrderedIdSet::clear()
{
    m_order.clear();
    m_index.clear();
}

QString documentEventKindText(DocumentEventKind kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of DocumentEventKind.
    static const char* const names[] = {"applied", "undone", "redone", "reset", "saved"};
    return QStringLiteral("DocumentEventKind.") + QString::fromLatin1(names[static_cast<int>(kind)]);
}

namespace {

// The references these walks need are the ones every entity kind reports through
// forEachRef (a slide object its parent first, a slide its layout, a layout its
// master, the root its slide order), so they work for any concrete kind.
std::optional<QString> firstRef(const Entity& e, RefKind wanted)
{
    std::optional<QString> found;
    e.forEachRef([&](const QString& id, RefKind kind) {
        // The visitor cannot stop the walk, so later matches are ignored. A slide object's parent
        // or a slide's layout is thus the first reference of that kind.
        if (!found && kind == wanted)
            found = id;
    });
    return found;
}

std::vector<QString> slideOrderOf(const Entity& root)
{
    std::vector<QString> ids;
    root.forEachRef([&](const QString& id, RefKind kind) {
        if (kind == RefKind::slide)
            ids.push_back(id);
    });
    return ids;
}

EntityRef rootOf(const Presentation& p)
{
    // Null when nothing is stored under the root id or the entity there is of another kind.
    EntityRef root = p[Presentation::rootId()];
    return root && root->kind() == EntityKind::documentRoot ? root : nullptr;
}

// The maximum number of parent links followed from a slide object to its container.
constexpr int kMaxParentSteps = 34;

// What one change may have altered on screen. Sets make several operations on one slide count
// once; everySlide overrides them all.
struct Touched {
    QSet<QString> slides;
    QSet<QString> layouts;
    QSet<QString> masters;
    bool everySlide = false;

    // Adds the slide, layout or master that ultimately holds object in p.
    void addContainerOf(const Presentation& p, const EntityRef& object)
    {
        EntityRef current = object;
        // The bound ends the walk even if parent links form a loop. An object with 33 object
        // ancestors still reaches its container on the last step; with 34, nothing is added.
        for (int step = 0; step < kMaxParentSteps; ++step) {
            const auto parentId = firstRef(*current, RefKind::parent);
            if (!parentId)
                return;
            EntityRef parent = p[*parentId];
            if (!parent)
                return;
            // The parent is itself a slide object, so the container lies further up.
            if (isSlideObjectKind(parent->kind())) {
                current = std::move(parent);
                continue;
            }
            switch (parent->kind()) {
            case EntityKind::slide: slides.insert(*parentId); break;
            case EntityKind::layout: layouts.insert(*parentId); break;
            case EntityKind::master: masters.insert(*parentId); break;
            default: break;
            }
            return;
        }
    }
};

} // namespace

// m_current is declared before m_baseline, so it is copied before the argument is moved from.
DocumentState::DocumentState(Presentation presentation) : m_current(presentation), m_baseline(std::move(presentation)) {}

std::shared_ptr<void> DocumentState::companion(const QString& name) const
{
    const auto it = m_companions.find(name);
    return it == m_companions.end() ? nullptr : it->second;
}

void DocumentState::setCompanion(const QString& name, std::shared_ptr<void> value)
{
    // A null value removes the entry, so a null from companion() means that none is set.
    if (value)
        m_companions[name] = std::move(value);
    else
        m_companions.erase(name);
}

int64_t DocumentState::slideVersion(const QString& slideId) const
{
    // The sum lets one counter move every slide at once. With a slide count of 2 and a document
    // version of 3 the result is 5; a theme change makes it 6 without touching the slide's own
    // count.
    return m_slideCounts.value(slideId, 0) + m_documentVersion;
}

void DocumentState::apply(const Change& change, const ApplyOptions& options)
{
    if (change.isEmpty())
        return;
    Change adjusted = m_preApply ? m_preApply(m_current, change) : change;
    // Works on a local value, so an exception here leaves the document, history and counters
    // untouched. Operations that change nothing are still included, so they are checked as well.
    const Presentation next = m_current.apply(adjusted);

    const auto& ops = adjusted.ops();
    if (std::any_of(ops.begin(), ops.end(), [](const EntityOp& op) { return entityEquals(op.before, op.after); })) {
        std::vector<EntityOp> kept;
        for (const EntityOp& op : ops)
            if (!entityEquals(op.before, op.after))
                kept.push_back(op);
        // The kept operations are copied out before adjusted is replaced, since ops may refer into
        // it; do not read ops after this point.
        adjusted = Change(std::move(kept), adjusted.name());
    }
    if (adjusted.isEmpty())
        return;
    // Recorded before commit, so listeners already find the step in the history when they are
    // notified.
    if (options.record)
        m_history.record(adjusted, options.anchorBefore, options.anchorAfter, options.gesture);
    commit(DocumentEventKind::applied, m_current, next, adjusted, std::nullopt);
}

std::optional<HistoryResult> DocumentState::undo()
{
    for (;;) {
        std::optional<HistoryStep> step = m_history.takeUndoable(m_current);
        if (!step)
            return std::nullopt;
        const Change inverse = Change::inverse(step->change);
        Presentation next;
        try {
            // Only the replay sits inside the try. An exception from a listener, raised later in
            // commit, is therefore not mistaken for a step that no longer fits.
            next = m_current.apply(inverse);
        } catch (const ChangeIntegrityException&) {
            // The step no longer fits the document: lose it and try the one before.
            m_history.dropNewestRedo();
            continue;
        }
        // The view anchor is the one from before the step, since the document returns to that
        // point.
        commit(DocumentEventKind::undone, m_current, next, inverse, step->anchorBefore);
        return HistoryResult{step->change.name()};
    }
}

std::optional<HistoryResult> DocumentState::redo()
{
    for (;;) {
        std::optional<HistoryStep> step = m_history.takeRedoable(m_current);
        if (!step)
            return std::nullopt;
        Presentation next;
        try {
            next = m_current.apply(step->change);
        } catch (const ChangeIntegrityException&) {
            // Mirror of undo: the step taken for redo already counts as the newest undoable one,
            // so that is where a failed one is dropped.
            m_history.dropNewestUndo();
            continue;
        }
        commit(DocumentEventKind::redone, m_current, next, step->change, step->anchorAfter);
        return HistoryResult{step->change.name()};
    }
}

std::optional<ChangeName> DocumentState::lastUndoRecord() const
{
    if (!m_history.canUndo())
        return std::nullopt;
    // The newest undo step is at the back of its list, while the next step to redo is at the front
    // of the other. Both reads need the check for an empty list above them.
    return m_history.undoList().back().change.name();
}

std::optional<ChangeName> DocumentState::lastRedoRecord() const
{
    if (!m_history.canRedo())
        return std::nullopt;
    return m_history.redoList().front().change.name();
}

void DocumentState::reset(const Presentation& presentation)
{
    const Presentation old = m_current;
    m_current = presentation;
    m_baseline = presentation;
    m_changedIds.clear();
    m_history.clear();
    ++m_revision;
    // Moves the version of every slide, including ids that the old and new documents share. The
    // per-slide counts are kept, so no version falls back to an earlier value.
    ++m_documentVersion;
    notify(DocumentEvent{DocumentEventKind::reset, old, presentation, std::nullopt, std::nullopt});
}

void DocumentState::markSaved(const Presentation& presentation)
{
    const Presentation oldBaseline = m_baseline;
    m_baseline = presentation;
    m_changedIds.clear();
    // The saved presentation may differ from the current one, for instance when edits followed the
    // snapshot being saved. The ids that still differ are then collected again; otherwise the set
    // stays empty.
    if (!m_baseline.sameAs(m_current))
        m_baseline.forEachChangedEntity(m_current, [&](const QString& id, const EntityRef&, const EntityRef&) {
            m_changedIds.insert(id);
        });
    notify(DocumentEvent{DocumentEventKind::saved, oldBaseline, m_baseline, std::nullopt, std::nullopt});
}

PresentationDiff DocumentState::diffSinceSaved() const
{
    std::vector<EntityDiff> entries;
    for (const QString& id : m_changedIds)
        if (auto d = EntityDiff::of(id, m_baseline[id], m_current[id]))
            entries.push_back(std::move(*d));
    return PresentationDiff(std::move(entries));
}

ListenerId DocumentState::addListener(DocumentListener listener)
{
    // Ids count up and are not reused, so removing a listener twice cannot remove a different one.
    const ListenerId id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void DocumentState::removeListener(ListenerId id)
{
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [&](const auto& l) { return l.first == id; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void DocumentState::commit(DocumentEventKind kind, const Presentation& previous, const Presentation& next,
                           const Change& change, const std::optional<ViewAnchor>& anchor)
{
    // previous may be m_current itself: keep it before replacing.
    const Presentation before = previous;
    m_current = next;
    ++m_revision;
    for (const EntityOp& op : change.ops()) {
        // Compared with the baseline, not with the previous revision: editing an entity and then
        // undoing the edit takes its id out of the set again.
        if (entityEquals(m_baseline[op.id], next[op.id]))
            m_changedIds.remove(op.id);
        else
            m_changedIds.insert(op.id);
    }
    // Runs before notify, so a listener that reads slideVersion gets the new number.
    updateSlideVersions(before, next, change);
    notify(DocumentEvent{kind, before, next, change, anchor});
}

// Collects what the operations touched, then raises either the document version or the counts of
// the affected slides.
void DocumentState::updateSlideVersions(const Presentation& previous, const Presentation& next, const Change& change)
{
    static const FacetSet slideLooks{Facet::existence, Facet::appearance, Facet::children, Facet::links,
                                     Facet::behavior};
    // Facet::children is left out because slide order is compared position by position below.
    // Naming is left out too, so a change of metadata alone raises no version.
    static const FacetSet rootLooks{Facet::existence, Facet::geometry, Facet::appearance,
                                    Facet::text,      Facet::content,  Facet::behavior};
    Touched touched;
    for (const EntityOp& op : change.ops()) {
        // A removed entity has no after, so its kind is read from before.
        const EntityRef& subject = op.after ? op.after : op.before;
        const EntityKind kind = subject->kind();
        if (isSlideObjectKind(kind)) {
            // Each side is walked in its own revision, as a parent may exist in just one of them.
            // An object moved from slide A to slide B touches both; one that stays put touches its
            // slide once.
            if (op.before)
                touched.addContainerOf(previous, op.before);
            if (op.after)
                touched.addContainerOf(next, op.after);
            continue;
        }
        switch (kind) {
        case EntityKind::master:
            touched.masters.insert(op.id);
            break;
        case EntityKind::layout:
            touched.layouts.insert(op.id);
            break;
        case EntityKind::slide:
            if (facetsBetween(op.before, op.after).containsAny(slideLooks))
                touched.slides.insert(op.id);
            break;
        case EntityKind::documentRoot: {
            const FacetSet facets = facetsBetween(op.before, op.after);
            if (facets.contains(Facet::children) && op.before && op.after
                && op.before->kind() == EntityKind::documentRoot && op.after->kind() == EntityKind::documentRoot) {
                const auto oldOrder = slideOrderOf(*op.before);
                const auto newOrder = slideOrderOf(*op.after);
                // Touches the slides whose position changed. Going from A, B, C to A, C, B touches
                // C and B but not A; removing B touches only C. A reordering of masters alone
                // touches none here.
                for (size_t i = 0; i < newOrder.size(); ++i)
                    if (i >= oldOrder.size() || oldOrder[i] != newOrder[i])
                        touched.slides.insert(newOrder[i]);
            }
            if (facets.containsAny(rootLooks))
                touched.everySlide = true;
            break;
        }
        // These are not traced to the slides that use them, so every slide counts as changed.
        case EntityKind::deckTheme:
        case EntityKind::namedStyle:
        case EntityKind::mediaItem:
            touched.everySlide = true;
            break;
        default:
            break;
        }
    }

    // The document version is part of every slide's version, so raising the single slides as well
    // would add nothing.
    if (touched.everySlide) {
        ++m_documentVersion;
        return;
    }
    if (!touched.layouts.isEmpty() || !touched.masters.isEmpty()) {
        if (EntityRef root = rootOf(next)) {
            for (const QString& slideId : slideOrderOf(*root)) {
                // The lookup asks for a slide, so an id in the order with no such entity is
                // skipped.
                const EntityRef slide = next.find(EntityKind::slide, slideId);
                if (!slide)
                    continue;
                const auto layoutId = firstRef(*slide, RefKind::layout);
                if (!layoutId)
                    continue;
                bool affected = touched.layouts.contains(*layoutId);
                // The layout was not touched itself, so its master is checked: a slide using
                // layout L is affected when L's master was touched.
                if (!affected && !touched.masters.isEmpty()) {
                    if (const EntityRef layout = next[*layoutId]) {
                        const auto masterId = firstRef(*layout, RefKind::master);
                        affected = masterId && touched.masters.contains(*masterId);
                    }
                }
                if (affected)
                    touched.slides.insert(slideId);
            }
        }
    }
    // One step per change, however many operations hit the slide. as_const keeps the loop from
    // detaching the set.
    for (const QString& id : std::as_const(touched.slides))
        m_slideCounts[id] += 1;
}

void DocumentState::notify(const DocumentEvent& event)
{
    // Listeners added or removed while notifying take effect from the next event.
    const auto listeners = m_listeners;
    // A failing listener must not keep the later ones from hearing of a change that
    // stands; the first failure is reported once all have been called.
    std::exception_ptr firstFailure;
    for (const auto& [id, listener] : listeners) {
        try {
            listener(event);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    // The change is already committed, so the exception reports a listener's failure, not a
    // rejected edit.
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace pellavo::model
