/*
 * Checks the structure of a revision and reports what is wrong as a list of issues, without
 * altering the revision. Both built-in checks first require a root under "doc", then bind a
 * Checker to the revision under examination; checkEntity applies the rules for an entity's kind
 * and passes the references it reports to checkRef, which also looks for the matching link on the
 * other side. The whole check runs this over every entity and collects all issues. The change
 * check runs it on the entities around each operation, then searches separately for users of
 * deleted entities, and stops at the first issue. The public functions reach these checks through
 * two atomic function pointers that can be swapped.
 */
#include "model/document/integrity.h"

#include "model/animation/animation_timeline.h"
#include "model/base/text_form.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/connector_object.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace pellavo::model {

namespace {

// Every issue names an entity: the one at fault (the object, the slide, the style),
// the referring entity for a broken reference, the owner of a list or text with a
// repeat, "doc" for a missing root. Messages are Portuguese sentences for
// developers; built ones join their pieces without separators of their own.
IntegrityIssue issue(const QString& entityId, const char* code, QString message)
{
    return IntegrityIssue{entityId, QString::fromLatin1(code), std::move(message)};
}

IntegrityIssue noRootIssue()
{
    return issue(Presentation::rootId(), "noRoot", QStringLiteral("falta a raiz do documento"));
}

// The document root under "doc"; null when missing or of another kind.
const Entity* documentRootOf(const Presentation& p)
{
    // The lookup has two ways to fail, no entry under "doc" or an entry of another kind, and both
    // give null, so callers need only one test before they rely on the root's lists.
    const EntityRef* root = p.store().find(Presentation::rootId());
    return root && (*root)->kind() == EntityKind::documentRoot ? root->get() : nullptr;
}

using RefList = std::vector<std::pair<QString, RefKind>>;

// The list keeps the order and repeats of forEachRef, so comparing two of them also detects a mere
// reordering. A null entity gives an empty list, which lets a creation or a deletion be compared
// like any other operation.
RefList refsOf(const EntityRef& e)
{
    RefList refs;
    if (e) {
        refs.reserve(8);
        e->forEachRef([&](const QString& id, RefKind kind) { refs.emplace_back(id, kind); });
    }
    return refs;
}

// Repeats are kept on purpose: checkList finds duplicates by comparing the length of this list
// with the size of a set built from it.
QStringList refsOfKind(const Entity& e, RefKind wanted)
{
    QStringList ids;
    e.forEachRef([&](const QString& id, RefKind kind) {
        if (kind == wanted)
            ids.push_back(id);
    });
    return ids;
}

// The callback cannot end the walk, so it runs over all references and the test of found keeps the
// first match from being overwritten by later ones.
std::optional<QString> firstRefOfKind(const Entity& e, RefKind wanted)
{
    std::optional<QString> found;
    e.forEachRef([&](const QString& id, RefKind kind) {
        if (!found && kind == wanted)
            found = id;
    });
    return found;
}

// The entity as the final class T when it is exactly that class; null for another
// kind and for a stand-in of that kind (which is then checked through its
// references only). A type_info comparison, not a search of the hierarchy.
template <class T>
const T* concrete(const Entity& e)
{
    // With a final class no subclass can exist that the exact type comparison would turn away, and
    // the static_cast after it needs no further check.
    static_assert(std::is_final_v<T>);
    return typeid(e) == typeid(T) ? static_cast<const T*>(&e) : nullptr;
}

// The text of a slide object of a kind that has one; null otherwise.
Ref<TextBody> textOf(const Entity& e)
{
    const SlideObject* object = slideObjectOf(e);
    return object ? object->text() : nullptr;
}

std::optional<QString> basedOnOf(const Entity& style)
{
    if (const NamedStyle* s = concrete<NamedStyle>(style))
        return s->parentId();
    // A style reports the style it is based on first, and no other style.
    return firstRefOfKind(style, RefKind::style);
}

// A real Slide is asked directly; another entity of the slide kind is asked through its layout
// reference, so both can be tested against deleted layouts in the same way.
std::optional<QString> layoutIdOf(const Entity& slide)
{
    if (const Slide* s = concrete<Slide>(slide))
        return s->layoutId();
    return firstRefOfKind(slide, RefKind::layout);
}

// The per-run state: the revision under examination, the issues found so far and
// the id sets built on first use.
class Checker {
public:
    // Only a reference is kept, so the revision must outlive the checker. The cached sets belong
    // to this one revision, and another revision needs a checker of its own.
    explicit Checker(const Presentation& presentation) : m_p(presentation) {}

