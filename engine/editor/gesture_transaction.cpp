/*
 * Each commit reaches the document in up to two changes: first the wanted entities together with
 * the restored ones, then the follow-ups computed from the result. Both go through opsFor, which
 * records an entity's starting value in m_originals, and through apply, which stamps the shared
 * token. Comparisons with those starting values decide what counts as changed, so the outcome
 * depends on the gesture's start and not on the previous commit. end closes the transaction, and
 * cancel is an empty commit followed by end.
 */
#include "engine/editor/gesture_transaction.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/object_edits.h"
#include "model/document/document_state.h"
#include "model/edits/group_geometry.h"
#include "model/entity/model_limits.h"
#include "model/objects/group_object.h"

namespace pellavo::engine {

using namespace pellavo::model;

GestureTransaction::GestureTransaction(EditorController& controller, QStringList ids, GestureToken token)
    : m_controller(controller), m_idsBefore(std::move(ids)), m_token(token ? std::move(token) : newGestureToken())
{
}

std::vector<EntityOp> GestureTransaction::opsFor(const EntityEdits& entities)
{
    const Presentation& current = m_controller.document().current();
    std::vector<EntityOp> ops;
    for (const auto& [id, after] : entities) {
        EntityRef before = current[id];
        // Only the first sight of an id is stored. Overwriting it on a later commit would make a
        // state from the middle of the gesture the one that cancel restores.
        if (!m_originals.contains(id))
            m_originals.insert(id, before);
        // The cheap identity test comes first and also covers two nulls; entityEquals then catches
        // distinct entities with equal content.
        if (before == after || entityEquals(before, after))
            continue;
        ops.push_back({id, std::move(before), after});
    }
    return ops;
}

void GestureTransaction::apply(std::vector<EntityOp> ops, const ChangeName& name, const CommitOptions& options)
{
    // Returning here keeps m_applied false, so a gesture that changed nothing does not seal the
    // history in end.
    if (ops.empty())
        return;
    const std::optional<QString>& slideId = m_controller.slideId().value();
    const std::vector<QString> before(m_idsBefore.begin(), m_idsBefore.end());
    const QStringList& afterIds = options.selectionAfter ? *options.selectionAfter : m_idsBefore;
    ApplyOptions apply;
    apply.anchorBefore = ViewAnchor{slideId, before};
    apply.anchorAfter = ViewAnchor{slideId, std::vector<QString>(afterIds.begin(), afterIds.end())};
    apply.gesture = m_token;
    m_controller.document().apply(Change(std::move(ops), name), apply);
    // Set after the document call, so an exception from it skips this line.
    m_applied = true;
}

bool GestureTransaction::commit(const EntityEdits& wanted, const ChangeName& name, const CommitOptions& options)
{
    if (!m_open)
        return false;
    try {
        QHash<QString, EntityRef> wantedById;
        for (const auto& [id, entity] : wanted) {
            wantedById.insert(id, entity);
            // An id stays touched for the rest of the gesture, even when later commits no longer
            // name it.
            if (!m_touchedSet.contains(id)) {
                m_touchedSet.insert(id);
                m_touched.push_back(id);
            }
        }
        // The whole state of the gesture relative to its start: what an earlier
        // commit changed and this one leaves out goes back.
        EntityEdits full;
        full.reserve(size_t(m_touched.size()));
        for (const QString& id : m_touched) {
            const auto it = wantedById.constFind(id);
            // If one commit moves a and b and the next names only a, b gets its original here. For
            // an entity the gesture created the original is null, which deletes it. A newly
            // touched id is in wantedById, so its original is not needed before opsFor has stored
            // it.
            full.emplace_back(id, it != wantedById.constEnd() ? *it : original(id));
        }
        apply(opsFor(full), name, options);

        // Read after the first apply, because the group refit and the connectors must see the
        // wanted edits.
        const Presentation& now = m_controller.document().current();
        bool changed = false;
        QStringList moved;
        for (const QString& id : m_touched) {
            const EntityRef before = original(id);
            const EntityRef after = now[id];
            if (before == after || entityEquals(before, after))
                continue;
            // Measured from the gesture's start: dragging back to it leaves this false, so no
            // follow-ups are made and the earlier ones are put back below.
            changed = true;
            // Connectors follow only slide objects that exist on both sides and differ in
            // geometry; created, deleted or merely restyled ones are not listed.
            if (before && after && slideObjectOf(*before) && slideObjectOf(*after)
                && !before->facetEquals(Facet::geometry, *after))
                moved.push_back(id);
        }

        EntityEdits derived;
        QHash<QString, qsizetype> derivedAt;
        const auto addDerived = [&](const QString& id, EntityRef entity) {
            if (const auto it = derivedAt.constFind(id); it != derivedAt.constEnd()) {
                derived[size_t(*it)].second = std::move(entity); // a later value for the id wins
                return;
            }
            derivedAt.insert(id, qsizetype(derived.size()));
            derived.emplace_back(id, std::move(entity));
        };
        if (changed) {
            if (options.scopeId && now.find(EntityFilter::slideObject(), *options.scopeId)) {
                const auto refit = refitGroupAncestors(now, *options.scopeId);
                for (auto it = refit.constBegin(); it != refit.constEnd(); ++it)
                    addDerived(it.key(), it.value());
            }
            if (!moved.isEmpty()) {
                const QStringList moving(options.moving.begin(), options.moving.end());
                // Runs after the refit, so a connector's value replaces a refit value for the same
                // id.
                for (auto& [id, connector] : ObjectEdits::followConnectors(now, moved, m_controller.resolveCache(),
                                                                           moving))
                    addDerived(id, connector);
            }
        }

        // Follow-ups of the previous commit that this one no longer makes go back.
        EntityEdits second;
        for (const QString& id : m_derived) {
            // Touched ids are left out because the first apply has already settled them; restoring
            // them here would undo a wanted edit.
            if (!derivedAt.contains(id) && !m_touchedSet.contains(id))
                second.emplace_back(id, original(id));
        }
        second.insert(second.end(), derived.begin(), derived.end());
        apply(opsFor(second), name, options);

        // Replaced only after the second apply returns. An exception before this point keeps the
        // previous list, so a later commit can still restore those ids.
        m_derived.clear();
        for (const auto& entry : derived)
            m_derived.push_back(entry.first);
        return true;
    } catch (const ModelLimitException& error) {
        m_controller.reportProblem(error);
    } catch (const ChangeIntegrityException& error) {
        m_controller.reportProblem(error);
    } catch (const ChangeConflictException& error) {
        m_controller.reportProblem(error);
    }
    return false;
}

void GestureTransaction::cancel(const ChangeName& name)
{
    if (!m_open)
        return;
    // With nothing wanted, every touched id falls back to its original, changed stays false, and
    // the derived ids are restored as well. This must precede end, since commit refuses once the
    // transaction is closed.
    commit({}, name);
    end();
}

void GestureTransaction::end()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_applied)
        m_controller.document().sealHistory();
}

} // namespace pellavo::engine
