// The editor area as the accessibility bridge sees it: a canvas labelled with the
// slide and its object count, and one button per object node. Child interfaces are
// made per semantics revision and dropped with it.
#include "engine/editor/view/slide_editor_area.h"
#include "engine/semantics/editor_semantics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace pellavo::engine {

namespace {

// Serves as the offered name and as the key that doAction() and the description lookup compare
// with, so all three must use this constant.
const QString kLongPressAction = QStringLiteral("longPress");

// One object's button, without children. It stores only the area and an index and looks the node
// up again on each call, so it reads the area's current list. Once the area is destroyed or the
// list has become shorter than the index, it reports itself invalid and its actions do nothing.
class ObjectNodeAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ObjectNodeAccessible(SlideEditorArea* area, int index) : m_area(area), m_index(index) {}

    // The pointer leads into the area's own list, so it must not be kept across anything that may
    // rebuild that list. Null means the area is gone or the index is past the end; callers check
    // for it first.
    [[nodiscard]] const EditorSemanticsNode* node() const
    {
        if (!m_area)
            return nullptr;
        const auto& nodes = m_area->semanticsNodes();
        return m_index < int(nodes.size()) ? &nodes[size_t(m_index)] : nullptr;
    }

    bool isValid() const override { return node() != nullptr; }
    // No QObject stands behind a node, so the window and the parent are found through the area
    // instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_area ? m_area->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_area.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        const EditorSemanticsNode* n = node();
        if (!n)
            return {};
        if (t == QAccessible::Name)
            return n->label;
        if (t == QAccessible::Description || t == QAccessible::Help) {
            // Either hint may be missing. With both, the parts read "first; second"; with neither,
            // the result is empty.
            QStringList hints;
            if (n->tapHint)
                hints << *n->tapHint;
            if (n->longPressHint)
                hints << *n->longPressHint;
            return hints.join(QStringLiteral("; "));
        }
        return {};
    }

    QRect rect() const override
    {
        const EditorSemanticsNode* n = node();
        if (!n)
            return {};
        // Rounds outward so that no part of the object is cut off: a 5 by 5 rectangle at (10.4,
        // 20.6) becomes 6 by 6 at (10, 20). Only the corner is then mapped to the screen; the size
        // carries over unchanged.
        const QRect local = n->rect.toAlignedRect();
        return QRect(m_area->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const EditorSemanticsNode* n = node();
        if (!n) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = n->selected;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the action interface is the second base class and lies at
        // another address than this object. A plain this turned into void* would be read as the
        // wrong type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), kLongPressAction}; }
    QString localizedActionDescription(const QString& name) const override
    {
        const EditorSemanticsNode* n = node();
        if (n && name == pressAction() && n->tapHint)
            return *n->tapHint;
        if (n && name == kLongPressAction && n->longPressHint)
            return *n->longPressHint;
        // An unknown name, an action without a hint or a vanished node gets Qt's own description.
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        const EditorSemanticsNode* n = node();
        if (!n)
            return;
        const EditorSemanticsNode copy = *n; // the action may rebuild the nodes
        if (name == pressAction())
            EditorSemantics::tap(m_area->controller(), copy);
        else if (name == kLongPressAction)
            EditorSemantics::longPress(m_area->controller(), copy);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SlideEditorArea> m_area;
    int m_index;
};

// The canvas itself, whose children are created on demand: each child query calls sync() first. It
// keeps ids rather than pointers because QAccessible's cache owns the registered interfaces, and
// it must therefore delete them through that cache.
class EditorAreaAccessible final : public QAccessibleWidget {
public:
    explicit EditorAreaAccessible(SlideEditorArea* area) : QAccessibleWidget(area, QAccessible::Canvas) {}
    ~EditorAreaAccessible() override { dropChildren(); }

    [[nodiscard]] SlideEditorArea* area() const { return static_cast<SlideEditorArea*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return area()->canvasLabel();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override
    {
        sync();
        return int(m_children.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        sync();
        if (index < 0 || index >= int(m_children.size()))
            return nullptr;
        return QAccessible::accessibleInterface(m_children[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        sync();
        for (size_t i = 0; i < m_children.size(); ++i)
            if (QAccessible::accessibleInterface(m_children[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y are screen coordinates, which is what each child's rect() returns.
        sync();
        // Topmost first: later nodes are painted above earlier ones.
        for (size_t i = m_children.size(); i-- > 0;) {
            QAccessibleInterface* c = QAccessible::accessibleInterface(m_children[i]);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    // Rebuilds the children when the revision or the number of nodes has changed. Child i always
    // wraps node i, so with 3 children and 4 nodes all are dropped and 4 new ones registered,
    // never just one appended. It is const, with mutable members, because Qt's query methods are
    // const.
    void sync() const
    {
        const int64_t revision = area()->semanticsRevision().value();
        if (revision == m_revision && m_children.size() == area()->semanticsNodes().size())
            return;
        dropChildren();
        m_revision = revision;
        const size_t count = area()->semanticsNodes().size();
        for (size_t i = 0; i < count; ++i)
            m_children.push_back(QAccessible::registerAccessibleInterface(new ObjectNodeAccessible(area(), int(i))));
    }
    void dropChildren() const
    {
        // Clearing the vector alone would leave the interfaces registered in the cache, so each is
        // deleted there first.
        for (QAccessible::Id id : m_children)
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    mutable std::vector<QAccessible::Id> m_children;
    // The start value differs from any revision of 0 or more, so the first sync() goes on to
    // build.
    mutable int64_t m_revision = -1;
};

// Null for any other kind of object lets Qt go on looking for an interface elsewhere.
QAccessibleInterface* editorAreaFactory(const QString&, QObject* object)
{
    if (auto* area = dynamic_cast<SlideEditorArea*>(object))
        return new EditorAreaAccessible(area);
    return nullptr;
}

} // namespace

void installEditorAccessibility()
{
    // A local static is initialised once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(editorAreaFactory);
        return true;
    }();
    (void)installed;
}

} // namespace pellavo::engine
