#include "ux_kit/forms/ux_section.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_look_follow.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kSectionRadius = 6;
constexpr int kContentLeft = 8;
constexpr int kContentTop = 2;
constexpr int kContentRight = 8;
constexpr int kContentBottom = 4;

// The toggle speaks as one button with the title, its expanded state and a hint
// saying what activating it does.
class UxSectionToggleAccessible : public QAccessibleWidget {
public:
    explicit UxSectionToggleAccessible(UxSectionToggle* w) : QAccessibleWidget(w, QAccessible::Button) {}
    UxSectionToggle* toggle() const { return static_cast<UxSectionToggle*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return toggle()->title();
        }
        if (t == QAccessible::Description) {
            const auto texts = desktopOxLocalizationsOf(toggle());
            return toggle()->isCollapsed() ? texts->sectionExpand() : texts->sectionCollapse();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = !toggle()->isCollapsed();
        s.collapsed = toggle()->isCollapsed();
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && toggle()->props().onPressed) {
            const auto press = toggle()->props().onPressed;
            press();
        }
    }
};

} // namespace

// ---------------------------------------------------------- UxSectionToggle

UxSectionToggle::UxSectionToggle(QWidget* parent)
    : UxInteractive(parent), m_turnAnimation(new KitAnimation(this)), m_hoverAnimation(new KitAnimation(this))
{
    static const bool registered = [] {
        registerKitAccessible(UxSectionToggle::staticMetaObject, [](QObject* o) -> QAccessibleInterface* {
            return new UxSectionToggleAccessible(static_cast<UxSectionToggle*>(o));
        });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("UxSectionToggle"));
    m_title = new KitText(this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_turnAnimation, &KitAnimation::valueChanged, this, [this](double t) {
        const double target = m_collapsed ? -90 : 0;
        m_turn = m_turnFrom + (target - m_turnFrom) * t;
        update();
    });
    connect(m_hoverAnimation, &KitAnimation::valueChanged, this, [this](double t) {
        const double target = states().hovered ? 1 : 0;
        m_hover = m_hoverFrom + (target - m_hoverFrom) * t;
        update();
    });
    connect(this, &UxInteractive::statesChanged, this, [this](UxStates s) {
        const double target = s.hovered ? 1 : 0;
        if (target == m_hover && !m_hoverAnimation->isRunning()) {
            return;
        }
        m_hoverFrom = m_hover;
        m_hoverAnimation->stop();
        m_hoverAnimation->setDuration(uxMotionDuration(this, UxSectionHeader::kChangeMs));
        m_hoverAnimation->start();
    });
}

QString UxSectionToggle::title() const
{
    return m_title->props().text;
}

void UxSectionToggle::set(const QString& title, bool collapsed, std::function<void()> onToggle)
{
    auto props = uxTextProps(UxTextStyles::header(this), title);
    m_title->setProps(props);
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive&, UxStates s) { paintToggle(p, s); };
    surface.isButton = true;
    surface.isContainer = true;
    surface.semanticLabel = title;
    if (onToggle) {
        surface.onPressed = [onToggle] { uxCallOwner("UxSectionHeader", "onToggle", onToggle); };
    }
    setProps(std::move(surface));
    const bool changed = collapsed != m_collapsed;
    m_collapsed = collapsed;
    if (!m_hasTurn) {
        m_hasTurn = true;
        m_turn = collapsed ? -90 : 0;
    } else if (changed) {
        m_turnFrom = m_turn;
        m_turnAnimation->stop();
        m_turnAnimation->setDuration(uxMotionDuration(this, UxSectionHeader::kChangeMs));
        m_turnAnimation->start();
    }
    update();
}

