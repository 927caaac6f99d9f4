#include "desktop/features/slide_panel/slide_collection_accessible.h"

#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/base/kit_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace pellavo::desktop {

namespace {

class SlideCellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SlideCellAccessible(SlideCollectionView* view, QString slideId) : m_view(view), m_id(std::move(slideId)) {}

    [[nodiscard]] int index() const { return m_view ? int(m_view->controller().slideIds().indexOf(m_id)) : -1; }

    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_view->cellLabel(index()) : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_view->frameRect(index()).toAlignedRect();
        return {m_view->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const auto& selection = m_view->controller().selection();
        s.selectable = true;
        s.selected = selection.isSelected(m_id);
        s.focusable = true;
        s.focused = m_view->hasFocus() && selection.focus() == m_id;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        QStringList names{pressAction()};
        const auto texts = appTextsOf(m_view);
        auto& useCases = m_view->controller().useCases();
        if (useCases.canMove({m_id}, -1))
            names.push_back(texts->moveUp());
        if (useCases.canMove({m_id}, 1))
            names.push_back(texts->moveDown());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!isValid() || !actionNames().contains(name))
            return;
        SlidePanelController& controller = m_view->controller();
        if (name == pressAction()) {
            controller.select(m_id);
            return;
        }
        const int delta = name == appTextsOf(m_view)->moveUp() ? -1 : 1;
        controller.goTo(m_id);
        controller.moveBy(delta);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SlideCollectionView> m_view;
    QString m_id;
};

class SlideCollectionAccessible final : public QAccessibleWidget {
public:
    explicit SlideCollectionAccessible(SlideCollectionView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~SlideCollectionAccessible() override { drop(); }

    [[nodiscard]] SlideCollectionView* view() const { return static_cast<SlideCollectionView*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto texts = appTextsOf(view());
        return view()->layout() == SlideCollectionLayout::strip ? texts->slidesPanelStrip() : texts->allSlidesTitle();
    }
    int childCount() const override { return int(sync().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto& ids = sync();
        return index >= 0 && index < int(ids.size()) ? QAccessible::accessibleInterface(ids[size_t(index)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto& ids = sync();
        for (size_t i = 0; i < ids.size(); ++i)
            if (QAccessible::accessibleInterface(ids[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAccessible::Id id : sync())
            if (QAccessibleInterface* c = QAccessible::accessibleInterface(id); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    // One node per slide in view, made again when that set changes.
    const std::vector<QAccessible::Id>& sync() const
    {
        const QStringList shown = view()->visibleIds();
        if (shown != m_shown) {
            drop();
            m_shown = shown;
            for (const QString& id : shown)
                m_children.push_back(QAccessible::registerAccessibleInterface(new SlideCellAccessible(view(), id)));
        }
        return m_children;
    }
    void drop() const
    {
        for (QAccessible::Id id : m_children)
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
        m_shown.clear();
    }

    mutable QStringList m_shown;
    mutable std::vector<QAccessible::Id> m_children;
};

} // namespace

void installSlideCollectionAccessibility()
{
    static const bool installed = [] {
        ox::registerKitAccessible(SlideCollectionView::staticMetaObject, [](QObject* object) -> QAccessibleInterface* {
            return new SlideCollectionAccessible(static_cast<SlideCollectionView*>(object));
        });
        return true;
    }();
    (void)installed;
}

} // namespace pellavo::desktop
