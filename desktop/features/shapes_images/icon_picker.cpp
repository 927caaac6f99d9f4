/*
 * Lets the user search a catalogue of slide icons and pick one in a dialog. The controller holds
 * the shared state: the catalogue arrives from a worker, the query filters it into results, and
 * one icon may be marked as chosen. The grid draws the results and marks icons by mouse or
 * keyboard, while the picker listens to the controller and switches between a message and the
 * grid. The dialog's answer is written when an icon is chosen and read once the dialog closes; the
 * controller is disposed at that point, so the picker's destructor checks for it.
 */
#include "desktop/features/shapes_images/icon_picker.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "engine/editor/hit_paths.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

IconPickerController::IconPickerController(core::SlideIcons::Loaded catalogue)
{
    model::Promise<std::shared_ptr<const core::SlideIcons>> promise;
    // The handler is attached before the worker starts. An answer can still come after dispose(),
    // when the values below may no longer be set, hence the check.
    promise.future().whenDone(&m_context, [this](const auto& loaded) {
        if (m_disposed)
            return;
        // An error and a null catalogue end the same way, with the picker showing its load error.
        if (loaded.error() || !loaded.value() || !*loaded.value()) {
            failed.set(true);
            return;
        }
        icons.set(*loaded.value());
        // The user may have typed while the catalogue was loading; setQuery then only stored the
        // text, so the first results are filtered by it here.
        results.set(filter(*icons.value(), query.value()));
    });
    // The catalogue may still be read on its own thread; a waiter hands the answer
    // over as a queued call, so the interface never blocks on it.
    m_workers.start([catalogue, promise]() mutable {
        // Whatever get() throws is handed to the promise instead of leaving the worker, and
        // reaches the handler above as an error.
        try {
            promise.complete(catalogue.get());
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
}

IconPickerController::~IconPickerController()
{
    dispose();
}

void IconPickerController::setQuery(const QString& text)
{
    if (m_disposed)
        return;
    query.set(text);
    if (icons.value())
        results.set(filter(*icons.value(), text));
}

void IconPickerController::dispose()
{
    // The end of the dialog and the destructor both come here, so a second call has to do nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    icons.dispose();
    failed.dispose();
    query.dispose();
    results.dispose();
    chosen.dispose();
}

// Ranks matches in three groups: names that start with the query, names that contain it, then
// icons with a matching tag. An icon goes into the first group that fits, so it is listed once,
// and each group keeps the catalogue's order.
IconList IconPickerController::filter(const core::SlideIcons& catalogue, const QString& query)
{
    // Names are searched with hyphens and tags with spaces: " Arrow Up" looks for "arrow-up" in
    // names and "arrow up" in tags. Names are compared case-sensitively with the lowercased query,
    // while tags ignore case.
    QString q = query.trimmed().toLower();
    q.replace(QLatin1Char(' '), QLatin1Char('-'));
    const auto& all = catalogue.icons();
    // An empty or blank query lists the whole catalogue.
    if (q.isEmpty())
        return IconList(all.begin(), all.end());
    QString t = q;
    t.replace(QLatin1Char('-'), QLatin1Char(' '));
    IconList starts;
    IconList contains;
    IconList tagged;
    for (const auto& icon : all) {
        const QString& name = icon->name();
        if (name.startsWith(q))
            starts.push_back(icon);
        else if (name.contains(q))
            contains.push_back(icon);
        else if (std::any_of(icon->tags().begin(), icon->tags().end(),
                             [&t](const QString& tag) { return tag.contains(t, Qt::CaseInsensitive); }))
            tagged.push_back(icon);
    }
    starts.insert(starts.end(), contains.begin(), contains.end());
    starts.insert(starts.end(), tagged.begin(), tagged.end());
    return starts;
}

// Maps a 24 by 24 box onto the largest square centred in the area. The pen is scaled along with
// the path: its width of 2 becomes 4 on a side of 48. The painter's state is restored, so a caller
// can go on drawing.
void paintSlideIcon(QPainter& painter, const core::SlideIcon& icon, const QRectF& area, const QColor& colour)
{
    const double side = std::min(area.width(), area.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.center().x() - side / 2, area.center().y() - side / 2);
    painter.scale(side / 24, side / 24);
    QPen pen(colour, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(engine::toPainterPath(icon.path()));
    painter.restore();
}

// --- Grid ----------------------------------------------------------------------------

IconGrid::IconGrid(IconPickerController& controller, std::function<void(const IconRef&)> choose, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_choose(std::move(choose))
{
    setObjectName(QStringLiteral("icones-grade"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The number of columns depends on the width, so the height can only be told once the width is
    // known.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Adding one gap to the width lets every cell count together with a gap, the last one too.
// Rounding up then gives the fewest columns whose cells, once they share the width, stay within
// kMaxCell.
int IconGrid::columnsFor(int width) const
{
    // As many cells of at most kMaxCell as fit, at least one.
    return std::max(1, int(std::ceil(double(width + kGap) / double(kMaxCell + kGap))));
}

double IconGrid::cellFor(int width) const
{
    const int n = columnsFor(width);
    return std::min<double>(kMaxCell, (double(width) - double(n - 1) * kGap) / n);
}

int IconGrid::columns() const
{
    return columnsFor(width());
}

double IconGrid::cellSize() const
{
    return cellFor(width());
}

QRectF IconGrid::cellRect(int index) const
{
    // Cells run from left to right, then down: with 5 columns, index 7 is column 2 of row 1, both
    // counted from 0.
    const int n = columns();
    const double cell = cellSize();
    return {(index % n) * (cell + kGap), (index / n) * (cell + kGap), cell, cell};
}

int IconGrid::indexAt(const QPointF& point) const
{
    const int n = columns();
    // A step covers a cell and the gap after it, so a point in a gap first divides to the cell
    // before it; the cellRect test at the end then rejects it.
    const double step = cellSize() + kGap;
    const int column = int(point.x() / step);
    const int row = int(point.y() / step);
    // The conversion to int drops the fraction towards zero and would put a point at -3 into
    // column 0, so negative positions are refused.
    if (point.x() < 0 || point.y() < 0 || column >= n)
        return -1;
    const int index = row * n + column;
    const auto size = int(m_controller.results.value().size());
    return index < size && cellRect(index).contains(point) ? index : -1;
}

int IconGrid::indexOf(const QString& name) const
{
    const auto& results = m_controller.results.value();
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i]->name() == name)
            return int(i);
    return -1;
}

int IconGrid::heightForWidth(int width) const
{
    const auto size = int(m_controller.results.value().size());
    const int n = columnsFor(width);
    // Rounds up, so a partly filled row counts: 11 icons in 5 columns take 3 rows.
    const int rows = (size + n - 1) / n;
    // No gap follows the last row. Without rows the formula would give a negative height, hence
    // the 0.
    return rows == 0 ? 0 : int(std::ceil(rows * (cellFor(width) + kGap) - kGap));
}

QSize IconGrid::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void IconGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    const auto& results = m_controller.results.value();
    const IconRef& chosen = m_controller.chosen.value();
    const QRect visible = event->rect();
    const int n = columns();
    const double step = cellSize() + kGap;
    // Only rows that touch the exposed area are painted. With 5 columns and a step of 50, an area
    // from 120 to 260 covers rows 2 to 5, which is index 10 up to but not including 30. The end is
    // cut to the number of results because the last row may be short.
    const int first = std::max(0, int(visible.top() / step)) * n;
    const int last = std::min<int>(int(results.size()), (int(visible.bottom() / step) + 1) * n);
    for (int i = first; i < last; ++i) {
        const QRectF cell = cellRect(i);
        const bool marked = results[size_t(i)] == chosen || (i == m_focus && hasFocus());
        const double border = marked ? 2 : 1;
        const QColor edge = marked ? palette.accent.toQColor()
                            : i == m_hover ? ox::OxThemePalette::hoverOverlay(palette).withAlpha(0.3).toQColor()
                                           : palette.border.toQColor();
        // A pen is centred on its outline; pulling the rectangle in by half the border keeps the
        // line inside the cell, whether it is 1 or 2 wide.
        painter.setPen(QPen(edge, border));
        painter.setBrush(palette.surface.toQColor());
        painter.drawRoundedRect(cell.adjusted(border / 2, border / 2, -border / 2, -border / 2), 4, 4);
        const QRectF inside = cell.adjusted(kInset, kInset, -kInset, -kInset);
        paintSlideIcon(painter, *results[size_t(i)], inside, palette.foreground.toQColor());
    }
}

void IconGrid::mousePressEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position());
    if (index < 0 || event->button() != Qt::LeftButton)
        return;
    // A click marks the icon and also moves the keyboard position there, so the arrows go on from
    // it. Accepting the icon takes a double click, Enter or the dialog's button.
    m_focus = index;
    m_controller.chosen.set(m_controller.results.value()[size_t(index)]);
    update();
}

void IconGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position());
    if (index >= 0 && m_choose)
        m_choose(m_controller.results.value()[size_t(index)]);
}

void IconGrid::mouseMoveEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position());
    // Moves within one cell stop here, so the tool tip and the repaint happen only on a change of
    // cell. The cell's rectangle given to the tool tip makes it disappear when the pointer leaves
    // the cell.
    if (index == m_hover)
        return;
    m_hover = index;
    if (index >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), m_controller.results.value()[size_t(index)]->name(),
                           this, cellRect(index).toAlignedRect());
    update();
}

