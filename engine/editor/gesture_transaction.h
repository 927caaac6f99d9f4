// One user gesture as one undo step.
//
// A tool commits the complete state it wants for the objects it touches at every
// pointer move; the transaction turns that into entity operations against the
// document, reverts whatever an earlier commit touched and this one no longer
// names, keeps the glued connectors and the enclosing group's frame in step, and
// marks every change with one gesture token so that the history folds them into a
// single step. A gesture that ends where it began, or is cancelled, folds into
// nothing and leaves no step.
#pragma once

#include "model/document/change.h"
#include "model/document/undo_history.h"
#include "model/entity/entity.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::engine {

class EditorController;

// Wanted entities by id, in the order their operations are emitted; null deletes.
using EntityEdits = std::vector<std::pair<QString, model::EntityRef>>;

class GestureTransaction {
public:
    struct CommitOptions {
        QSet<QString> moving;                       // ids that move as a whole
        std::optional<QString> scopeId;             // the group the gesture works inside
        std::optional<QStringList> selectionAfter;  // selected when redone; the start selection when none
    };

    // ids: the selection when the gesture starts, the anchor of its undo step. A
    // given token joins the step of that token (a key gesture); none makes a new one.
    GestureTransaction(EditorController& controller, QStringList ids, model::GestureToken token = nullptr);

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool applied() const { return m_applied; }
    [[nodiscard]] const model::GestureToken& token() const { return m_token; }
    [[nodiscard]] const QStringList& idsBefore() const { return m_idsBefore; }

    // Makes the document hold wanted (and every entity an earlier commit touched and
    // this one leaves out as it was before the gesture), then lets connectors and
    // the scope group follow. False when closed or when the document refused the
    // edit for a model limit, its integrity or a conflict: the refusal goes to the
    // controller's problem report and the transaction stays open.
    bool commit(const EntityEdits& wanted, const model::ChangeName& name, const CommitOptions& options = {});
    // Puts every touched and derived entity back and closes; no step remains.
    void cancel(const model::ChangeName& name);
    // Closes; seals the history when anything was applied, so the next edit starts a
    // new step. Later commits are refused.
    void end();

    // The operations from the document's current entities to entities, noting each
    // id's current entity at first touch; equal entities give none.
    [[nodiscard]] std::vector<model::EntityOp> opsFor(const EntityEdits& entities);

private:
    void apply(std::vector<model::EntityOp> ops, const model::ChangeName& name, const CommitOptions& options);
    [[nodiscard]] model::EntityRef original(const QString& id) const { return m_originals.value(id); }

    EditorController& m_controller;
    QStringList m_idsBefore;
    model::GestureToken m_token;
    QHash<QString, model::EntityRef> m_originals;
    QStringList m_touched; // in first-touch order
    QSet<QString> m_touchedSet;
    QStringList m_derived;
    bool m_open = true;
    bool m_applied = false;
};

} // namespace pellavo::engine
