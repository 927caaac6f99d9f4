/*
 * Implements changes as values, along with the catalogue of their names. Merging folds two
 * operation lists through a map from id to position, then drops the folds that end where they
 * began; inverting walks a list backwards and swaps the two sides of each operation. A change
 * keeps its operations and name in one shared const block. Both exceptions build their message
 * once, on construction, so that what() can hand out a stable pointer.
 */
#include "model/document/change.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <QHash>

namespace pellavo::model {

namespace {

// Indexed by the enum value, so a name added to EditName needs its text at the same position here.
// The array size comes from kEditNameCount: a forgotten text would shift the ones after it and
// leave a null pointer at the end, not stop the build.
const char* const kEditNames[kEditNameCount] = {
    "create",          "delete",           "duplicate",         "paste",            "cut",
    "moveObjects",     "resizeObjects",    "rotateObjects",     "flipObjects",      "alignObjects",
    "distributeObjects", "reorderObjects", "group",             "ungroup",          "lock",
    "unlock",          "hideObjects",      "showObjects",       "renameObject",     "editAltText",
    "formatObjects",   "resetFormat",      "changeShape",       "cropImage",        "replaceImage",
    "editConnector",   "setAction",        "typing",            "deleteText",       "pasteText",
    "formatText",      "formatParagraphs", "changeListLevel",   "editLink",         "editNotes",
    "createSlide",     "duplicateSlides",  "deleteSlides",      "moveSlides",       "hideSlides",
    "showSlides",      "pasteSlides",      "renameSlide",       "changeLayout",     "changeBackground",
    "changeSlideSize", "editFooter",       "applyTheme",        "editTheme",        "editMaster",
    "editLayout",      "createLayout",     "deleteLayout",      "editTable",        "editChart",
    "editAnimation",   "reorderAnimations", "editTransition",   "editMedia",        "editDiagram",
    "convertToShapes", "editMetadata",     "adjustShape",       "drawFreeform",     "editPoints",
    "adjustImage",     "maskImage",        "insertIcon",        "importMedia",      "moveGuides",
    "open",            "save",
};

// Keeps only the end points: A to B followed by B to C becomes A to C. The middle states,
// first.after and last.before, are dropped without being compared.
EntityOp folded(const EntityOp& first, const EntityOp& last)
{
    return EntityOp{first.id, first.before, last.after};
}

} // namespace

QString editNameText(EditName name)
{
    return QString::fromLatin1(kEditNames[static_cast<int>(name)]);
}

std::optional<EditName> editNameFromText(QStringView text)
{
    for (int i = 0; i < kEditNameCount; ++i)
        if (text == QLatin1StringView(kEditNames[i]))
            return static_cast<EditName>(i);
    return std::nullopt;
}

// A new name falls into the default and takes no count until it is listed here; keep this in step
// with whether its undo label is a plural message.
bool editNameTakesCount(EditName name)
{
    switch (name) {
    case EditName::create:
    case EditName::delete_:
    case EditName::duplicate:
    case EditName::paste:
    case EditName::cut:
    case EditName::moveObjects:
    case EditName::resizeObjects:
    case EditName::rotateObjects:
    case EditName::flipObjects:
    case EditName::alignObjects:
    case EditName::distributeObjects:
    case EditName::reorderObjects:
    case EditName::lock:
    case EditName::unlock:
    case EditName::hideObjects:
    case EditName::showObjects:
    case EditName::formatObjects:
    case EditName::duplicateSlides:
    case EditName::deleteSlides:
    case EditName::moveSlides:
    case EditName::hideSlides:
    case EditName::showSlides:
    case EditName::pasteSlides:
    case EditName::adjustImage:
    case EditName::maskImage:
    case EditName::importMedia:
        return true;
    default:
        return false;
    }
}

size_t ChangeName::hash() const
{
    return hashAll(name, count, subject);
}

QString ChangeName::toString() const
{
    QString s = QStringLiteral("ChangeName(") + editNameText(name) + QStringLiteral(", ") + intText(count);
    if (subject)
        s += QStringLiteral(", ") + *subject;
    return s + u')';
}

bool EntityOp::operator==(const EntityOp& other) const
{
    return id == other.id && entityEquals(before, other.before) && entityEquals(after, other.after);
}

QString EntityOp::toString() const
{
    const QString kind = !before ? QStringLiteral("criar") : !after ? QStringLiteral("apagar") : QStringLiteral("trocar");
    return QStringLiteral("EntityOp(") + id + QStringLiteral(", ") + kind + u')';
}

// Each call makes a new block, so sameAs is false between two changes built separately, even from
// equal operations.
Change::Change(std::vector<EntityOp> ops, ChangeName name)
    : m_data(std::make_shared<const Data>(Data{std::move(ops), std::move(name)}))
{
}

Change Change::merge(const Change& earlier, const Change& later)
{
    std::vector<EntityOp> ops;
    ops.reserve(earlier.ops().size() + later.ops().size());
    // Maps an id to its index in ops. The index stays valid because the loop only appends or
    // overwrites in place.
    QHash<QString, size_t> slot;
    for (const Change* c : {&earlier, &later}) {
        for (const EntityOp& op : c->ops()) {
            auto it = slot.constFind(op.id);
            if (it != slot.constEnd()) {
                ops[*it] = folded(ops[*it], op);
            } else {
                slot.insert(op.id, ops.size());
                ops.push_back(op);
            }
        }
    }
    std::vector<EntityOp> kept;
    kept.reserve(ops.size());
    bool creates = false;
    for (EntityOp& op : ops) {
        // An entity created by earlier and deleted by later has folded to null on both sides, so
        // it vanishes here, as does one moved and then moved back.
        if (entityEquals(op.before, op.after))
            continue;
        // Must read before ahead of the move below, which empties op. Only operations that survive
        // count as creating.
        creates = creates || !op.before;
        kept.push_back(std::move(op));
    }
    // Creating a shape and then formatting it stays "create"; if the later change deletes that
    // shape and nothing else is created, later's name is used.
    const ChangeName& name = earlier.name().name == EditName::create && creates ? earlier.name() : later.name();
    return Change(std::move(kept), name);
}

Change Change::inverse(const Change& change)
{
    std::vector<EntityOp> ops;
    ops.reserve(change.ops().size());
    // The last operation is undone first: create A, create B turns into delete B, delete A.
    for (auto it = change.ops().rbegin(); it != change.ops().rend(); ++it)
        ops.push_back(EntityOp{it->id, it->after, it->before});
    return Change(std::move(ops), change.name());
}

QString Change::toString() const
{
    return QStringLiteral("Change(") + name().toString() + QStringLiteral(", ") + intText(int64_t(ops().size()))
        + QStringLiteral(" operações)");
}

// toString reads the id and the message, so m_what has to stay declared after both: members are
// initialised in declaration order.
ChangeConflictException::ChangeConflictException(QString id, QString message)
    : m_id(std::move(id)), m_message(std::move(message)), m_what(toString().toStdString())
{
}

QString ChangeConflictException::toString() const
{
    return QStringLiteral("ChangeConflictException(") + m_id + QStringLiteral(": ") + m_message + u')';
}

ChangeIntegrityException::ChangeIntegrityException(IntegrityIssue issue, int count)
    : m_issue(std::move(issue)), m_count(count), m_what(toString().toStdString())
{
}

QString ChangeIntegrityException::toString() const
{
    QString s = QStringLiteral("ChangeIntegrityException(") + m_issue.toString();
    // The count includes the issue already printed, so 3 found reads "e mais 2" and a single one
    // adds nothing.
    if (m_count >= 2)
        s += QStringLiteral(", e mais ") + intText(m_count - 1);
    return s + u')';
}

QString conflictTwoOpsForOneEntity()
{
    return QStringLiteral("duas operações para a mesma entidade na mesma mudança");
}

QString conflictBeforeIsNotCurrent()
{
    return QStringLiteral("o antes não é a entidade de agora");
}

QString conflictIdMismatch()
{
    return QStringLiteral("a operação e a entidade têm identificadores diferentes");
}

} // namespace pellavo::model