void IconGrid::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

// Arrows move the focused cell without marking it; Space marks it as chosen, and Enter hands it
// straight to the callback. Other keys go on to QWidget.
void IconGrid::keyPressEvent(QKeyEvent* event)
{
    const auto size = int(m_controller.results.value().size());
    // Without icons the clamp below would have an upper bound of -1 under its lower bound of 0,
    // which std::clamp does not allow.
    if (size == 0)
        return QWidget::keyPressEvent(event);
    const int n = columns();
    int next = m_focus < 0 ? 0 : m_focus;
    switch (event->key()) {
    case Qt::Key_Left: next -= 1; break;
    case Qt::Key_Right: next += 1; break;
    case Qt::Key_Up: next -= n; break;
    case Qt::Key_Down: next += n; break;
    case Qt::Key_Space:
        if (m_focus >= 0)
            m_controller.chosen.set(m_controller.results.value()[size_t(m_focus)]);
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_focus >= 0 && m_choose)
            m_choose(m_controller.results.value()[size_t(m_focus)]);
        return;
    default: return QWidget::keyPressEvent(event);
    }
    // Steps past either end stop at the first or last icon: among 11 icons in 5 columns, Down from
    // index 8 gives 13 and lands on 10.
    m_focus = std::clamp(next, 0, size - 1);
    update();
}

