// DocumentState: the live document, the one mutable object of the model.
//
// It holds the current revision, the baseline (last saved), the undo history, the
// ids that differ from the baseline, the slide versions that tell renderers what
// to redraw, and the listeners that hear of every change. Every edit goes through
// apply, undo, redo or reset; each either throws before anything changes or
// commits: new current revision, counters, then one DocumentEvent to every
// listener, synchronously and in registration order. Interface thread only.
//
// Seams for code that sits above the document core:
//  - a pre-apply hook (the animation model's paragraph following) that may adjust
//    a change before it is applied; none installed: changes pass unchanged;
//  - slide versions read only the references entities report (parent, layout,
//    master, slide order), so they need no concrete entity class.
#pragma once

#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/undo_history.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

// A set of ids that iterates in the order the ids were added.
class OrderedIdSet {
public:
    OrderedIdSet() = default;
    OrderedIdSet(const OrderedIdSet& other) { *this = other; }
    OrderedIdSet& operator=(const OrderedIdSet& other);

    [[nodiscard]] bool contains(const QString& id) const { return m_index.contains(id); }
    [[nodiscard]] size_t size() const { return m_order.size(); }
    [[nodiscard]] bool isEmpty() const { return m_order.empty(); }
    // Adds at the end; an id already present keeps its place.
    void insert(const QString& id);
    void remove(const QString& id);
    void clear();
    [[nodiscard]] std::list<QString>::const_iterator begin() const { return m_order.begin(); }
    [[nodiscard]] std::list<QString>::const_iterator end() const { return m_order.end(); }

private:
    std::list<QString> m_order;
    QHash<QString, std::list<QString>::iterator> m_index;
};

enum class DocumentEventKind : uint8_t { applied, undone, redone, reset, saved };
// "DocumentEventKind.applied"
[[nodiscard]] QString documentEventKindText(DocumentEventKind kind);

struct DocumentEvent {
    DocumentEventKind kind;
    Presentation before; // for saved: the previous baseline
    Presentation after;  // for saved: the new baseline
    // applied: the recorded change; undone: its inverse; redone: the step's change;
    // none for reset and saved.
    std::optional<Change> change;
    // undone: the step's anchorBefore; redone: its anchorAfter; none otherwise.
    std::optional<ViewAnchor> anchor;
};

struct HistoryResult {
    ChangeName name; // of the step undone or redone
};

// Named arguments of DocumentState::apply: state.apply(change, {.gesture = token}).
struct ApplyOptions {
    std::optional<ViewAnchor> anchorBefore = std::nullopt;
    std::optional<ViewAnchor> anchorAfter = std::nullopt;
    GestureToken gesture = nullptr; // the changes of one gesture share one token
    bool record = true;   // false: apply without touching the history
};

using DocumentListener = std::function<void(const DocumentEvent&)>;
using ListenerId = uint64_t;

// Adjusts a change before it is applied (the animation model makes paragraph-level
// effects follow edited paragraphs). Returns the change itself when nothing needs
// adjusting, else a change of the same name.
using PreApplyHook = std::function<Change(const Presentation& current, const Change& change)>;

class DocumentState {
public:
    explicit DocumentState(Presentation presentation);
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    [[nodiscard]] const Presentation& current() const { return m_current; }
    [[nodiscard]] const Presentation& presentation() const { return m_current; }
    [[nodiscard]] const Presentation& baseline() const { return m_baseline; }
    [[nodiscard]] const UndoHistory& history() const { return m_history; }
    // Ids whose entity in current is neither the same nor equal to the baseline's.
    // Empty: no unsaved changes.
    [[nodiscard]] const OrderedIdSet& changedIds() const { return m_changedIds; }
    [[nodiscard]] int64_t revision() const { return m_revision; }
    [[nodiscard]] int64_t documentVersion() const { return m_documentVersion; }
    // Grows exactly when the slide may look different.
    [[nodiscard]] int64_t slideVersion(const QString& slideId) const;

    void setPreApplyHook(PreApplyHook hook) { m_preApply = std::move(hook); }

    // Applies change (after the pre-apply hook) and, unless options.record is false,
    // records it; notifies applied. Operations whose before equals their after are
    // dropped after the checks; a change left empty records and notifies nothing
    // and leaves current the same revision. Throws what Presentation::apply or the
    // hook throws, before anything changes. A listener failure is rethrown after
    // every listener has heard of the change, which stands.
    void apply(const Change& change, const ApplyOptions& options = {});

    // Undoes the newest step that still fits the document (see UndoHistory); steps
    // whose replay fails the integrity check are discarded. nullopt, and no event,
    // when there is nothing to undo.
    std::optional<HistoryResult> undo();
    std::optional<HistoryResult> redo();

    void sealHistory() { m_history.seal(); }
    [[nodiscard]] std::optional<ChangeName> lastUndoRecord() const;
    [[nodiscard]] std::optional<ChangeName> lastRedoRecord() const;

    // Replaces the document wholesale: current and baseline become presentation,
    // history and changed ids are emptied; notifies reset.
    void reset(const Presentation& presentation);
    // Makes presentation the baseline and recomputes the changed ids against
    // current; notifies saved. The history is kept.
    void markSaved(const Presentation& presentation);
    // What differs between the baseline and current, over the changed ids in order.
    [[nodiscard]] PresentationDiff diffSinceSaved() const;

    ListenerId addListener(DocumentListener listener);
    void removeListener(ListenerId id);

    // What higher layers keep per open document (a watch, a cache), one per name.
    // They live exactly as long as the state and are destroyed before the rest of
    // it, so no table keyed by the state's address is ever needed. Interface thread
    // only.
    [[nodiscard]] std::shared_ptr<void> companion(const QString& name) const;
    void setCompanion(const QString& name, std::shared_ptr<void> value);

private:
    void commit(DocumentEventKind kind, const Presentation& previous, const Presentation& next,
                const Change& change, const std::optional<ViewAnchor>& anchor);
    void updateSlideVersions(const Presentation& previous, const Presentation& next, const Change& change);
    void notify(const DocumentEvent& event);

    Presentation m_current;
    Presentation m_baseline;
    UndoHistory m_history;
    OrderedIdSet m_changedIds;
    QHash<QString, int64_t> m_slideCounts;
    int64_t m_documentVersion = 0;
    int64_t m_revision = 0;
    std::vector<std::pair<ListenerId, DocumentListener>> m_listeners;
    ListenerId m_nextListenerId = 1;
    PreApplyHook m_preApply;
    // Last, so that companions go first and may still reach the state.
    std::map<QString, std::shared_ptr<void>> m_companions;
};

} // namespace pellavo::model
