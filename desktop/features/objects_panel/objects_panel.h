// The objects of the slide in the editor, front-most first, one row each: select,
// rename in place, hide or show, lock or unlock, drag to restack; and, with one
// object selected, its alternative text under the list. Every edit is one undo
// step through the tab's formatter; the panel keeps no copy of the document and
// rebuilds from the editor's scene and selection.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/editor/view/editor_labels.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace pellavo::engine {
class EditorScene;
}

namespace pellavo::ux {
class UxCheckbox;
class UxEmptyState;
class UxIconButton;
class UxInlineEditable;
class UxReorderableList;
class UxTextController;
class UxTextField;
} // namespace pellavo::ux

namespace pellavo::desktop {

class ObjectActions;

// One row: the name editable in place, and the visibility and lock buttons.
class ObjectRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString name;
        bool selected = false;
        bool hidden = false;
        bool locked = false;
        std::function<void()> onSelect;
        std::function<void(const QString&)> onRename;
        std::function<void()> onToggleHidden;
        std::function<void()> onToggleLocked;
    };

    explicit ObjectRow(Props props, QWidget* parent = nullptr);

    [[nodiscard]] ux::UxInlineEditable* nameView() const { return m_name; }
    [[nodiscard]] ux::UxIconButton* hideButton() const { return m_hide; }
    [[nodiscard]] ux::UxIconButton* lockButton() const { return m_lock; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Props m_props;
    ux::UxInlineEditable* m_name;
    ux::UxIconButton* m_hide;
    ux::UxIconButton* m_lock;
};

// The alternative text of one object: committed when the field loses the focus
// or is submitted; the decorative box stores an empty text at once.
class AltTextEditor : public QWidget {
    Q_OBJECT
public:
    AltTextEditor(ObjectActions& actions, QString id, QWidget* parent = nullptr);

    [[nodiscard]] const QString& objectId() const { return m_id; }
    [[nodiscard]] ux::UxTextField* field() const { return m_field; }
    [[nodiscard]] ux::UxCheckbox* decorativeBox() const { return m_box; }
    // Shows the model's values; a text being typed (the field has the focus) stays.
    void sync();
    void commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ObjectActions& m_actions;
    QString m_id;
    ux::UxTextController* m_text;
    ux::UxTextField* m_field;
    ux::UxCheckbox* m_box;
};

class ObjectsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 32;

    ObjectsPanel(ObjectActions& actions, QWidget* parent = nullptr);
    ~ObjectsPanel() override;

    // The row's info: the scene object's kind, text and naming, position index + 1.
    [[nodiscard]] static std::optional<engine::EditorObjectInfo> objectInfo(const engine::EditorScene& scene,
                                                                            const QString& id, int index, int count);

    // Front-most first.
    [[nodiscard]] const QStringList& rowIds() const { return m_rowIds; }
    // The row's shown name: its own, else the label of its kind.
    [[nodiscard]] QString nameOf(int row) const;
    [[nodiscard]] QString rowLabelOf(int row) const;
    [[nodiscard]] ux::UxReorderableList* list() const { return m_list; }
    [[nodiscard]] AltTextEditor* altTextEditor() const { return m_alt; }
    void rebuild();

private:
    void rename(const QString& id, const QString& text);

    ObjectActions& m_actions;
    QVBoxLayout* m_layout;
    ux::UxReorderableList* m_list;
    ux::UxEmptyState* m_empty = nullptr;
    QPointer<AltTextEditor> m_alt;
    QStringList m_rowIds;
    std::shared_ptr<const engine::EditorScene> m_scene;
    engine::NotifierListenerId m_revisionListener = 0;
    engine::NotifierListenerId m_selectionListener = 0;
    engine::NotifierListenerId m_slideListener = 0;
};

} // namespace pellavo::desktop
