/*
 * Builds the two-column settings view and the modal dialog that can host it. The layout's
 * constructor makes the fixed frame once; rebuild() then fits rows, titles, content and footer to
 * the current props, and setProps() runs it again after deleting replaced widgets. Rows are kept
 * by section id, report presses through onSelect, and send their key presses through the layout's
 * event filter to listKey(). The dialog places and paints itself, and its route asks allowPop()
 * before it closes.
 */
#include "ux_kit/settings/ux_settings_layout.h"

#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_eased_fill.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace pellavo::ux {

namespace {

constexpr int kSettingsRowHeight = 32;
constexpr int kSettingsRowFillMs = 120;
constexpr int kSettingsInset = 24;

// The one pixel line between the columns and above the footer. It reads the palette on each paint,
// so it holds no colour that could go stale.
class Rule : public QWidget {
public:
    explicit Rule(bool vertical, QWidget* parent) : QWidget(parent)
    {
        if (vertical) {
            setFixedWidth(1);
        } else {
            setFixedHeight(1);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
        QPainter(this).fillRect(rect(),
                                (palette.highContrast ? palette.configTileDivider : palette.divider).toQColor());
    }
};

class NavigationColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surfaceMuted.toQColor());
    }
};

// A section row eases its background between its looks.
class SectionRow : public UxInteractive {
public:
    explicit SectionRow(QWidget* parent) : UxInteractive(parent), m_fill(this)
    {
        connect(this, &UxInteractive::statesChanged, this, [this] { retarget(true); });
    }

    // Passes the fill for the present states as the target and answers the colour to paint now,
    // which may lie between two looks while the easing runs.
    [[nodiscard]] ox::OxColor shownFill() { return m_fill.shown(fillOf(states())); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == ox::ContextChangedEvent::eventType()) {
            m_fill.forget();  // a new theme animates itself
            retarget(false);
        }
        return UxInteractive::event(event);
    }

private:
    // Selection wins over hover, so a selected row does not change its fill under the pointer. The
    // resting look is a colour with alpha 0, which paintSectionRow() does not paint.
    [[nodiscard]] ox::OxColor fillOf(UxStates states) const
    {
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
        if (states.selected) {
            return ox::OxThemePalette::selectionFill(palette);
        }
        if (states.hovered) {
            return ox::OxThemePalette::hoverOverlay(palette);
        }
        return palette.foreground.withAlpha(0);
    }
    void retarget(bool animate) { m_fill.retarget(fillOf(states()), kSettingsRowFillMs, animate); }

    UxEasedFill m_fill;
};

void paintSectionRow(QPainter& p, SectionRow& row, UxStates states, const UxSettingsSection& section)
{
    const ox::OxThemePalette palette = ox::OxThemePalette::of(&row);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(row.size()));
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    if (const ox::OxColor fill = row.shownFill(); fill.a > 0) {
        p.fillPath(shape, fill.toQColor());
    }
    const UxTextStyle style = states.selected ? UxTextStyles::strong(&row) : UxTextStyles::body(&row);
    const double iconSide = 16;
    // In a 32 pixel high row the icon's top is (32 - 16) / 2 = 8.
    const QRectF iconBox(8, (box.height() - iconSide) / 2, iconSide, iconSide);
    // Without an icon scope above the row, a default one is used, so the icon is painted either
    // way.
    if (const auto* scope = ox::ComponentOxScope::maybeOf(&row, false)) {
        ox::paintOxIcon(p, iconBox, section.icon, palette.icon, *scope, row.devicePixelRatioF());
    } else {
        ox::paintOxIcon(p, iconBox, section.icon, palette.icon, ox::ComponentOxScope{}, row.devicePixelRatioF());
    }
    p.setFont(style.font);
    p.setPen(style.color.toQColor());
    // The text starts at 32, after 8 of space, the 16 wide icon and 8 more, and ends 8 before the
    // right edge. A row 224 wide leaves 184 for the label, and a longer one is elided.
    const QRectF textBox(8 + iconSide + 8, 0, box.width() - 8 - iconSide - 8 - 8, box.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(style.font).elidedText(section.label, Qt::ElideRight, textBox.width()));
    // The ring shows for keyboard use only; a row focused by a click gets none.
    if (states.focused && UxFocusVisibility::isKeyboard()) {
        paintUxFocusRing(p, box, uxFocusRingDecoration(&row, 6));
    }
}

} // namespace

