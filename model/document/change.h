// Changes: the only way from one document revision to the next.
//
// A Change is plain data: an ordered list of EntityOps, each naming one entity id
// with what the entity is now (before) and what it shall be (after), plus the
// ChangeName that labels the edit for the user. Presentation::apply turns a change
// into the next revision; the history folds changes with Change::merge and takes
// them back with Change::inverse. Nothing here touches a revision.
#pragma once

#include "model/document/integrity_issue.h"
#include "model/entity/entity.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace pellavo::model {

// The catalogue of change names, in the order the undo-label lookup tests them.
// It grows as features arrive; every name needs its undo label in the message
// catalogue. open and save label changes that never reach the history.
enum class EditName : uint8_t {
    create,
    delete_, // "delete"
    duplicate,
    paste,
    cut,
    moveObjects,
    resizeObjects,
    rotateObjects,
    flipObjects,
    alignObjects,
    distributeObjects,
    reorderObjects,
    group,
    ungroup,
    lock,
    unlock,
    hideObjects,
    showObjects,
    renameObject,
    editAltText,
    formatObjects,
    resetFormat,
    changeShape,
    cropImage,
    replaceImage,
    editConnector,
    setAction,
    typing,
    deleteText,
    pasteText,
    formatText,
    formatParagraphs,
    changeListLevel,
    editLink,
    editNotes,
    createSlide,
    duplicateSlides,
    deleteSlides,
    moveSlides,
    hideSlides,
    showSlides,
    pasteSlides,
    renameSlide,
    changeLayout,
    changeBackground,
    changeSlideSize,
    editFooter,
    applyTheme,
    editTheme,
    editMaster,
    editLayout,
    createLayout,
    deleteLayout,
    editTable,
    editChart,
    editAnimation,
    reorderAnimations,
    editTransition,
    editMedia,
    editDiagram,
    convertToShapes,
    editMetadata,
    adjustShape,
    drawFreeform,
    editPoints,
    adjustImage,
    maskImage,
    insertIcon,
    importMedia,
    moveGuides,
    // Outside the history.
    open,
    save,
};
inline constexpr int kEditNameCount = int(EditName::save) + 1;

// The name as written in labels and logs ("moveObjects", "delete").
[[nodiscard]] QString editNameText(EditName name);
// The enumeration value of a name text; nullopt for a text outside the catalogue.
[[nodiscard]] std::optional<EditName> editNameFromText(QStringView text);
// Whether the undo label of the name is a plural message taking the change's count.
[[nodiscard]] bool editNameTakesCount(EditName name);

// The label of an edit: its name, how many things it concerns (for plural labels)
// and an optional word for the single thing concerned. Build as
// ChangeName{EditName::moveObjects, 3} or ChangeName{EditName::renameObject, 1, QStringLiteral("shape")}.
struct ChangeName {
    EditName name;
    int count = 1;
    std::optional<QString> subject;

    ChangeName(EditName name, int count = 1, std::optional<QString> subject = std::nullopt)
        : name(name), count(count), subject(std::move(subject))
    {
    }

    bool operator==(const ChangeName&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChangeName(moveObjects, 3)" or "ChangeName(renameObject, 1, shape)"
    [[nodiscard]] QString toString() const;
};

// One entity's move from before to after. before null: the operation creates the
// entity; after null: it deletes it; both set: it replaces it.
struct EntityOp {
    QString id;
    EntityRef before;
    EntityRef after;

    // Same id, and before and after each equal by entity equality (null only to null).
    [[nodiscard]] bool operator==(const EntityOp& other) const;
    // "EntityOp(id, criar|apagar|trocar)"
    [[nodiscard]] QString toString() const;
};

// An immutable edit: operations in the order they are applied and recorded, and
// its name. A cheap handle: copies share the operations, and sameAs tells whether
// two handles are the very same change (operations that change nothing hand back
// their argument).
class Change {
public:
    Change(std::vector<EntityOp> ops, ChangeName name);

    [[nodiscard]] const std::vector<EntityOp>& ops() const { return m_data->ops; }
    [[nodiscard]] const ChangeName& name() const { return m_data->name; }
    [[nodiscard]] bool isEmpty() const { return m_data->ops.empty(); }
    [[nodiscard]] bool sameAs(const Change& other) const { return m_data == other.m_data; }

    // One change with the effect of earlier followed by later. Operations on one id
    // fold into one (first before, last after) at the first one's place; folds whose
    // before equals their after vanish. Keeps earlier's name when that is "create"
    // and the result still creates something, otherwise takes later's. May be empty.
    [[nodiscard]] static Change merge(const Change& earlier, const Change& later);

    // The change that undoes change: operations in reverse order, before and after
    // exchanged, same name.
    [[nodiscard]] static Change inverse(const Change& change);

    // "Change(ChangeName(...), 3 operações)"
    [[nodiscard]] QString toString() const;

private:
    struct Data {
        std::vector<EntityOp> ops;
        ChangeName name;
    };
    std::shared_ptr<const Data> m_data;
};

// An operation does not match the revision it is applied to.
class ChangeConflictException : public std::exception {
public:
    ChangeConflictException(QString id, QString message);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& message() const { return m_message; }
    // "ChangeConflictException(id: message)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_id;
    QString m_message;
    std::string m_what;
};

// A change or an assembled document breaks the integrity rules: the first issue
// found and how many were found (1 when thrown by Presentation::apply).
class ChangeIntegrityException : public std::exception {
public:
    ChangeIntegrityException(IntegrityIssue issue, int count);

    [[nodiscard]] const IntegrityIssue& issue() const { return m_issue; }
    [[nodiscard]] int count() const { return m_count; }
    // "ChangeIntegrityException(<issue>)" or "ChangeIntegrityException(<issue>, e mais 2)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    IntegrityIssue m_issue;
    int m_count;
    std::string m_what;
};

// The three conflict messages.
[[nodiscard]] QString conflictTwoOpsForOneEntity(); // "duas operações para a mesma entidade na mesma mudança"
[[nodiscard]] QString conflictBeforeIsNotCurrent(); // "o antes não é a entidade de agora"
[[nodiscard]] QString conflictIdMismatch();         // "a operação e a entidade têm identificadores diferentes"

} // namespace pellavo::model
