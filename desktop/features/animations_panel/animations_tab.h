// The animations panel of a tab: the add and preview buttons, the slide's effects
// in play order (selected with clicks, Shift and Ctrl ranges, reordered by drag or
// Alt+arrows, removed with Delete), the properties of the selected effects and the
// timeline. Everything shown is read from the animations controller and the editor
// when the panel lays itself out again, which it does on every change they report;
// every edit goes through the controller.
#pragma once

#include "engine/editor/notifier.h"
#include "model/animation/effect.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pellavo::model {
class Presentation;
}

namespace pellavo::ux {
class UxButton;
class UxEmptyState;
class UxReorderableList;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AnimationsController;
class AnimationTimelineView;
class EffectPropertiesView;
class ObjectActions;

// How a row names the object an effect acts on: its name, else its text (40
// characters and "…" at most), else its kind; a paragraph target adds its
// paragraph numbers or the paragraph's own excerpt.
[[nodiscard]] QString effectTargetDescription(const QWidget* context, const model::Presentation& presentation,
                                              const model::EffectTarget& target);
// The first 40 characters of a text with its white space collapsed, and "…" when
// it is longer.
[[nodiscard]] QString excerptOf(const QString& text);

class AnimationsTab final : public QWidget {
public:
    explicit AnimationsTab(ObjectActions& actions, QWidget* parent = nullptr);
    ~AnimationsTab() override;

    [[nodiscard]] AnimationsController& controller() const { return *m_controller; }
    [[nodiscard]] ux::UxButton* addButton() const { return m_add; }
    [[nodiscard]] ux::UxButton* previewButton() const { return m_preview; }
    // The row of an effect ("efeito-ID"), null when not shown.
    [[nodiscard]] QWidget* rowOf(const QString& effectId) const;
    [[nodiscard]] AnimationTimelineView* timeline() const { return m_timeline; }
    [[nodiscard]] EffectPropertiesView* properties() const { return m_properties; }

    // A row tapped with the keyboard modifiers held.
    void tapRow(const QString& effectId, Qt::KeyboardModifiers modifiers);
    // Delete on a focused row.
    void deleteRow(const QString& effectId);
    // The row at from is to stand at to after the move (a drag or Alt+arrows).
    void moveRow(int from, int to);
    // Opens the gallery and adds the picked kind to the selected objects.
    void addEffect();

    void rebuild();

private:
    class Row;
    // What a row shows; equal data means the list need not be built again.
    struct RowData {
        model::Effect effect;
        QString click{};
        QString name{};
        QString target{};
        QString label{};
        bool operator==(const RowData&) const = default;
    };
    // The empty state for no slide (true) or for a slide without effects (false); none hides it.
    void showEmptyState(std::optional<bool> noSlide);

    ObjectActions& m_actions;
    std::shared_ptr<AnimationsController> m_controller;
    std::optional<QString> m_anchor;
    QVBoxLayout* m_column = nullptr;
    ux::UxEmptyState* m_empty = nullptr;
    std::optional<bool> m_emptyForNoSlide;
    QWidget* m_toolbar = nullptr;
    ux::UxButton* m_add = nullptr;
    ux::UxButton* m_preview = nullptr;
    ux::UxReorderableList* m_list = nullptr;
    std::vector<RowData> m_rowData;
    bool m_listBuilt = false;
    QSet<QString> m_highlighted;
    EffectPropertiesView* m_properties = nullptr;
    AnimationTimelineView* m_timeline = nullptr;
    std::vector<std::pair<engine::ChangeListeners*, engine::NotifierListenerId>> m_listeners;
    bool m_rebuildPosted = false;
};

} // namespace pellavo::desktop