UxSettingsLayout::UxSettingsLayout(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("UxSettingsLayout"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_navigation = new NavigationColumn(this);
    m_navigation->setFixedWidth(static_cast<int>(m_props.navigationWidth));
    auto* nav = new QVBoxLayout(m_navigation);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    m_navTitle = new ox::KitText(m_navigation);
    m_navTitle->setAccessibleDescription(QStringLiteral("heading"));
    auto* titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(16, 16, 16, 12);
    titleBox->addWidget(m_navTitle);
    nav->addLayout(titleBox);
    m_list = new QScrollArea(m_navigation);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);  // the rows take the focus, the list never
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_listBody = new QWidget;
    m_listBody->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(8, 0, 8, 8);
    m_listLayout->setSpacing(2);
    // The stretch stays the last item, because rebuild() inserts the rows by index from 0. It
    // takes up the spare height and keeps the rows together at the top.
    m_listLayout->addStretch();
    m_list->setWidget(m_listBody);
    nav->addWidget(m_list, 1);
    row->addWidget(m_navigation);
    row->addWidget(new Rule(true, this));

    auto* detail = new QVBoxLayout;
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(kSettingsInset, 16, 12, 8);
    m_detailTitle = new ox::KitText(this);
    m_detailTitle->setObjectName(QStringLiteral("UxSettingsLayout título"));
    m_detailTitle->setMinimumHeight(28);
    header->addWidget(m_detailTitle, 1);
    UxIconButton::Props close;
    close.icon = ox::OxIcons::close;
    close.tooltip = desktopOxLocalizationsOf(parent ? parent : this)->close();
    close.size = 28;
    // The callback is looked up at the time of the press, so the button needs no rebuilding when
    // setProps() brings another onClose.
    close.onPressed = [this] {
        if (m_props.onClose) {
            m_props.onClose();
        }
    };
    m_close = new UxIconButton(close, this);
    m_close->setObjectName(QStringLiteral("UxSettingsLayout fechar"));
    // Aligned to the top so that the button stays beside the first line when a long title wraps.
    header->addWidget(m_close, 0, Qt::AlignTop);
    detail->addLayout(header);
    m_contentArea = new QScrollArea(this);
    m_contentArea->setFrameShape(QFrame::NoFrame);
    m_contentArea->setFocusPolicy(Qt::NoFocus);
    m_contentArea->setWidgetResizable(true);
    m_contentArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentArea->viewport()->setAutoFillBackground(false);
    // The space around the content scrolls with it.
    m_contentPad = new QWidget;
    m_contentPad->setAutoFillBackground(false);
    auto* pad = new QVBoxLayout(m_contentPad);
    pad->setContentsMargins(kSettingsInset, 8, kSettingsInset, 16);
    pad->setSpacing(0);
    m_contentArea->setWidget(m_contentPad);
    detail->addWidget(m_contentArea, 1);
    m_footerRule = new Rule(false, this);
    detail->addWidget(m_footerRule);
    m_footerBox = new QWidget(this);
    auto* footer = new QHBoxLayout(m_footerBox);
    footer->setContentsMargins(kSettingsInset, 12, kSettingsInset, 12);
    // The stretch comes before the footer widget that rebuild() adds, which pushes that widget to
    // the right.
    footer->addStretch();
    detail->addWidget(m_footerBox);
    row->addLayout(detail, 1);
    rebuild();
}

UxSettingsLayout::~UxSettingsLayout() = default;

// The layout owns the content and footer it was given. A different pointer, null included, deletes
// the old widget; passing the same pointer again keeps the widget and its state.
void UxSettingsLayout::setProps(Props props)
{
    if (m_content && m_content != props.content) {
        delete m_content;
    }
    if (m_footer && m_footer != props.footer) {
        delete m_footer;
    }
    m_props = std::move(props);
    rebuild();
}