    // Issues stand in the order found. The change check relies on that when it returns the front
    // one.
    std::vector<IntegrityIssue> issues;

    // Without references, only what the entity shows by itself is checked: its id, repeats in its
    // lists, paragraph keys and the frame rule. Everything that has to look up another entity,
    // such as orphans, depth and style chains, is left out, which keeps an edit that leaves the
    // references alone cheap.
    void checkEntity(const Entity& e, bool withReferences = true)
    {
        const QString& id = e.id();
        if (!Ids::isValid(id))
            report(id, "badId", QStringLiteral("o identificador não é bem formado"));
        if (withReferences)
            e.forEachRef([&](const QString& target, RefKind kind) { checkRef(e, target, kind); });

        const EntityKind kind = e.kind();
        switch (kind) {
        case EntityKind::documentRoot:
            // Both entry points have already found a root under "doc", so a root entity with any
            // other id is an additional one.
            if (id != Presentation::rootId())
                report(id, "secondRoot", QStringLiteral("há mais de uma raiz"));
            checkList(id, refsOfKind(e, RefKind::slide), "slides");
            checkList(id, refsOfKind(e, RefKind::masterOfRoot), "mestres");
            return;
        case EntityKind::slide: {
            // This is the slide's side of the link: it exists but the root does not list it. The
            // opposite case, a listed slide that does not exist, is found by checkRef when the
            // root itself is checked.
            if (withReferences && !rootSlideIds().contains(id))
                report(id, "orphanSlide", QStringLiteral("o slide não está na ordem da raiz"));
            checkChildren(e);
            const Slide* slide = concrete<Slide>(e);
            if (slide)
                checkParagraphKeys(id, slide->notes().get());
            if (withReferences && slide)
                checkTimeline(*slide);
            return;
        }
        case EntityKind::master:
            if (withReferences && !rootMasterIds().contains(id))
                report(id, "orphanMaster", QStringLiteral("o mestre não está na ordem da raiz"));
            checkChildren(e);
            checkList(id, refsOfKind(e, RefKind::layoutOfMaster), "leiautes");
            return;
        case EntityKind::layout:
            checkChildren(e);
            return;
        case EntityKind::namedStyle:
            if (withReferences)
                checkStyleChain(e);
            return;
        case EntityKind::deckTheme:
        case EntityKind::mediaItem:
            return;
        // The kinds handled above have all returned or left the function, so what follows applies
        // to the remaining kinds, the objects placed on slides, layouts and masters.
        default:
            break;
        }
        // A slide object.
        const SlideObject* object = slideObjectOf(e);
        // An object may lack a frame only when it is tied to a placeholder; a frame, a placeholder
        // or both will pass.
        if (object && !object->base().frame && !object->base().placeholder)
            report(id, "noFrame", QStringLiteral("só um objeto ligado a um espaço reservado pode não ter caixa"));
        if (isContainerKind(kind))
            checkChildren(e);
        if (object)
            if (const Ref<TextBody> text = object->text())
                checkParagraphKeys(id, text.get());
        if (withReferences)
            checkDepth(e);
    }