// --- Body ----------------------------------------------------------------------------

IconPicker::IconPicker(IconPickerController& controller, std::function<void(const IconRef&)> choose, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_choose(std::move(choose))
{
    setObjectName(QStringLiteral("icon-picker"));
    setFixedHeight(kHeight);
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_text = new ux::UxTextController(QString(), this);
    m_field = new ux::UxTextField({.controller = m_text,
                                   .semanticLabel = t->iconPickerSearchLabel(),
                                   .hint = t->iconPickerSearchHint(),
                                   .onChanged = [this](const QString& text) { m_controller.setQuery(text); },
                                   .onSubmitted = [this](const QString&) { submit(); },
                                   .autofocus = true,
                                   .textInputAction = Qt::EnterKeySearch,
                                   .maxLines = 1},
                                  this);
    m_field->setObjectName(QStringLiteral("icones-busca"));
    layout->addWidget(m_field);
    layout->addSpacing(8);
    m_stack = new QStackedWidget(this);
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("icones-mensagem"));
    m_stack->addWidget(m_message);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The grid takes the focus and moves through the icons with the arrows.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new IconGrid(controller, m_choose, m_scroll);
    m_scroll->setWidget(m_grid);
    m_stack->addWidget(m_scroll);
    layout->addWidget(m_stack, 1);
    layout->addSpacing(4);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("icones-estado"));
    QFont caption = m_status->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_status->setFont(caption);
    layout->addWidget(m_status);
    // The destructor removes these listeners by index, so the order here and there must stay the
    // same, and a new source has to be added in both places.
    for (engine::ChangeListeners* source : std::initializer_list<engine::ChangeListeners*>{
             &controller.icons, &controller.failed, &controller.results, &controller.chosen})
        m_listeners.push_back(source->addListener([this] { rebuild(); }));
    // Shows the state the controller is already in; the listeners report only later changes.
    rebuild();
}

IconPicker::~IconPicker()
{
    // After the dialog has closed the controller may be disposed before this widget goes, and its
    // values must then be left alone.
    if (m_controller.disposed())
        return;
    m_controller.icons.removeListener(m_listeners[0]);
    m_controller.failed.removeListener(m_listeners[1]);
    m_controller.results.removeListener(m_listeners[2]);
    m_controller.chosen.removeListener(m_listeners[3]);
}