UxInteractive* UxSettingsLayout::sectionRow(const QString& id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

// Runs from the constructor and after each setProps(). Rows whose id is still listed are reused,
// so they keep their focus and their running fill. Section ids must be unique: a second section
// with the same id would take over the row of the first.
void UxSettingsLayout::rebuild()
{
    const QWidget* ctx = this;
    ox::KitText::Props title = uxTextProps(UxTextStyles::sized(ctx, 15, std::nullopt, 600), m_props.title);
    title.maxLines = 2;
    m_navTitle->setProps(title);
    m_navigation->setFixedWidth(static_cast<int>(m_props.navigationWidth));

    // Rows of sections that are gone go with them.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const bool listed = std::any_of(m_props.sections.begin(), m_props.sections.end(),
                                        [&](const UxSettingsSection& s) { return s.id == it->first; });
        if (listed) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_rows.erase(it);
    }
    const bool known = std::any_of(m_props.sections.begin(), m_props.sections.end(),
                                   [&](const UxSettingsSection& s) { return s.id == m_props.selectedId; });
    // Tab enters the list once: on the selected row, else on the first.
    const QString target = known ? m_props.selectedId : (m_props.sections.empty() ? QString() : m_props.sections[0].id);
    QString selectedLabel;
    int position = 0;
    for (const UxSettingsSection& section : m_props.sections) {
        // A reference into the map: a new id starts as a null pointer, and the assignment below
        // stores the new row there.
        UxInteractive*& row = m_rows[section.id];
        if (!row) {
            row = new SectionRow(m_listBody);
            row->setObjectName(QStringLiteral("UxSettingsLayout ") + section.id);
            row->setFixedHeight(kSettingsRowHeight);
            row->installEventFilter(this);
        }
        const bool selected = section.id == m_props.selectedId;
        if (selected) {
            selectedLabel = section.label;
        }
        UxInteractive::Props p;
        // The section is captured by value, so painting does not depend on the list in m_props,
        // which setProps() replaces. The cast holds because the rows in the map are all created
        // above as SectionRow.
        p.paint = [section, shown = static_cast<SectionRow*>(row)](QPainter& painter, const UxInteractive&, UxStates states) {
            paintSectionRow(painter, *shown, states, section);
        };
        const QString id = section.id;
        p.onPressed = [this, id] {
            // Pressing the section that is already selected reports nothing. The comparison uses
            // the props of the moment of the press.
            if (id != m_props.selectedId && m_props.onSelect) {
                m_props.onSelect(id);
            }
        };
        p.selected = selected;
        p.focusOnTap = true;
        p.skipTraversal = section.id != target;
        p.semanticLabel = section.label;
        row->setProps(std::move(p));
        // Taking the row out and inserting it at its index makes kept rows follow a changed
        // section order.
        m_listLayout->removeWidget(row);
        m_listLayout->insertWidget(position++, row);
        row->show();
    }

    // The label stays empty when the selected id is not among the sections, and the title is then
    // blank.
    ox::KitText::Props detail = uxTextProps(UxTextStyles::title(ctx), selectedLabel);
    detail.maxLines = 4;
    m_detailTitle->setProps(detail);

    if (m_props.content != m_content) {
        auto* pad = static_cast<QVBoxLayout*>(m_contentPad->layout());
        if (m_content) {
            pad->removeWidget(m_content);
        }
        if (m_props.content) {
            m_props.content->setParent(m_contentPad);
            pad->addWidget(m_props.content);
            // setParent() hides a widget, so it has to be shown again.
            m_props.content->show();
        }
    }
    m_content = m_props.content;
    // The scroll position is reset on a change of section only, so a rebuild within the same
    // section leaves the reader where they were.
    if (m_shownId != m_props.selectedId) {
        m_contentArea->verticalScrollBar()->setValue(0);  // a new section starts at the top
        m_shownId = m_props.selectedId;
    }
    auto* footerLayout = static_cast<QHBoxLayout*>(m_footerBox->layout());
    if (m_props.footer && m_props.footer != m_footer) {
        m_props.footer->setParent(m_footerBox);
        footerLayout->addWidget(m_props.footer);
    }
    m_footer = m_props.footer;
    m_footerRule->setVisible(m_props.footer != nullptr);
    m_footerBox->setVisible(m_props.footer != nullptr);
    // Comes last, because the rows and the content must already be in the focus chain to be put in
    // order.
    orderTabStops(target);
}

void UxSettingsLayout::orderTabStops(const QString& target)
{
    // Rows and contents join the window's focus chain when they are made, which is
    // after the header's close button: the chain is laid again so that Tab goes
    // from the selected row through the detail column in its own order.
    QWidget* previous = sectionRow(target);
    if (!previous) {
        return;
    }
    // The stops are collected before any is moved, since setTabOrder() changes the very chain this
    // loop walks. The chain is a ring, so the walk ends when it comes back to the layout.
    std::vector<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || m_navigation->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        // A compound widget carries the children its focus goes to.
        const bool carried = std::any_of(stops.begin(), stops.end(), [w](QWidget* stop) {
            return stop->focusProxy() && stop->isAncestorOf(w);
        });
        if (!carried) {
            stops.push_back(w);
        }
    }
    // Links the stops in pairs: for a row, the close button and a field, first row to close
    // button, then close button to field.
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