    void checkRef(const Entity& e, const QString& id, RefKind kind)
    {
        // The issue is reported on e, the entity that refers, because the target may not exist and
        // so could not be named as the one at fault.
        const EntityRef* found = m_p.store().find(id);
        const Entity* target = found ? found->get() : nullptr;
        // The documentRoot value for a missing target is only a filler. The lambda below and the
        // direct comparisons test target first, so the filler never counts as a match.
        const EntityKind targetKind = target ? target->kind() : EntityKind::documentRoot;
        const auto is = [&](EntityKind k) { return target && targetKind == k; };
        const QString& from = e.id();
        switch (kind) {
        case RefKind::parent:
            // A parent must exist, be able to hold children and list this object. The second test
            // runs only if the first passes, so a broken parent gives one issue and childSetOf is
            // never called on null.
            if (!target || !isContainerKind(targetKind))
                report(from, "missingParent", QStringLiteral("o pai ") + id + QStringLiteral(" não existe ou não tem filhos"));
            else if (!childSetOf(*target).contains(from))
                report(from, "unlistedChild", QStringLiteral("o pai ") + id + QStringLiteral(" não lista este objeto"));
            return;
        case RefKind::child:
            if (!target || !isSlideObjectKind(targetKind))
                report(from, "missingChild", QStringLiteral("o filho ") + id + QStringLiteral(" não existe"));
            else if (parentIdOf(*target) != from)
                report(from, "strayChild", QStringLiteral("o filho ") + id + QStringLiteral(" aponta outro pai"));
            return;
        case RefKind::slide:
            if (!is(EntityKind::slide))
                report(from, "missingSlide", QStringLiteral("o slide ") + id + QStringLiteral(" não existe"));
            return;
        case RefKind::masterOfRoot:
            if (!is(EntityKind::master))
                report(from, "missingMaster", QStringLiteral("o mestre ") + id + QStringLiteral(" não existe"));
            return;
        case RefKind::layoutOfMaster:
            if (!is(EntityKind::layout))
                report(from, "missingLayout", QStringLiteral("o leiaute ") + id + QStringLiteral(" não existe"));
            else if (firstRefOfKind(*target, RefKind::master) != from)
                report(from, "strayLayout", QStringLiteral("o leiaute ") + id + QStringLiteral(" aponta outro mestre"));
            return;
        // A slide's layout link runs one way. There is no list to compare it with, so existence
        // and kind are all that is checked; theme, style, media and object references below are
        // treated alike.
        case RefKind::layout:
            if (!is(EntityKind::layout))
                report(from, "missingLayout", QStringLiteral("o leiaute ") + id + QStringLiteral(" não existe"));
            return;
        case RefKind::master:
            if (!is(EntityKind::master))
                report(from, "missingMaster", QStringLiteral("o mestre ") + id + QStringLiteral(" não existe"));
            else if (!layoutSetOf(*target).contains(from))
                report(from, "unlistedLayout", QStringLiteral("o mestre ") + id + QStringLiteral(" não lista este leiaute"));
            return;
        case RefKind::theme:
            if (!is(EntityKind::deckTheme))
                report(from, "missingTheme", QStringLiteral("o tema ") + id + QStringLiteral(" não existe"));
            return;
        case RefKind::style:
            if (!is(EntityKind::namedStyle))
                report(from, "missingStyle", QStringLiteral("o estilo ") + id + QStringLiteral(" não existe"));
            return;
        case RefKind::media:
            if (!is(EntityKind::mediaItem))
                report(from, "missingMedia", QStringLiteral("a mídia ") + id + QStringLiteral(" não existe"));
            return;
        case RefKind::object:
            if (!target || !isSlideObjectKind(targetKind))
                report(from, "missingObject", QStringLiteral("o objeto ") + id + QStringLiteral(" não existe"));
            return;
        }
    }

    // A list of 0 or 1 ids passes; otherwise one issue when any id repeats (the
    // repeated id is not named).
    void checkList(const QString& ownerId, const QStringList& ids, const char* name)
    {
        if (ids.size() < 2)
            return;
        // A set drops repeats, so it is smaller than the list exactly when some id occurs twice:
        // a, b, a gives 2 against 3.
        if (QSet<QString>(ids.begin(), ids.end()).size() < ids.size())
            reportDuplicateInList(ownerId, name);
    }