void UxSectionToggle::paintToggle(QPainter& p, UxStates s)
{
    const auto palette = OxThemePalette::of(this);
    const QRectF r(rect());
    if (m_hover > 0) {
        const OxColor fill = OxThemePalette::hoverOverlay(palette);
        QPainterPath shape;
        shape.addRoundedRect(r, kSectionRadius, kSectionRadius);
        p.fillPath(shape, fill.withAlpha(fill.a * m_hover).toQColor());
    }
    const double side = UxSectionHeader::kChevron;
    const QPointF centre(r.right() - UxSectionHeader::kPadding - side / 2, r.center().y());
    p.save();
    p.translate(centre);
    // The turn is counter-clockwise: towards the end of a left-to-right line.
    p.rotate(layoutDirection() == Qt::RightToLeft ? -m_turn : m_turn);
    paintOxIcon(p, QRectF(-side / 2, -side / 2, side, side), OxIcons::chevronDown, palette.textMuted,
                ComponentOxScope::of(this), devicePixelRatioF());
    p.restore();
    if (s.focused) {
        paintUxFocusRing(p, r, uxFocusRingDecoration(this, kSectionRadius));
    }
}

// ---------------------------------------------------------- UxSectionHeader

UxSectionHeader::UxSectionHeader(Props props, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_trailing(trailing)
{
    setObjectName(QStringLiteral("UxSectionHeader"));
    m_toggle = new UxSectionToggle(this);
    m_title = new KitText(this);
    m_title->setObjectName(QStringLiteral("UxSectionHeader title"));
    if (m_trailing) {
        m_trailing->setParent(this);
        m_trailing->show();
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setHeaderProps(std::move(props));
}

UxSectionHeader::~UxSectionHeader() = default;

void UxSectionHeader::setHeaderProps(Props props)
{
    m_props = std::move(props);
    applyLook();
}

void UxSectionHeader::applyLook()
{
    const bool toggles = static_cast<bool>(m_props.onToggle);
    m_toggle->set(m_props.title, m_props.collapsed, m_props.onToggle);
    m_toggle->setVisible(toggles);
    m_title->setProps(uxTextProps(UxTextStyles::header(this), m_props.title));
    m_title->setVisible(!toggles);
    arrange();
}

QSize UxSectionHeader::sizeHint() const
{
    int width = 2 * kPadding + m_title->sizeHint().width();
    if (m_props.onToggle) {
        width += kChevronGap + kChevron;
    }
    if (m_trailing) {
        width += m_trailing->sizeHint().width();
    }
    return {width, kHeight};
}

QSize UxSectionHeader::minimumSizeHint() const
{
    return {2 * kPadding + (m_trailing ? m_trailing->minimumSizeHint().width() : 0), kHeight};
}

void UxSectionHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxSectionHeader::arrange()
{
    const int h = height();
    const bool toggles = static_cast<bool>(m_props.onToggle);
    // A plain header pads the title and the trailing element together; a toggle
    // pads inside its surface and leaves the trailing element outside it.
    int right = toggles ? width() : width() - kPadding;
    if (m_trailing) {
        const int w = uxOwnWidth(m_trailing, std::max(0, right));
        const int th = std::min(h, uxHeightAt(m_trailing, w));
        right -= w;
        m_trailing->setGeometry(right, (h - th) / 2, w, th);
    }
    right = std::max(0, right);
    if (toggles) {
        m_toggle->setGeometry(0, 0, right, h);
        const int titleWidth = std::max(0, right - 2 * kPadding - kChevronGap - kChevron);
        m_toggle->m_title->setGeometry(kPadding, 0, titleWidth, h);
    } else {
        m_title->setGeometry(kPadding, 0, std::max(0, right - kPadding), h);
    }
}

bool UxSectionHeader::event(QEvent* event)
{
    if (uxFollowLook(event, [this] { applyLook(); })) {
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        arrange();
    }
    return QWidget::event(event);
}

// ------------------------------------------------------- UxInspectorSection

UxInspectorSection::UxInspectorSection(Props props, std::vector<QWidget*> children, std::vector<QWidget*> actions,
                                       QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_children(std::move(children)),
      m_animation(new KitAnimation(this))
{
    setObjectName(QStringLiteral("UxInspectorSection"));
    QWidget* trailing = nullptr;
    if (!actions.empty()) {
        trailing = new QWidget;
        trailing->setObjectName(QStringLiteral("UxInspectorSection actions"));
        int x = 0;
        int h = 0;
        for (auto* a : actions) {
            a->setParent(trailing);
            const QSize s = a->sizeHint();
            a->setGeometry(x, 0, s.width(), s.height());
            x += s.width();
            h = std::max(h, s.height());
        }
        for (auto* a : actions) {
            a->move(a->x(), (h - a->height()) / 2);
        }
        trailing->setFixedSize(x, h);
    }
    m_header = new UxSectionHeader({m_props.title, m_props.collapsed, m_props.onToggle}, trailing, this);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("UxInspectorSection content"));
    m_content->installEventFilter(this);
    for (auto* c : m_children) {
        c->setParent(m_content);
        c->show();
    }
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) {
        m_open = m_openFrom + (m_openTo - m_openFrom) * t;
        updateGeometry();
        arrange();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    syncShown(false);
}

UxInspectorSection::~UxInspectorSection() = default;

void UxInspectorSection::setSectionProps(Props props)
{
    m_props = std::move(props);
    m_header->setHeaderProps({m_props.title, m_props.collapsed, m_props.onToggle});
    syncShown(true);
}

bool UxInspectorSection::showsContent() const
{
    return !m_children.empty() && (!m_props.collapsed || !m_props.onToggle);
}

void UxInspectorSection::syncShown(bool animate)
{
    const double target = showsContent() ? 1 : 0;
    if (target == m_openTo && (m_animation->isRunning() || m_open == target)) {
        return;
    }
    m_openFrom = m_open;
    m_openTo = target;
    m_animation->stop();
    m_animation->setDuration(animate ? uxMotionDuration(this, kExpandMs) : 0);
    m_animation->start();
    updateGeometry();
    arrange();
}

int UxInspectorSection::contentHeightAt(int width) const
{
    if (m_children.empty()) {
        return 0;
    }
    const int inner = std::max(0, width - 2 * kPadding - kContentLeft - kContentRight);
    int h = kContentTop + kContentBottom + kChildGap * (static_cast<int>(m_children.size()) - 1);
    for (auto* c : m_children) {
        h += uxHeightAt(c, inner);
    }
    return h;
}

int UxInspectorSection::heightForWidth(int width) const
{
    const int shown = static_cast<int>(std::lround(contentHeightAt(width) * m_open));
    return 2 * kPadding + UxSectionHeader::kHeight + shown;
}

QSize UxInspectorSection::sizeHint() const
{
    int width = m_header->sizeHint().width();
    for (auto* c : m_children) {
        width = std::max(width, c->sizeHint().width() + kContentLeft + kContentRight);
    }
    width += 2 * kPadding;
    return {width, heightForWidth(width)};
}

QSize UxInspectorSection::minimumSizeHint() const
{
    return {m_header->minimumSizeHint().width() + 2 * kPadding, 2 * kPadding + UxSectionHeader::kHeight};
}

void UxInspectorSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxInspectorSection::arrange()
{
    const int w = width();
    m_header->setGeometry(kPadding, kPadding, std::max(0, w - 2 * kPadding), UxSectionHeader::kHeight);
    const int full = contentHeightAt(w);
    const int shown = static_cast<int>(std::lround(full * m_open));
    const int top = kPadding + UxSectionHeader::kHeight;
    // Anchored at the top: the children keep their places and the box clips them.
    m_content->setGeometry(kPadding, top, std::max(0, w - 2 * kPadding), shown);
    m_content->setVisible(shown > 0);
    const int inner = std::max(0, w - 2 * kPadding - kContentLeft - kContentRight);
    int y = kContentTop;
    for (auto* c : m_children) {
        const int h = uxHeightAt(c, inner);
        c->setGeometry(kContentLeft, y, inner, h);
        y += h + kChildGap;
    }
}

bool UxInspectorSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return QWidget::eventFilter(watched, event);
}

void UxInspectorSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto palette = OxThemePalette::of(this);
    p.fillRect(QRect(0, 0, width(), 1), (palette.highContrast ? palette.configTileDivider : palette.divider).toQColor());
}

bool UxInspectorSection::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        update();
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