// Failure is tested first because there is no catalogue in that case either, and loading comes
// before the empty result because results are also empty until the catalogue arrives.
void IconPicker::rebuild()
{
    const auto t = appTextsOf(this);
    const auto& results = m_controller.results.value();
    if (m_controller.failed.value())
        m_message->setText(t->iconPickerLoadError());
    else if (!m_controller.icons.value())
        m_message->setText(t->iconPickerLoading());
    else if (results.empty())
        m_message->setText(t->iconPickerNoMatch(m_controller.query.value().trimmed()));
    else
        m_message->clear();
    // The message doubles as the state: an empty text means the grid shows.
    const bool grid = m_message->text().isEmpty();
    m_stack->setCurrentWidget(grid ? static_cast<QWidget*>(m_scroll) : m_message);
    if (grid) {
        // The grid's height depends on the number of results, so the layout has to ask for it
        // again.
        m_grid->updateGeometry();
        m_grid->update();
    }
    m_status->setText(t->iconPickerIconCount(int(results.size())) + QStringLiteral(" · ")
                      + t->iconPickerLicenseNote());
}

QString IconPicker::message() const
{
    return m_message->text();
}

QString IconPicker::status() const
{
    return m_status->text();
}

void IconPicker::submit()
{
    if (!m_choose)
        return;
    // A marked icon wins, even when a later query no longer lists it, since setQuery leaves the
    // mark in place. Without one, a single remaining result is taken; with several, Enter does
    // nothing.
    if (const IconRef& chosen = m_controller.chosen.value())
        m_choose(chosen);
    else if (m_controller.results.value().size() == 1)
        m_choose(m_controller.results.value().front());
}

model::Future<std::optional<IconRef>> showIconPicker(QWidget* context)
{
    const auto t = appTextsOf(context);
    // The callbacks run after this function has returned, so they share ownership of the
    // controller, the answer and the pointer to the picker.
    auto controller = std::make_shared<IconPickerController>();
    auto answer = std::make_shared<std::optional<IconRef>>();
    // The callback has to exist before the picker that receives it, so it reaches the picker
    // through this holder, filled right after construction. The QPointer turns null when the
    // picker is destroyed, and closing is then skipped.
    auto shown = std::make_shared<QPointer<IconPicker>>();
    // The answer is stored before the route is popped, because it is read on closing. The route
    // itself carries no result, so Cancel simply leaves the answer empty.
    auto choose = [answer, controller, shown](const IconRef& icon) {
        controller->chosen.set(icon);
        *answer = icon;
        if (*shown)
            ux::uxPopRoute(*shown, std::nullopt);
    };
    auto* picker = new IconPicker(*controller, choose, context);
    *shown = picker;
    std::vector<ux::UxDialogAction> actions{
        {ux::desktopOxLocalizationsOf(context)->cancel(),
         [shown] {
             if (*shown)
                 ux::uxPopRoute(*shown, std::nullopt);
         },
         ux::UxButtonKind::secondary, false},
        // Insert without a marked icon does nothing; the dialog stays.
        {t->iconPickerInsert(),
         [controller, choose] {
             if (const IconRef icon = controller->chosen.value())
                 choose(icon);
         },
         ux::UxButtonKind::secondary, true},
    };
    return ux::showUxDialog(context, t->iconPickerTitle(), std::move(actions), std::nullopt, picker,
                            ux::UxDialogSize::large)
        .then(context, [answer, controller](const ox::RouteResult&) {
            // Every way of closing that completes the dialog's future ends here, with or without
            // an icon.
            controller->dispose();
            return *answer;
        });
}

std::function<void(std::function<void(std::optional<engine::SlideIcon>)>)> iconPickerHook(
    std::function<QWidget*()> contextOf)
{
    return [contextOf = std::move(contextOf)](std::function<void(std::optional<engine::SlideIcon>)> done) {
        // The context is asked for at each call, not when the hook is made, so the dialog opens
        // over the widget that is current then.
        QWidget* context = contextOf ? contextOf() : nullptr;
        if (!context) {
            done(std::nullopt);
            return;
        }
        showIconPicker(context).whenDone(context, [done](const auto& result) {
            // A result without a value, a cancelled dialog and a null icon all reach the caller as
            // nullopt.
            const auto icon = result.value() ? *result.value() : std::nullopt;
            if (!icon || !*icon) {
                done(std::nullopt);
                return;
            }
            // The engine's icon gets a path object of its own, apart from the catalogue's.
            done(engine::SlideIcon{(*icon)->name(), std::make_shared<model::PathData>((*icon)->path())});
        });
    };
}

} // namespace pellavo::desktop