    // Keys of 0 mark paragraphs without a key; the first non-zero key seen twice gives
    // one issue and ends the check.
    void checkParagraphKeys(const QString& ownerId, const TextBody* text)
    {
        if (!text)
            return;
        // Most texts hold a few paragraphs: those are compared directly.
        constexpr size_t kDirectKeyComparison = 16;
        const auto& paragraphs = text->paragraphs();
        // The choice is made on the number of paragraphs, keyed or not, so the array cannot
        // overflow: with at most 16 paragraphs, at most 16 keys are stored.
        const bool direct = paragraphs.size() <= kDirectKeyComparison;
        std::array<int, kDirectKeyComparison> few{};
        size_t fewCount = 0;
        QSet<int> seen;
        for (const auto& paragraph : paragraphs) {
            const int key = paragraph->props->key;
            if (key == 0)
                continue;
            // Only the filled part of the array is searched. With keys 5, 0, 5 the first 5 is
            // stored, the 0 is skipped before this point, and the second 5 is found among the one
            // stored key.
            const bool repeated = direct ? std::find(few.begin(), few.begin() + fewCount, key) != few.begin() + fewCount
                                         : seen.contains(key);
            if (repeated) {
                report(ownerId, "duplicateParagraphKey", QStringLiteral("dois parágrafos com a chave ") + intText(key));
                return;
            }
            if (direct)
                few[fewCount++] = key;
            else
                seen.insert(key);
        }
    }

    void checkTimeline(const Slide& slide)
    {
        // Each repeat after the first use of an id gives its own issue, so three effects sharing
        // an id give two. Unlike the paragraph key check, this one goes on to the remaining
        // effects.
        QSet<QString> effectIds;
        for (const Effect& effect : slide.timeline()->effects) {
            if (effectIds.contains(effect.id))
                report(slide.id(), "duplicateEffect", QStringLiteral("dois efeitos com o identificador ") + effect.id);
            effectIds.insert(effect.id);
            const EntityRef* target = m_p.store().find(effect.target.objectId);
            // A target that names no object is the object reference's to report.
            if (!target || !isSlideObjectKind((*target)->kind()))
                continue;
            // The target exists as a slide object, but an effect may animate only objects of its
            // own slide. An object with no owner is reported too, since it cannot belong to this
            // one.
            const EntityRef owner = m_p.ownerOf(effect.target.objectId);
            if (!owner || owner->id() != slide.id())
                report(slide.id(), "foreignTarget",
                       QStringLiteral("o efeito ") + effect.id + QStringLiteral(" anima um objeto de outro slide"));
        }
    }

    // The object and up to 31 enclosing groups pass; a 33rd slide object in a row
    // (32 enclosing groups, or a parent cycle) does not.
    void checkDepth(const Entity& object)
    {
        constexpr int kMaxObjectsInRow = 33;
        // The revision holds every entity met, so none is held here.
        const Entity* current = &object;
        for (int objects = 0;;) {
            if (!isSlideObjectKind(current->kind()))
                return;
            // The object itself counts as the first. Inside 31 groups the count reaches 32 and the
            // walk then meets the slide and returns; one more group makes it 33. A cycle never
            // leaves the slide objects, so this count is also what ends the loop.
            if (++objects == kMaxObjectsInRow) {
                report(object.id(), "tooDeep", QStringLiteral("os grupos passam de 32 níveis ou fazem um ciclo"));
                return;
            }
            const std::optional<QString> parent = parentIdOf(*current);
            if (!parent)
                return;
            const EntityRef* found = m_p.store().find(*parent);
            // A parent that is absent ends the walk silently, because checkRef reports it as
            // missingParent.
            if (!found || !*found)
                return;
            current = found->get();
        }
    }