bool UxSettingsLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<UxInteractive*>(watched)) {
        // Answering true keeps the key from the row itself; keys that listKey() does not use go on
        // to it.
        if (listKey(static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the keyboard focus and not the selection, which changes through a row's onPressed. Shift
// is let through, while Alt, Control and Meta leave the key to others.
bool UxSettingsLayout::listKey(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    const int n = static_cast<int>(m_props.sections.size());
    if (n == 0) {
        return false;
    }
    int i = -1;
    for (int k = 0; k < n; ++k) {
        if (auto* row = sectionRow(m_props.sections[size_t(k)].id); row && row->hasFocus()) {
            i = k;
        }
    }
    int next = 0;
    switch (event->key()) {
    case Qt::Key_Down:
        // The focus stops at the ends and does not wrap. With three sections and the last one
        // focused, Down gives min(2 + 1, 2) = 2. The key still counts as handled there. If no row
        // has the focus, Down starts at the first and Up at the last.
        next = i < 0 ? 0 : std::min(i + 1, n - 1);
        break;
    case Qt::Key_Up:
        next = i < 0 ? n - 1 : std::max(i - 1, 0);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = n - 1;
        break;
    default:
        return false;
    }
    if (auto* row = sectionRow(m_props.sections[size_t(next)].id)) {
        row->setFocus(Qt::OtherFocusReason);
        // Scrolls the list just far enough to show the focused row, with no extra margin.
        m_list->ensureWidgetVisible(row, 0, 0);
    }
    return true;
}

// ---- dialog ----

UxSettingsDialog::UxSettingsDialog(QSize size, const std::function<QWidget*(QWidget& context)>& builder,
                                   QString semanticLabel, QWidget* parent)
    : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("UxSettingsDialog"));
    setAccessibleName(semanticLabel);
    setFocusPolicy(Qt::StrongFocus);
    if (builder) {
        // The builder runs inside the constructor and gets the dialog as its context, so of()
        // already finds the dialog from there. It may return null, which leaves the dialog empty.
        m_content = builder(*this);
        if (m_content) {
            m_content->setParent(this);
        }
    }
    ox::runAfterFrame(this, [this] {
        // Waiting for a frame lets the content choose its own focus first. The dialog takes the
        // focus only when neither it nor anything inside it has it by then.
        if (!hasFocus() && !isAncestorOf(QApplication::focusWidget())) {
            setFocus(Qt::OtherFocusReason);
        }
    });
}

// The search starts at the given widget itself and goes up through its parents. It answers null
// outside a dialog or for a null start.
UxSettingsDialog* UxSettingsDialog::of(const QWidget* inside)
{
    for (const QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* d = qobject_cast<const UxSettingsDialog*>(w)) {
            return const_cast<UxSettingsDialog*>(d);
        }
    }
    return nullptr;
}

// Replaces both callbacks together. An empty canPop lets the dialog close without asking.
void UxSettingsDialog::setPopGuard(std::function<bool()> canPop, std::function<void()> onRefused)
{
    m_canPop = std::move(canPop);
    m_onRefused = std::move(onRefused);
}

bool UxSettingsDialog::allowPop() const
{
    if (!m_canPop || m_canPop()) {
        return true;
    }
    if (m_onRefused) {
        // Runs a copy, because the callback may call setPopGuard() and so replace the stored
        // function while it is still running.
        auto refused = m_onRefused;
        refused();
    }
    return false;
}

// Centres the dialog and leaves at least 24 pixels on each side, if the area has that much room.
// For a size of 880 by 600 in an area of 800 by 700, the width is min(880, 752) = 752 and the
// height 600, placed 24 from the left and 50 from the top. An area smaller than 48 gives a size of
// 0, not a negative one.
QRect UxSettingsDialog::placeIn(const QRect& area) const
{
    const int w = std::min(m_size.width(), std::max(0, area.width() - 48));
    const int h = std::min(m_size.height(), std::max(0, area.height() - 48));
    return {area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h};
}

void UxSettingsDialog::resizeEvent(QResizeEvent*)
{
    if (m_content) {
        m_content->setGeometry(rect());
    }
}

void UxSettingsDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, ox::OxThemePalette::of(this).surface.toQColor());
}

// An overlay host must be found for the context, as its window becomes the dialog's parent. The
// result is the future that the host answers for the pushed route.
model::Future<ox::RouteResult> showUxSettingsDialog(QWidget* context,
                                                    std::function<QWidget*(QWidget& context)> builder,
                                                    const QString& semanticLabel)
{
    auto* host = ox::OverlayHost::of(context);
    auto* dialog = new UxSettingsDialog(QSize(880, 600), builder, semanticLabel, host->window());
    ox::OverlayRoute::Props route;
    route.kind = ox::OverlayRoute::Kind::modal;
    route.dismissible = false;
    route.scrim = uxBarrierColor(ox::OxThemePalette::of(context, false));
    QPointer<UxSettingsDialog> guard = dialog;
    // The route may ask after the dialog has been destroyed; the guard is null by then and closing
    // is allowed.
    route.willPop = [guard] { return !guard || guard->allowPop(); };
    route.place = [](const QRect& area, const QWidget& content) {
        // The cast relies on the route being created below with this dialog as its content.
        return static_cast<const UxSettingsDialog&>(content).placeIn(area);
    };
    auto* r = new ox::OverlayRoute(dialog, std::move(route));
    r->setObjectName(QStringLiteral("UxSettingsDialog route"));
    return host->push(r);
}

} // namespace pellavo::ux
