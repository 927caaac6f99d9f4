#include "ux_kit/color/ux_toolbar_color_button.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_color_model.h"
#include "ux_kit/color/ux_color_picker.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/painters/ux_painters.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kHeightTb = 28;
constexpr int kIconWidthTb = 28;
constexpr int kChevronWidthTb = 20;
constexpr int kGlyphTb = 16;
constexpr int kPanelPaddingTb = 8;

void paintSurface(QPainter& p, const QWidget& w, UxStates s)
{
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(&w);
    std::optional<OxColor> background;
    if (s.pressed) {
        background = OxThemePalette::pressedOverlay(palette);
    } else if (s.hovered) {
        background = OxThemePalette::hoverOverlay(palette);
    }
    if (background) {
        p.setPen(Qt::NoPen);
        p.setBrush(background->toQColor());
        p.drawRoundedRect(QRectF(w.rect()), 6, 6);
    }
}

} // namespace

UxToolbarColorButton::UxToolbarColorButton(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_iconPart(new UxInteractive(this)), m_chevron(new UxInteractive(this))
{
    setObjectName(QStringLiteral("UxToolbarColorButton"));
    m_iconPart->setObjectName(QStringLiteral("UxToolbarColorButton icon"));
    m_chevron->setObjectName(QStringLiteral("UxToolbarColorButton chevron"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_iconPart->setFixedSize(kIconWidthTb, kHeightTb);
    m_chevron->setFixedSize(kChevronWidthTb, kHeightTb);
    row->addWidget(m_iconPart);
    row->addWidget(m_chevron);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_iconPart->installEventFilter(this);
    new UxTooltip(m_iconPart, QString(), std::nullopt, true);
    new UxTooltip(m_chevron, QString(), std::nullopt, true);
    apply();
}

UxToolbarColorButton::~UxToolbarColorButton() = default;

void UxToolbarColorButton::setProps(Props props)
{
    m_props = std::move(props);
    apply();
}

QString UxToolbarColorButton::spokenValue() const
{
    if (!m_props.color) {
        return m_props.noneLabel.value_or(desktopOxLocalizationsOf(this)->colorButtonNoColor());
    }
    return u'#' + uxColorHex(*m_props.color);
}

void UxToolbarColorButton::apply()
{
    const bool enabled = isButtonEnabled();
    const QString menuTooltip = m_props.menuTooltip.value_or(desktopOxLocalizationsOf(this)->colorButtonChooseColor());

    UxInteractive::Props icon;
    icon.paint = [this](QPainter& p, const UxInteractive& w, UxStates s) {
        paintSurface(p, w, s);
        const auto palette = OxThemePalette::of(this);
        const bool on = isButtonEnabled();
        const QRectF box(w.width() / 2.0 - kGlyphTb / 2.0, w.height() / 2.0 - kGlyphTb / 2.0, kGlyphTb, kGlyphTb);
        paintOxIcon(p, box, m_props.icon, on ? palette.icon : palette.textMuted, ComponentOxScope::of(this),
                    w.devicePixelRatioF());
        const auto strip = UxColorStripPainter::forButton(palette, m_props.color, on);
        p.save();
        p.translate(box.left() + 1, box.bottom() - 3);
        strip.paint(p, QSizeF(kGlyphTb - 2, 3));
        p.restore();
        if (s.focused) {
            paintUxFocusRing(p, QRectF(w.rect()), uxFocusRingDecoration(this));
        }
    };
    if (enabled) {
        icon.onPressed = [this] {
            if (m_props.onPressed) {
                auto onPressed = m_props.onPressed;
                onPressed();
            } else {
                openPanel();
            }
        };
        icon.onContextMenu = [this](QPointF) { openPanel(); };
    }
    icon.isButton = true;
    icon.semanticLabel = m_props.tooltip;
    icon.semanticValue = spokenValue();
    m_iconPart->setProps(std::move(icon));

    UxInteractive::Props chevron;
    chevron.paint = [this](QPainter& p, const UxInteractive& w, UxStates s) {
        paintSurface(p, w, s);
        const auto palette = OxThemePalette::of(this);
        const OxColor color = isButtonEnabled() ? palette.textMuted : palette.textMuted.withAlpha(palette.textMuted.a * 0.5);
        paintOxIcon(p, QRectF(w.width() / 2.0 - kGlyphTb / 2.0, w.height() / 2.0 - kGlyphTb / 2.0, kGlyphTb, kGlyphTb),
                    OxIcons::chevronDown, color, ComponentOxScope::of(this), w.devicePixelRatioF());
        if (s.focused) {
            paintUxFocusRing(p, QRectF(w.rect()), uxFocusRingDecoration(this));
        }
    };
    if (enabled) {
        chevron.onPressed = [this] { openPanel(); };
    }
    chevron.semanticLabel = menuTooltip;
    m_chevron->setProps(std::move(chevron));

    if (auto* tip = UxTooltip::of(m_iconPart)) {
        tip->setMessage(m_props.tooltip, std::nullopt);
    }
    if (auto* tip = UxTooltip::of(m_chevron)) {
        tip->setMessage(menuTooltip, std::nullopt);
    }
    m_iconPart->setAccessibleName(m_props.tooltip);
    m_chevron->setAccessibleName(menuTooltip);
    m_iconPart->update();
    m_chevron->update();
}

bool UxToolbarColorButton::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        apply();
    }
    return QWidget::event(event);
}

bool UxToolbarColorButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_iconPart && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Down && !key->isAutoRepeat() && isButtonEnabled() &&
            !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier))) {
            openPanel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UxToolbarColorButton::openPanel()
{
    if (!isButtonEnabled() || size().isEmpty()) {
        return;
    }
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    const Props at = m_props;
    const QString label = at.menuTooltip.value_or(desktopOxLocalizationsOf(this)->colorButtonChooseColor());
    auto onChanged = at.onChanged;
    (void)showUxPopover(
        this,
        [at, onChanged](QWidget* parent) -> QWidget* {
            return new UxColorButtonPanel({.color = at.color,
                                           .noneLabel = at.noneLabel,
                                           .swatches = at.swatches,
                                           .showAlpha = at.showAlpha,
                                           .onChangeStart = at.onChangeStart,
                                           .onChangeEnd = at.onChangeEnd,
                                           .onChanged =
                                               [onChanged](std::optional<OxColor> c) {
                                                   if (onChanged) {
                                                       onChanged(c);
                                                   }
                                               }},
                                          parent);
        },
        label, kPopoverWidth, {.anchorRect = anchor, .maxHeight = kPopoverMaxHeight});
}

// ---------------------------------------------------------------- panel

UxColorButtonPanel::UxColorButtonPanel(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_color(m_props.color),
      m_pickerColor(m_props.color.value_or(OxColor{1, 0, 0, 0}))
{
    setObjectName(QStringLiteral("UxColorButtonPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPanelPaddingTb, kPanelPaddingTb, kPanelPaddingTb, kPanelPaddingTb);
    column->setSpacing(8);
    if (m_props.noneLabel) {
        m_noneRow = new UxInteractive(this);
        m_noneRow->setObjectName(QStringLiteral("UxColorButtonPanel none"));
        m_noneRow->setFixedHeight(28);
        column->addWidget(m_noneRow);
        refreshRow();
    }
    m_picker = new UxColorPicker({.color = m_pickerColor,
                                  .onChanged =
                                      [this](const OxColor& c) {
                                          m_pickerColor = c;
                                          m_color = c;
                                          refreshRow();
                                          if (m_props.onChanged) {
                                              m_props.onChanged(c);
                                          }
                                      },
                                  .onChangeStart = m_props.onChangeStart,
                                  .onChangeEnd = m_props.onChangeEnd,
                                  .swatches = m_props.swatches,
                                  .showAlpha = m_props.showAlpha,
                                  .initialFormat = UxColorFormat::hex},
                                 this);
    column->addWidget(m_picker);
}

void UxColorButtonPanel::refreshRow()
{
    if (!m_noneRow) {
        return;
    }
    UxInteractive::Props row;
    row.selected = !m_color;
    row.semanticLabel = m_props.noneLabel;
    row.excludeSemantics = true;
    row.focusOnTap = false;
    row.onPressed = [this] {
        m_color.reset();
        refreshRow();
        if (m_props.onChanged) {
            m_props.onChanged(std::nullopt);
        }
        if (auto* route = OverlayHost::of(this)->current()) {
            route->pop();
        }
    };
    row.paint = [this](QPainter& p, const UxInteractive& w, UxStates s) {
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = OxThemePalette::of(this);
        if (s.hovered || s.selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(OxThemePalette::hoverOverlay(palette).toQColor());
            p.drawRoundedRect(QRectF(w.rect()), 6, 6);
        }
        const double top = (w.height() - 10) / 2.0;
        p.save();
        p.translate(8, top);
        UxColorStripPainter::forButton(palette, std::nullopt, true).paint(p, QSizeF(16, 10));
        p.restore();
        const auto body = UxTextStyles::body(this);
        p.setFont(body.font);
        p.setPen(body.color.toQColor());
        const QRectF text(8 + 16 + 8, 0, w.width() - 8 - 16 - 8 - 8, w.height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(body.font).elidedText(m_props.noneLabel.value_or(QString()), Qt::ElideRight, text.width()));
        if (s.focused) {
            paintUxFocusRing(p, QRectF(w.rect()), uxFocusRingDecoration(this));
        }
    };
    m_noneRow->setProps(std::move(row));
    m_noneRow->setAccessibleName(m_props.noneLabel.value_or(QString()));
}

} // namespace pellavo::ux