    // 64 links from style to based-on style pass; the 65th (or a cycle) does not.
    void checkStyleChain(const Entity& style)
    {
        constexpr int kMaxLinks = 64;
        // Declared outside the loop so that the style current points to stays alive into the next
        // round, when its own base is read. It is replaced only after that id has been copied into
        // basedOn.
        EntityRef hold;
        const Entity* current = &style;
        for (int links = 0;;) {
            const std::optional<QString> basedOn = basedOnOf(*current);
            if (!basedOn)
                return;
            hold = m_p[*basedOn];
            if (!hold || hold->kind() != EntityKind::namedStyle)
                return;
            // The count rises only for a base that exists and is a style. After 64 such links it
            // is 64 and passes; the next makes it 65 and ends the walk, as it also does for a
            // style that leads back to itself.
            if (++links > kMaxLinks) {
                report(style.id(), "styleCycle", QStringLiteral("a cadeia de estilos é longa demais ou faz um ciclo"));
                return;
            }
            current = hold.get();
        }
    }

private:
    void report(const QString& entityId, const char* code, QString message)
    {
        issues.push_back(issue(entityId, code, std::move(message)));
    }

    void reportDuplicateInList(const QString& ownerId, const char* name)
    {
        report(ownerId, "duplicateInList",
               QStringLiteral("a lista de ") + QString::fromUtf8(name) + QStringLiteral(" repete um identificador"));
    }

    // The list check of a container's children, with the set the parent checks use.
    void checkChildren(const Entity& container)
    {
        const QStringList children = childIdsOf(container);
        // The size test comes first so that no set is built for containers with fewer than two
        // children, which cannot hold a repeat.
        if (children.size() >= 2 && childSetOf(container).size() < children.size())
            reportDuplicateInList(container.id(), "filhos");
    }

    // The child ids of a container as a set, built once per container per run.
    const QSet<QString>& childSetOf(const Entity& container)
    {
        // Without this cache, each child's parent check would build the whole child set again,
        // making a container with many children quadratic. Use the returned reference at once: a
        // later insertion into the hash may move its values.
        auto it = m_children.find(container.id());
        if (it == m_children.end()) {
            const QStringList children = childIdsOf(container);
            it = m_children.insert(container.id(), QSet<QString>(children.begin(), children.end()));
        }
        return *it;
    }

    const QSet<QString>& layoutSetOf(const Entity& master)
    {
        auto it = m_layouts.find(master.id());
        if (it == m_layouts.end()) {
            const QStringList layouts = refsOfKind(master, RefKind::layoutOfMaster);
            it = m_layouts.insert(master.id(), QSet<QString>(layouts.begin(), layouts.end()));
        }
        return *it;
    }

    const QSet<QString>& rootSlideIds() { return rootList(m_slideIds, RefKind::slide); }
    const QSet<QString>& rootMasterIds() { return rootList(m_masterIds, RefKind::masterOfRoot); }

    // The optional tells a set not yet built from one that is empty, so a deck without slides or
    // masters is still read only once. A missing root would give an empty set and make every slide
    // an orphan, which is why the entry points look for the root first.
    const QSet<QString>& rootList(std::optional<QSet<QString>>& cache, RefKind kind)
    {
        if (!cache) {
            cache.emplace();
            if (const EntityRef root = m_p[Presentation::rootId()])
                root->forEachRef([&](const QString& id, RefKind k) {
                    if (k == kind)
                        cache->insert(id);
                });
        }
        return *cache;
    }

