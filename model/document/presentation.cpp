/*
 * Answers structural questions about one immutable document revision and derives the next revision
 * from it. The typed accessors go through require, which throws, while ownerOf, groupChainIdsOf,
 * placeholderObjects and the range iterators probe the store and tolerate ids that lead nowhere.
 * The free functions childIdsOf, parentIdOf and slideObjectOf supply the links those walks follow,
 * down through child lists and up through parent ids. apply checks the operations against the
 * current store, builds a new store and checks that too before returning it, so a caller gets
 * either a complete revision or an exception. The data behind m_data is shared between copies and
 * is not written after construction.
 */
#include "model/document/presentation.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/integrity.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/media_object.h"
#include "model/objects/object_container.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/objects/table_object.h"
#include "model/style/color_map.h"
#include "model/theme/deck_theme.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

namespace pellavo::model {

QString EntityFilter::name() const
{
    switch (m_mode) {
    case Mode::kind: return entityKindName(m_kind);
    case Mode::slideObject: return QStringLiteral("SlideObject");
    case Mode::any: return QStringLiteral("Entity");
    }
    return {};
}

namespace {

// The longest parent walk: an object, 32 enclosing groups and the slide they sit on.
constexpr int kMaxPresentationParentSteps = 33;
// The most slide objects a group chain lists.
constexpr int kMaxChainLength = 33;
// How deep objectsUnder descends; deeper than any sound revision nests.
constexpr size_t kMaxWalkDepth = 34;

// Collects ids in the order forEachRef reports them, so a caller that needs ordered children
// depends on the entity reporting them in order.
QStringList childRefsOfKind(const Entity& e, RefKind wanted)
{
    QStringList ids;
    e.forEachRef([&](const QString& id, RefKind kind) {
        if (kind == wanted)
            ids.push_back(id);
    });
    return ids;
}

// The entity as the final class T, when it is exactly that class. The kind says
// which class an entity should be; the type test keeps stand-ins of tests that only
// report a kind from being taken for it. Comparing type_info of one class is a
// pointer comparison, far cheaper than a dynamic_cast through the hierarchy.
template <class T>
const T* exact(const Entity& e)
{
    // The typeid test matches one class exactly and would miss subclasses, so T must be final for
    // a null result to mean that the entity is not a T.
    static_assert(std::is_final_v<T>);
    return typeid(e) == typeid(T) ? static_cast<const T*>(&e) : nullptr;
}

// Returns null for a container kind whose object is not the expected class; childIdsOf then falls
// back to the reported references.
const ObjectContainer* containerOf(const Entity& e)
{
    switch (e.kind()) {
    case EntityKind::slide: return exact<Slide>(e);
    case EntityKind::layout: return exact<Layout>(e);
    case EntityKind::master: return exact<Master>(e);
    case EntityKind::groupObject: return exact<GroupObject>(e);
    case EntityKind::diagramObject: return exact<DiagramObject>(e);
    default: return nullptr;
    }
}

} // namespace

const SlideObject* slideObjectOf(const Entity& entity)
{
    switch (entity.kind()) {
    case EntityKind::shapeObject: return exact<ShapeObject>(entity);
    case EntityKind::imageObject: return exact<ImageObject>(entity);
    case EntityKind::groupObject: return exact<GroupObject>(entity);
    case EntityKind::connectorObject: return exact<ConnectorObject>(entity);
    case EntityKind::tableObject: return exact<TableObject>(entity);
    case EntityKind::chartObject: return exact<ChartObject>(entity);
    case EntityKind::mediaObject: return exact<MediaObject>(entity);
    case EntityKind::diagramObject: return exact<DiagramObject>(entity);
    case EntityKind::preservedObject: return exact<PreservedObject>(entity);
    default: return nullptr;
    }
}

QStringList childIdsOf(const Entity& entity)
{
    // Testing the kind first keeps entities that are no containers from having child references
    // read as a child list.
    if (!isContainerKind(entity.kind()))
        return {};
    if (const ObjectContainer* container = containerOf(entity))
        return container->children();
    return childRefsOfKind(entity, RefKind::child);
}

std::optional<QString> parentIdOf(const Entity& entity)
{
    if (!isSlideObjectKind(entity.kind()))
        return std::nullopt;
    if (const SlideObject* object = slideObjectOf(entity))
        return object->base().parentId;
    // Only the first reported parent reference counts; later ones are ignored. An entity of an
    // object kind that reports none yields nullopt, which ownerOf turns into null.
    std::optional<QString> found;
    entity.forEachRef([&](const QString& id, RefKind kind) {
        if (!found && kind == RefKind::parent)
            found = id;
    });
    return found;
}

const QString& Presentation::rootId()
{
    // A function-local static is built once, and the returned reference stays valid for later
    // calls.
    static const QString id = QStringLiteral("doc");
    return id;
}

Presentation::Presentation()
{
    // One shared empty revision, so that default-constructed presentations are sameAs each other.
    static const auto empty = std::make_shared<const Data>();
    m_data = empty;
}

// Each call allocates its own Data, so two presentations built from the same store are equal by ==
// but not sameAs each other.
Presentation::Presentation(Store store) : m_data(std::make_shared<const Data>(Data{std::move(store)})) {}

EntityRef Presentation::find(EntityFilter filter, const QString& id) const
{
    EntityRef e = m_data->store[id];
    return e && filter.matches(e->kind()) ? e : nullptr;
}

EntityRef Presentation::require(EntityFilter filter, const QString& id) const
{
    // The two failures are told apart here, a missing id before a wrong kind, because find folds
    // both into null.
    EntityRef e = m_data->store[id];
    if (!e)
        throw std::logic_error((QStringLiteral("não há entidade com o identificador ") + id).toStdString());
    if (!filter.matches(e->kind()))
        throw std::logic_error(
            (QStringLiteral("a entidade ") + id + QStringLiteral(" não é um ") + filter.name()).toStdString());
    return e;
}

Ref<DeckTheme> Presentation::theme(const QString& id) const
{
    return require<DeckTheme>(id);
}

Ref<DeckTheme> Presentation::themeOf(const Master& master) const
{
    return theme(master.themeId());
}

Ref<MediaItem> Presentation::mediaItem(const QString& id) const
{
    return require<MediaItem>(id);
}

Ref<Slide> Presentation::slide(const QString& id) const
{
    return require<Slide>(id);
}

Ref<Master> Presentation::master(const QString& id) const
{
    return require<Master>(id);
}

Ref<Layout> Presentation::layout(const QString& id) const
{
    return require<Layout>(id);
}

Ref<Layout> Presentation::layoutOf(const Slide& slide) const
{
    return layout(slide.layoutId());
}

Ref<Master> Presentation::masterOf(const Layout& layout) const
{
    return master(layout.masterId());
}

// The slide or layout is read as passed in, but the layouts and masters it points to come from
// this revision. For a master the entity is looked up again by id, so the result is this
// revision's master, and the call throws if that id is not stored here.
Ref<Master> Presentation::masterFor(const Entity& entity) const
{
    switch (entity.kind()) {
    case EntityKind::slide:
        return masterOf(*layoutOf(entity.as<Slide>()));
    case EntityKind::layout:
        return masterOf(entity.as<Layout>());
    case EntityKind::master:
        return master(entity.id());
    default:
        return nullptr;
    }
}

ColorMap Presentation::colorMapFor(const Entity& entity) const
{
    switch (entity.kind()) {
    case EntityKind::slide: {
        const auto& slide = entity.as<Slide>();
        // An override ends the search before the layout is looked up, so a slide with its own map
        // gets an answer even when its layout id is dangling. Without one, the call recurses once
        // with the layout, which either uses its own override or takes the master's map.
        if (slide.colorMapOverride())
            return *slide.colorMapOverride();
        return colorMapFor(*layoutOf(slide));
    }
    case EntityKind::layout: {
        const auto& layout = entity.as<Layout>();
        if (layout.colorMapOverride())
            return *layout.colorMapOverride();
        return masterOf(layout)->colorMap();
    }
    case EntityKind::master:
        return entity.as<Master>().colorMap();
    default:
        return ColorMap::standard();
    }
}

Ref<SlideObject> Presentation::object(const QString& id) const
{
    return require<SlideObject>(id);
}

std::vector<Ref<Slide>> Presentation::slides() const
{
    const Ref<DocumentRoot> root = require<DocumentRoot>(rootId());
    std::vector<Ref<Slide>> out;
    out.reserve(size_t(root->slideIds().size()));
    for (const QString& id : root->slideIds())
        out.push_back(slide(id));
    return out;
}

std::vector<Ref<Master>> Presentation::masters() const
{
    const Ref<DocumentRoot> root = require<DocumentRoot>(rootId());
    std::vector<Ref<Master>> out;
    out.reserve(size_t(root->masterIds().size()));
    for (const QString& id : root->masterIds())
        out.push_back(master(id));
    return out;
}

std::vector<Ref<Layout>> Presentation::layoutsOf(const Master& master) const
{
    std::vector<Ref<Layout>> out;
    out.reserve(size_t(master.layoutIds().size()));
    for (const QString& id : master.layoutIds())
        out.push_back(layout(id));
    return out;
}

// Strict counterpart of placeholderObjects and objectsUnder: one child id that is missing or names
// no slide object makes the whole call throw instead of being left out.
std::vector<Ref<SlideObject>> Presentation::objectsOf(const Entity& container) const
{
    const QStringList children = childIdsOf(container);
    std::vector<Ref<SlideObject>> out;
    out.reserve(size_t(children.size()));
    for (const QString& id : children)
        out.push_back(object(id));
    return out;
}

std::vector<Ref<SlideObject>> Presentation::placeholderObjects(const Entity& container) const
{
    std::vector<Ref<SlideObject>> out;
    for (const QString& id : childIdsOf(container)) {
        const EntityRef* e = m_data->store.find(id);
        if (!e)
            continue;
        // slideObjectOf has proved the exact class at this point, which is what makes the static
        // cast on the next line valid.
        if (const SlideObject* object = slideObjectOf(**e); object && object->base().placeholder)
            out.push_back(std::static_pointer_cast<const SlideObject>(*e));
    }
    return out;
}

EntityRef Presentation::ownerOf(const QString& id) const
{
    EntityRef e = (*this)[id];
    // The limit is tested only while the current entity is still a slide object. With 32 groups
    // the 33rd step lands on the slide and the loop ends normally; with 33 groups that step lands
    // on another group and the test returns null. A parent id that is not stored sets e to null,
    // which also ends the loop.
    for (int steps = 0; e && isSlideObjectKind(e->kind()); ++steps) {
        if (steps == kMaxPresentationParentSteps)
            return nullptr;
        const std::optional<QString> parent = parentIdOf(*e);
        if (!parent)
            return nullptr;
        e = (*this)[*parent];
    }
    return e;
}

// Unlike ownerOf, a chain that breaks off or grows too long is not an error: the ids gathered so
// far are returned. The length limit also ends a parent cycle, in which case ids repeat in the
// list.
QStringList Presentation::groupChainIdsOf(const QString& objectId) const
{
    QStringList chain;
    const EntityRef* object = m_data->store.find(objectId);
    if (!object || !isSlideObjectKind((*object)->kind()))
        return chain;
    std::optional<QString> parent = parentIdOf(**object);
    while (parent && chain.size() < kMaxChainLength) {
        const EntityRef* e = m_data->store.find(*parent);
        if (!e || !isSlideObjectKind((*e)->kind()))
            break;
        chain.push_back(*parent);
        parent = parentIdOf(**e);
    }
    return chain;
}

std::vector<Ref<SlideObject>> Presentation::groupChainOf(const QString& objectId) const
{
    std::vector<Ref<SlideObject>> chain;
    // Each listed id was just found in this same immutable revision, so the second lookup cannot
    // come back null.
    for (const QString& id : groupChainIdsOf(objectId))
        chain.push_back(std::static_pointer_cast<const SlideObject>((*this)[id]));
    return chain;
}

std::vector<Ref<SlideObject>> groupChainOf(const Presentation& document, const QString& objectId)
{
    return document.groupChainOf(objectId);
}

QStringList Presentation::withoutNested(const QStringList& ids) const
{
    // The whole selection is gathered before any id is judged, so a group encloses its objects
    // even when it comes later in the input. With object a inside group g, the input a, g, a gives
    // just g: the first a is dropped because g is selected, and the second is skipped as already
    // seen.
    const QSet<QString> selected(ids.begin(), ids.end());
    QSet<QString> seen;
    QStringList out;
    for (const QString& id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const QStringList chain = groupChainIdsOf(id);
        if (std::none_of(chain.begin(), chain.end(), [&](const QString& c) { return selected.contains(c); }))
            out.push_back(id);
    }
    return out;
}

ObjectRange Presentation::objectsUnder(const Entity& container) const
{
    return ObjectRange(*this, childIdsOf(container));
}

EntityRange Presentation::whereType(EntityFilter filter) const
{
    return EntityRange(*this, filter);
}

EntityRange Presentation::entities() const
{
    return whereType();
}

std::vector<QString> Presentation::referencedMediaIds() const
{
    std::vector<QString> out;
    // The set answers whether an id was met before, while the vector keeps the order of first
    // reference, which a hash set would lose.
    QSet<QString> seen;
    for (const auto& entry : m_data->store) {
        entry.value->forEachRef([&](const QString& id, RefKind kind) {
            if (kind == RefKind::media && !seen.contains(id)) {
                seen.insert(id);
                out.push_back(id);
            }
        });
    }
    return out;
}

void Presentation::forEachChangedEntity(
    const Presentation& other,
    const std::function<void(const QString&, const EntityRef&, const EntityRef&)>& f) const
{
    // A null reference that outlives the callback, so a and b can bind to it without copying a
    // shared pointer for either side.
    static const EntityRef none;
    m_data->store.diff(other.m_data->store, [&](const QString& id, const EntityRef* here, const EntityRef* there) {
        const EntityRef& a = here ? *here : none;
        const EntityRef& b = there ? *there : none;
        if (!entityEquals(a, b))
            f(id, a, b);
    });
}

Presentation Presentation::apply(const Change& change) const
{
    if (change.isEmpty())
        return *this;

    // Most changes hold a handful of operations (a drag step holds one): compare
    // their ids directly and build a set only for large changes.
    const auto& ops = change.ops();
    // Up to 16 operations the pairwise check needs at most 120 id comparisons (16 * 15 / 2) and no
    // hashing or allocation; from 17 on the set is used.
    constexpr size_t kDirectIdComparison = 16;
    QSet<QString> seen;
    if (ops.size() > kDirectIdComparison)
        seen.reserve(qsizetype(ops.size()));
    for (size_t i = 0; i < ops.size(); ++i) {
        const EntityOp& op = ops[i];
        bool repeated = false;
        if (ops.size() > kDirectIdComparison) {
            repeated = seen.contains(op.id);
            seen.insert(op.id);
        } else {
            for (size_t j = 0; j < i && !repeated; ++j)
                repeated = ops[j].id == op.id;
        }
        // Ids have to be distinct because every before is compared with this revision, not with
        // the result of an earlier operation in the change. It also makes the order in which the
        // operations are stored irrelevant to the result.
        if (repeated)
            throw ChangeConflictException(op.id, conflictTwoOpsForOneEntity());
        // An entity that is not stored is compared as null, so the before of an operation is
        // checked against absence as well as against content.
        static const EntityRef none;
        const EntityRef* current = m_data->store.find(op.id);
        if (!entityEquals(current ? *current : none, op.before))
            throw ChangeConflictException(op.id, conflictBeforeIsNotCurrent());
        // The store is keyed by op.id, so an after with another id would break the rule that an
        // entity is stored under its own id.
        if (op.after && op.after->id() != op.id)
            throw ChangeConflictException(op.id, conflictIdMismatch());
    }

    // Storing begins only after every operation has passed. put and remove return a new map, and
    // only this local handle is replaced, so m_data stays as it was even if the integrity check
    // below throws.
    Store store = m_data->store;
    for (const EntityOp& op : ops)
        store = op.after ? store.put(op.id, op.after) : store.remove(op.id);
    Presentation next(std::move(store));

    if (auto issue = checkChangeIntegrity(*this, next, change))
        throw ChangeIntegrityException(std::move(*issue), 1);
    return next;
}

// The entities must be non-null, since the id of each is read to build its key.
Presentation Presentation::fromEntities(const std::vector<EntityRef>& entities)
{
    std::vector<Store::Entry> list;
    list.reserve(entities.size());
    for (const EntityRef& e : entities)
        list.push_back(Store::Entry{e->id(), e});
    size_t repeated = 0;
    Store store = Store::fromEntries(std::move(list), &repeated);
    // fromEntries reports the position of a repeated entry through this argument, and a value
    // below the list size is taken as such a position. Duplicates have to be caught here, because
    // a map holds one entity per id and the check of the finished presentation could not see them.
    if (repeated < entities.size())
        throw ChangeIntegrityException(IntegrityIssue{entities[repeated]->id(), QStringLiteral("duplicateId"),
                                                      QStringLiteral("o identificador aparece duas vezes")},
                                       1);
    Presentation p(std::move(store));
    std::vector<IntegrityIssue> issues = checkIntegrity(p);
    if (!issues.empty())
        throw ChangeIntegrityException(issues.front(), int(issues.size()));
    return p;
}

bool Presentation::operator==(const Presentation& other) const
{
    if (sameAs(other))
        return true;
    // Comparing sizes is cheap and settles many unequal pairs before the stores are walked. The
    // callback below can only record a difference, not stop the walk.
    if (size() != other.size())
        return false;
    bool differs = false;
    forEachChangedEntity(other, [&](const QString&, const EntityRef&, const EntityRef&) { differs = true; });
    return !differs;
}

// Counts references instead of going through require as slides does, so it neither throws without
// a root nor looks up the slides. hash and toString can therefore be used on the empty revision.
size_t Presentation::slideIdCount() const
{
    const EntityRef root = m_data->store[rootId()];
    if (!root || root->kind() != EntityKind::documentRoot)
        return 0;
    size_t n = 0;
    root->forEachRef([&](const QString&, RefKind kind) {
        if (kind == RefKind::slide)
            ++n;
    });
    return n;
}

size_t Presentation::hash() const
{
    // Equal revisions agree on both numbers, so the hash fits ==. Edits that keep both numbers,
    // such as changing the text of a shape, keep the hash too, so equal hashes say nothing about
    // equal content.
    return hashAll(size(), slideIdCount());
}

QString Presentation::toString() const
{
    return QStringLiteral("Presentation(") + intText(int64_t(slideIdCount())) + QStringLiteral(" slides, ")
        + intText(int64_t(size())) + QStringLiteral(" entidades)");
}

EntityRange::iterator::iterator(Presentation::Store::const_iterator it, EntityFilter filter)
    : m_it(it), m_filter(filter)
{
    // The first entry may not match the filter, so the iterator moves to the first match at once;
    // for end() this stops immediately.
    skip();
}

EntityRange::iterator& EntityRange::iterator::operator++()
{
    ++m_it;
    skip();
    return *this;
}

void EntityRange::iterator::skip()
{
    // A default-constructed store iterator serves as the end mark, so the iterator needs no
    // reference to the store it walks.
    const Presentation::Store::const_iterator end;
    while (m_it != end && !m_filter.matches(m_it->value->kind()))
        ++m_it;
}

// The iterator keeps a plain pointer to the presentation held by its ObjectRange, so the range
// must outlive it.
ObjectRange::iterator::iterator(const Presentation* presentation, QStringList children)
    : m_presentation(presentation)
{
    m_stack.emplace_back(std::move(children), 0);
    advance();
}

ObjectRange::iterator& ObjectRange::iterator::operator++()
{
    // Descend into the object just yielded before moving on to its siblings.
    if (m_current && isContainerKind(m_current->kind()) && m_stack.size() < kMaxWalkDepth)
        m_stack.emplace_back(childIdsOf(*m_current), 0);
    advance();
    return *this;
}

void ObjectRange::iterator::advance()
{
    // Clearing the current object first matters at the end of the walk: an empty stack with a null
    // object is what a default-constructed iterator holds, and that is what end() returns.
    m_current = nullptr;
    while (!m_stack.empty()) {
        auto& [children, index] = m_stack.back();
        if (index >= children.size()) {
            m_stack.pop_back();
            continue;
        }
        // The index moves on before the result is examined, so an id that is missing or names no
        // slide object is stepped over and not tried again. The position is kept in the stack
        // entry, so the walk resumes at the next sibling once a nested list is used up.
        const EntityRef* e = m_presentation->store().find(children[index++]);
        if (!e)
            continue;
        if (slideObjectOf(**e)) {
            m_current = std::static_pointer_cast<const SlideObject>(*e);
            return;
        }
    }
}

bool ObjectRange::iterator::operator==(const iterator& other) const
{
    // Compares depth, current object and position in the innermost list, not the outer lists, and
    // is meant for iterators of the same range. When both stacks are empty there is no innermost
    // position to read, so that case returns first.
    if (m_stack.size() != other.m_stack.size() || m_current != other.m_current)
        return false;
    return m_stack.empty() || m_stack.back().second == other.m_stack.back().second;
}

EntityRange::iterator EntityRange::begin() const
{
    return iterator(m_presentation.store().begin(), m_filter);
}

EntityRange::iterator EntityRange::end() const
{
    return iterator(m_presentation.store().end(), m_filter);
}

} // namespace pellavo::model
