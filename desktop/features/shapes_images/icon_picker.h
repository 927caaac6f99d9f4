// The insert-icon dialog: the built-in icon catalogue, searched by name and tag,
// one icon chosen. The catalogue is read once per process off the interface
// thread; a controller lives as long as one dialog and drops answers that arrive
// after it was disposed.
#pragma once

#include "core/icons/slide_icons.h"
#include "engine/editor/notifier.h"
#include "model/base/future.h"
#include "model/base/worker_pool.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class QColor;
class QLabel;
class QPainter;
class QRectF;
class QScrollArea;
class QStackedWidget;

namespace pellavo::engine {
struct SlideIcon;
}

namespace pellavo::ux {
class UxTextController;
class UxTextField;
} // namespace pellavo::ux

namespace pellavo::desktop {

using IconRef = std::shared_ptr<const core::SlideIcon>;
using IconList = std::vector<IconRef>;

class IconPickerController {
public:
    // Starts reading the catalogue (the program's, or the one load answers).
    explicit IconPickerController(core::SlideIcons::Loaded catalogue = core::SlideIcons::load());
    ~IconPickerController();
    IconPickerController(const IconPickerController&) = delete;
    IconPickerController& operator=(const IconPickerController&) = delete;

    engine::Notifier<std::shared_ptr<const core::SlideIcons>> icons;
    engine::Notifier<bool> failed{false};
    engine::Notifier<QString> query;
    engine::Notifier<IconList> results;
    engine::Notifier<IconRef> chosen;

    void setQuery(const QString& text);
    void dispose();
    [[nodiscard]] bool disposed() const { return m_disposed; }

    // Names starting with the query, then names containing it, then icons with a
    // tag containing it (spaces typed as hyphens in names, hyphens read as spaces in
    // tags), each in catalogue order; the whole catalogue for an empty query. One
    // pass over the catalogue, no allocation per icon.
    [[nodiscard]] static IconList filter(const core::SlideIcons& catalogue, const QString& query);

private:
    QObject m_context;
    bool m_disposed = false;
    model::WorkerPool m_workers{QStringLiteral("pellavo.icons")}; // last: the waiter is joined first
};

// Paints one icon's outline, stroked 2 units wide on its 24-unit grid, scaled to
// the shortest side of the area.
void paintSlideIcon(QPainter& painter, const core::SlideIcon& icon, const QRectF& area, const QColor& colour);

// The grid of results: square cells at most 56 px wide, 4 px apart, drawn by one
// view (a catalogue of a few thousand icons makes no widget per icon). A click
// marks an icon, a double click or Enter on the focused cell chooses it.
class IconGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCell = 56;
    static constexpr int kGap = 4;
    static constexpr int kInset = 12;

    IconGrid(IconPickerController& controller, std::function<void(const IconRef&)> choose, QWidget* parent = nullptr);

    [[nodiscard]] int columns() const;
    [[nodiscard]] double cellSize() const;
    // The cell of the result at index, in this widget's coordinates.
    [[nodiscard]] QRectF cellRect(int index) const;
    [[nodiscard]] int indexAt(const QPointF& point) const;
    [[nodiscard]] int indexOf(const QString& name) const;
    [[nodiscard]] int focusedIndex() const { return m_focus; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] int columnsFor(int width) const;
    [[nodiscard]] double cellFor(int width) const;

    IconPickerController& m_controller;
    std::function<void(const IconRef&)> m_choose;
    int m_hover = -1;
    int m_focus = -1;
};

// The dialog's body, 420 px high: the search field ("icones-busca"), the grid or
// a message, and the status line of the count and the icon set's credit.
class IconPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 420;

    IconPicker(IconPickerController& controller, std::function<void(const IconRef&)> choose, QWidget* parent = nullptr);
    ~IconPicker() override;

    [[nodiscard]] ux::UxTextField* searchField() const { return m_field; }
    [[nodiscard]] IconGrid* grid() const { return m_grid; }
    // What the main area shows instead of the grid (empty while the grid shows).
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString status() const;
    // Enter in the field: the marked icon, else the only result, else nothing.
    void submit();

private:
    void rebuild();

    IconPickerController& m_controller;
    std::function<void(const IconRef&)> m_choose;
    ux::UxTextController* m_text;
    ux::UxTextField* m_field;
    QStackedWidget* m_stack;
    QScrollArea* m_scroll;
    IconGrid* m_grid;
    QLabel* m_message;
    QLabel* m_status;
    std::vector<engine::NotifierListenerId> m_listeners;
};

// Opens the insert-icon dialog; completes with the chosen icon, or none when the
// user cancelled. The controller dies with the dialog.
model::Future<std::optional<IconRef>> showIconPicker(QWidget* context);

// The editor's icon picker hook, answering with the dialog's choice.
std::function<void(std::function<void(std::optional<engine::SlideIcon>)>)> iconPickerHook(
    std::function<QWidget*()> contextOf);

} // namespace pellavo::desktop