    const Presentation& m_p;
    QHash<QString, QSet<QString>> m_children;
    QHash<QString, QSet<QString>> m_layouts;
    std::optional<QSet<QString>> m_slideIds;
    std::optional<QSet<QString>> m_masterIds;
};

// The paragraph keys of before that no paragraph of after carries (after may be null).
QSet<int> removedKeys(const TextBody& before, const TextBody* after)
{
    // With keys 1, 2, 3 before and 1, 3, 4 after, the result is 2 alone; the new key 4 plays no
    // part. When the text is gone, nothing is kept and every earlier key counts as removed.
    QSet<int> kept;
    if (after)
        for (const auto& paragraph : after->paragraphs())
            kept.insert(paragraph->props->key);
    QSet<int> removed;
    for (const auto& paragraph : before.paragraphs())
        if (!kept.contains(paragraph->props->key))
            removed.insert(paragraph->props->key);
    return removed;
}

std::optional<IntegrityIssue> firstOf(const Checker& checker)
{
    if (checker.issues.empty())
        return std::nullopt;
    return checker.issues.front();
}

// Both pointers are initialized with constants, so they already hold the built-in checks when
// other static objects are being constructed. Being atomic, they can be swapped while another
// thread is starting a check.
std::atomic<WholeIntegrityCheck> g_wholeCheck{&checkIntegrityBuiltIn};
std::atomic<ChangeIntegrityCheck> g_changeCheck{&checkChangeIntegrityBuiltIn};

// A paragraph that left a text while an effect of the object's slide still
// animates it.
std::optional<IntegrityIssue> paragraphStillAnimated(
    const Presentation& before, const Presentation& after,
    const std::vector<std::pair<QString, QSet<int>>>& removedParagraphs)
{
    for (const auto& [objectId, removed] : removedParagraphs) {
        const EntityRef owner = before.ownerOf(objectId);
        if (!owner)
            continue;
        // The owner is taken from the earlier revision but its timeline from the later one, so an
        // effect removed or retargeted in the same change is not reported. A slide that was
        // deleted has no effects left to examine.
        const EntityRef slideEntity = after[owner->id()];
        const Slide* slide = slideEntity ? concrete<Slide>(*slideEntity) : nullptr;
        if (!slide)
            continue;
        for (const Effect& effect : slide->timeline()->effects) {
            if (effect.target.objectId != objectId)
                continue;
            // Only the two ends of the paragraph range are tested. For a range from key 2 to key
            // 5, losing 3 passes, while losing 2 or 5 is reported. An effect with no keys passes.
            const std::optional<int> first = effect.target.firstParagraphKey;
            const std::optional<int> last = effect.target.lastKeyOrFirst();
            if ((first && removed.contains(*first)) || (last && removed.contains(*last)))
                return issue(slide->id(), "danglingParagraph",
                             QStringLiteral("o efeito ") + effect.id + QStringLiteral(" anima um parágrafo que saiu do texto"));
        }
    }
    return std::nullopt;
}

// An entity of the deck (the root's `members`, of `kind`) on a parent the change
// deleted: a slide on its layout, a master on its theme.
template <class ParentOf>
std::optional<IntegrityIssue> onDeletedParent(const Entity& root, const Presentation& after, RefKind members,
                                              EntityKind kind, const QSet<QString>& deleted, ParentOf parentOf,
                                              const char* code, const QString& message)
{
    // The deck is walked only when something of the relevant kind was deleted, so ordinary edits
    // pay nothing here.
    if (deleted.isEmpty())
        return std::nullopt;
    for (const QString& id : refsOfKind(root, members)) {
        const EntityRef member = after[id];
        if (!member || member->kind() != kind)
            continue;
        // A deleted layout or theme does not name the slides or masters that use it, so its users
        // have to be found from the root's list. The later revision is read, so a member moved to
        // another parent in the same change passes.
        const std::optional<QString> parent = parentOf(*member);
        if (parent && deleted.contains(*parent))
            return issue(id, code, message);
    }
    return std::nullopt;
}

} // namespace

std::vector<IntegrityIssue> checkIntegrityBuiltIn(const Presentation& presentation)
{
    // Without the root, the orphan checks would report every slide and master, so the single
    // noRoot issue stands for the whole result.
    if (!documentRootOf(presentation))
        return {noRootIssue()};
    Checker checker(presentation);
    for (const EntityRef& e : presentation.entities())
        checker.checkEntity(*e);
    // A member of a local object is not moved implicitly on return; without the explicit move the
    // vector would be copied.
    return std::move(checker.issues);
}

std::optional<IntegrityIssue> checkChangeIntegrityBuiltIn(const Presentation& before, const Presentation& after,
                                                          const Change& change)
{
    const Entity* root = documentRootOf(after);
    if (!root)
        return noRootIssue();

    Checker checker(after);
    // Ids already given the check with references in this run.
    QSet<QString> visited;
    // An id is marked even if it no longer exists, and is then skipped: a reference to something
    // missing is reported by the entity that holds it. The mark also spares a parent shared by
    // many operations from repeated checks.
    const auto visit = [&](const QString& id) {
        if (visited.contains(id))
            return;
        visited.insert(id);
        if (const EntityRef e = after[id])
            checker.checkEntity(*e);
    };

    std::vector<std::pair<QString, QSet<int>>> removedParagraphs;
    QSet<QString> deletedThemes;
    QSet<QString> deletedLayouts;
    QStringList deletedObjects;
    bool styleOrMediaDeleted = false;

    for (const EntityOp& op : change.ops()) {
        const RefList refsBefore = refsOf(op.before);
        const RefList refsAfter = refsOf(op.after);
        // Equal lists mean the links to other entities stand as before, so the new state is
        // checked alone. A deletion of an entity without references has nothing to check here and
        // is handled by the later searches.
        if (refsBefore == refsAfter) {
            if (op.after)
                checker.checkEntity(*op.after, false);
        } else {
            visit(op.id);
            // Old and new targets both matter. When an object moves from group A to group B,
            // visiting A finds a list that still names the object, and visiting the object finds a
            // B that does not list it.
            for (const auto& ref : refsBefore)
                visit(ref.first);
            for (const auto& ref : refsAfter)
                visit(ref.first);
        }

        if (op.before && op.after && isSlideObjectKind(op.before->kind()) && isSlideObjectKind(op.after->kind())) {
            const Ref<TextBody> textBefore = textOf(*op.before);
            const Ref<TextBody> textAfter = textOf(*op.after);
            // If both states refer to the same text, no paragraph can have left it and the key
            // comparison is skipped. A text that disappeared goes through, with null as the later
            // text.
            if (textBefore && textBefore != textAfter) {
                QSet<int> removed = removedKeys(*textBefore, textAfter.get());
                if (!removed.isEmpty())
                    removedParagraphs.emplace_back(op.id, std::move(removed));
            }
        }

        const auto slideOrMaster = [](const EntityRef& e) {
            return e && (e->kind() == EntityKind::slide || e->kind() == EntityKind::master);
        };
        // Creation, deletion and a change of kind can all put the root's lists out of step with
        // the entities, so the root is checked even if no operation touches it.
        const bool comesOrGoes = !op.before || !op.after || op.before->kind() != op.after->kind();
        if (comesOrGoes && (slideOrMaster(op.before) || slideOrMaster(op.after)))
            visit(Presentation::rootId());

        // An operation without a later state must carry an earlier one, which is read here for its
        // kind. The deleted ids are sorted by how their users can be found: from the root, within
        // an owner, or only by a full search.
        if (!op.after) {
            const EntityKind kind = op.before->kind();
            if (kind == EntityKind::deckTheme)
                deletedThemes.insert(op.id);
            else if (kind == EntityKind::layout)
                deletedLayouts.insert(op.id);
            else if (isSlideObjectKind(kind))
                deletedObjects.push_back(op.id);
            else if (kind == EntityKind::namedStyle || kind == EntityKind::mediaItem)
                styleOrMediaDeleted = true;
        }

        // Stopping here means the searches below start with an empty issue list, so anything they
        // find in it is new.
        if (!checker.issues.empty())
            return checker.issues.front();
    }

    if (auto found = paragraphStillAnimated(before, after, removedParagraphs))
        return found;
    if (auto found = onDeletedParent(*root, after, RefKind::slide, EntityKind::slide, deletedLayouts,
                                     [](const Entity& slide) { return layoutIdOf(slide); }, "missingLayout",
                                     QStringLiteral("o leiaute do slide foi apagado")))
        return found;
    if (auto found = onDeletedParent(*root, after, RefKind::masterOfRoot, EntityKind::master, deletedThemes,
                                     [](const Entity& master) { return firstRefOfKind(master, RefKind::theme); },
                                     "missingTheme", QStringLiteral("o tema do mestre foi apagado")))
        return found;

    if (!deletedObjects.isEmpty()) {
        // The set holds all deleted objects before any owner is searched, so one pass over an
        // owner covers every object it lost.
        const QSet<QString> deleted(deletedObjects.begin(), deletedObjects.end());
        const auto attachedToDeleted = [&](const std::optional<ConnectorEnd>& end) {
            return end && deleted.contains(end->objectId);
        };
        QSet<QString> ownersSeen;
        for (const QString& objectId : deletedObjects) {
            // The owner must come from the earlier revision, as the later one no longer holds the
            // object. Deleting five objects of one slide leads to one search, because owners
            // already seen are skipped.
            const EntityRef owner = before.ownerOf(objectId);
            if (!owner || ownersSeen.contains(owner->id()))
                continue;
            ownersSeen.insert(owner->id());
            const EntityRef ownerNow = after[owner->id()];
            if (!ownerNow)
                continue;
            // Checking the owner again covers its own references and timeline, which may still
            // name a deleted object although no operation touched the slide.
            visit(owner->id());
            if (!checker.issues.empty())
                return checker.issues.front();
            // A connector is not known to the object it is attached to, so the remaining objects
            // of the owner are searched for an end on a deleted id. Ends attached to nothing are
            // empty and pass.
            for (const Ref<SlideObject>& object : after.objectsUnder(*ownerNow)) {
                const auto connector = entityCast<ConnectorObject>(object);
                if (connector && (attachedToDeleted(connector->start()) || attachedToDeleted(connector->end())))
                    return issue(connector->id(), "missingObject",
                                 QStringLiteral("a ponta do conector aponta um objeto apagado"));
            }
        }
    }

    // Styles and media can be referred to from anywhere and keep no list of their users, so this
    // is the one case that walks the entire revision. Only those two kinds of reference are
    // checked, not the whole entity.
    if (styleOrMediaDeleted) {
        for (const EntityRef& e : after.entities()) {
            e->forEachRef([&](const QString& id, RefKind kind) {
                if (kind == RefKind::style || kind == RefKind::media)
                    checker.checkRef(*e, id, kind);
            });
            if (!checker.issues.empty())
                return checker.issues.front();
        }
    }

    return firstOf(checker);
}

std::vector<IntegrityIssue> checkIntegrity(const Presentation& presentation)
{
    // The pointer is loaded once into a local, so the function tested for null is also the one
    // called, even if another thread installs a different check in between.
    if (auto check = g_wholeCheck.load(std::memory_order_acquire))
        return check(presentation);
    return {};
}

std::optional<IntegrityIssue> checkChangeIntegrity(const Presentation& before, const Presentation& after,
                                                   const Change& change)
{
    if (auto check = g_changeCheck.load(std::memory_order_acquire))
        return check(before, after, change);
    return std::nullopt;
}

WholeIntegrityCheck installWholeIntegrityCheck(WholeIntegrityCheck check)
{
    // The exchange stores the new check and returns the old one in a single step, so two
    // concurrent installs cannot both receive the same previous check.
    return g_wholeCheck.exchange(check, std::memory_order_acq_rel);
}

ChangeIntegrityCheck installChangeIntegrityCheck(ChangeIntegrityCheck check)
{
    return g_changeCheck.exchange(check, std::memory_order_acq_rel);
}

} // namespace pellavo::model
