/*
 * Builds the check box and the radio button on one shared row that does layout, painting, theming
 * and accessibility. A control's props are turned into a Row, and setRow hands its activation to
 * the interactive base as onPressed, then restyles and lays out the label. Activating runs that
 * callback, which reports to the owner and leaves the control's own value alone. The new state
 * shows once the owner passes props back in. Whether an activation is present is what enables the
 * row, and each subclass gives its glyph the same condition.
 */
#include "ux_kit/forms/ux_checkbox.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kCheckSide = 18;

// A missing value becomes unchecked plus mixed, so the glyph never gets checked and mixed
// together.
OxCheckBox::Props checkGlyphPropsOf(const UxCheckbox::Props& p)
{
    return {.value = p.value.value_or(false), .enabled = static_cast<bool>(p.onChanged), .mixed = !p.value.has_value()};
}

// One merged node: the row speaks as a check box or radio button with its state.
class UxToggleAccessible : public QAccessibleWidget {
public:
    explicit UxToggleAccessible(UxToggleRow* w)
        : QAccessibleWidget(w, w->isRadio() ? QAccessible::RadioButton : QAccessible::CheckBox)
    {
    }
    UxToggleRow* row() const { return static_cast<UxToggleRow*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return row()->spokenLabel();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = row()->isOn();
        s.checkStateMixed = row()->isMixed();
        // This isEnabled is the row's own and hides QWidget's: it is true while the row has an
        // activation, whatever the widget's enabled flag says.
        s.disabled = !row()->isEnabled();
        return s;
    }
    // The glyph and label are child widgets, so reporting no children keeps them from being read
    // out a second time beside the row.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override
    {
        return row()->isEnabled() ? QStringList{toggleAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Only the toggle action is listed, but a press is accepted too and does the same. A
        // disabled row has no onPressed, so both do nothing there.
        if ((name == toggleAction() || name == pressAction()) && row()->props().onPressed) {
            // The copy keeps the callable alive while it runs: the owner may answer with new
            // props, and setRow then replaces the stored onPressed.
            const auto activate = row()->props().onPressed;
            activate();
        }
    }
};

} // namespace

// ------------------------------------------------------------- UxToggleRow

UxToggleRow::UxToggleRow(QWidget* glyph, double radius, bool radio, QWidget* parent)
    : UxInteractive(parent), m_glyph(glyph), m_radius(radius), m_radio(radio)
{
    // The static's initializer runs once per process, so the factory is registered by the first
    // row built and not again by later ones.
    static const bool registered = [] {
        registerKitAccessible(UxToggleRow::staticMetaObject,
                              [](QObject* o) -> QAccessibleInterface* {
                                  return new UxToggleAccessible(static_cast<UxToggleRow*>(o));
                              });
        return true;
    }();
    (void)registered;
    m_glyph->setParent(this);
    // Clicks and hover over the glyph have to reach the row, which handles them for its whole
    // area.
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

UxToggleRow::~UxToggleRow() = default;

QString UxToggleRow::spokenLabel() const
{
    if (m_label) {
        return m_label->props().text;
    }
    return m_semanticLabel.value_or(QString());
}

void UxToggleRow::setRow(Row row)
{
    m_on = row.on;
    m_mixed = row.mixed;
    // Read before the activation is moved into the surface below; afterwards the moved-from
    // function could no longer be relied on.
    m_enabled = static_cast<bool>(row.activation);
    // Without a label the row is just the glyph's frame; with one its height
    // follows the width (a label may take two lines).
    if (row.label) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    m_semanticLabel = row.label ? std::nullopt : row.semanticLabel;
    if (row.label && !m_label) {
        m_label = new KitText(this);
        m_label->setObjectName(QStringLiteral("UxToggleRow label"));
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->show();
    } else if (!row.label && m_label) {
        // Clearing the pointer matters as much as the delete, since layout, naming and styling all
        // test m_label to tell whether the row has a label.
        delete m_label;
        m_label = nullptr;
    }
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive&, UxStates s) { paintRow(p, s); };
    surface.onPressed = std::move(row.activation);
    surface.isButton = false;
    surface.isContainer = false;
    surface.semanticLabel = spokenLabel();
    setProps(std::move(surface));
    if (m_label) {
        auto props = m_label->props();
        props.text = *row.label;
        m_label->setProps(props);
    }
    // Runs after the new text is set, because applyLook builds fresh text props around whatever
    // text the label holds.
    applyLook();
    updateGeometry();
    // A resize event comes only when the size changes, so a new label in a row of unchanged size
    // has to be placed here.
    arrange();
}

void UxToggleRow::applyLook()
{
    if (!m_label) {
        return;
    }
    const auto palette = OxThemePalette::of(this);
    auto props = uxTextProps(UxTextStyles::body(this), m_label->props().text);
    props.color = m_enabled ? palette.foreground : palette.textMuted;
    props.maxLines = 2;
    m_label->setProps(props);
}

QRect UxToggleRow::glyphFrame() const
{
    const QSize g = m_glyph->size() + QSize(2 * kFramePadding, 2 * kFramePadding);
    if (!m_label) {
        return QRect(QPoint(0, 0), g);
    }
    // Centred vertically beside a label: a 22 px check box frame in a 28 px row starts at y = 3.
    return QRect(QPoint(0, (height() - g.height()) / 2), g);
}

QSize UxToggleRow::sizeHint() const
{
    const QSize g = m_glyph->size() + QSize(2 * kFramePadding, 2 * kFramePadding);
    if (!m_label) {
        return g;
    }
    // The preferred width has room for the label's own hint: a 22 px frame, the 8 px gap and a 100
    // px label give 130.
    const int labelWidth = m_label->sizeHint().width();
    const int width = g.width() + kLabelGap + labelWidth;
    return {width, heightForWidth(width)};
}

QSize UxToggleRow::minimumSizeHint() const
{
    const QSize g = m_glyph->size() + QSize(2 * kFramePadding, 2 * kFramePadding);
    if (!m_label) {
        return g;
    }
    // The label shrinks before the glyph does.
    return {g.width(), std::max(kMinRowHeight, g.height())};
}

bool UxToggleRow::hasHeightForWidth() const
{
    return m_label != nullptr;
}

int UxToggleRow::heightForWidth(int width) const
{
    const QSize g = m_glyph->size() + QSize(2 * kFramePadding, 2 * kFramePadding);
    if (!m_label) {
        return g.height();
    }
    // The inverse of sizeHint's sum: a width of 130 leaves the label 100. A row narrower than
    // frame and gap gives 0, not a negative width.
    const int labelHeight = m_label->heightForWidth(std::max(0, width - g.width() - kLabelGap));
    return std::max({kMinRowHeight, g.height(), labelHeight});
}

void UxToggleRow::resizeEvent(QResizeEvent* event)
{
    UxInteractive::resizeEvent(event);
    arrange();
}

void UxToggleRow::arrange()
{
    const QRect frame = glyphFrame();
    m_glyph->move(frame.topLeft() + QPoint(kFramePadding, kFramePadding));
    if (m_label) {
        // QRect::right() is the last pixel inside, hence the + 1: a 22 px frame has right() 21, so
        // the label starts at 30.
        const int x = frame.right() + 1 + kLabelGap;
        const int w = std::max(0, width() - x);
        // Capped at the row's height so that a label needing more room starts at the top edge
        // instead of above it.
        const int h = std::min(height(), m_label->heightForWidth(w));
        m_label->setGeometry(x, (height() - h) / 2, w, h);
    }
}

bool UxToggleRow::event(QEvent* event)
{
    // Made away from its window (and maybe shown there), it looks its theme up
    // again each time it comes into view.
    if (event->type() == QEvent::Show) {
        applyLook();
    }
    // The label stores its colour, so a context change must restyle it; paintRow looks the palette
    // up on every paint.
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
    }
    return UxInteractive::event(event);
}

void UxToggleRow::paintRow(QPainter& p, UxStates s)
{
    const QRectF frame(glyphFrame());
    if (s.hovered) {
        QPainterPath shape;
        // Qt limits a radius to half the side, so the radio's 16 on its 20 px frame gives a
        // circle, while the check box's 4 gives a rounded square.
        shape.addRoundedRect(frame, m_radius, m_radius);
        p.fillPath(shape, OxThemePalette::hoverOverlay(OxThemePalette::of(this)).toQColor());
    }
    if (s.focused) {
        paintUxFocusRing(p, frame, uxFocusRingDecoration(this, m_radius));
    }
}

// --------------------------------------------------------------- UxCheckbox

UxCheckbox::UxCheckbox(Props props, QWidget* parent)
    // The glyph starts as the props say: a new box does not ease into its value.
    : UxToggleRow(new OxCheckBox(checkGlyphPropsOf(props)), 4, false, parent),
      m_box(static_cast<OxCheckBox*>(glyphView()))
{
    setObjectName(QStringLiteral("UxCheckbox"));
    // The size must be fixed before the props are applied, since setRow places the label from the
    // glyph's size.
    m_box->setFixedSize(kCheckSide, kCheckSide);
    setCheckboxProps(std::move(props));
}

UxCheckbox::~UxCheckbox() = default;

void UxCheckbox::setCheckboxProps(Props props)
{
    m_props = std::move(props);
    const bool mixed = !m_props.value.has_value();
    const bool checked = m_props.value.value_or(false);
    m_box->setProps(checkGlyphPropsOf(m_props));
    Row row;
    if (m_props.onChanged) {
        // The value is read when the box is activated, not when the lambda is made. Until the
        // owner passes a new value, repeated activations report the same one: a box at false
        // reports true each time.
        row.activation = [this] {
            // Mixed counts as unchecked: both become checked.
            const bool next = !m_props.value.value_or(false);
            // Copied because the owner may call setCheckboxProps from inside the callback, which
            // overwrites m_props.onChanged while it is running.
            const auto onChanged = m_props.onChanged;
            uxCallOwner("UxCheckbox", "onChanged", [&] { onChanged(next); });
        };
    }
    row.label = m_props.label;
    row.semanticLabel = m_props.semanticLabel;
    row.on = checked;
    row.mixed = mixed;
    setRow(std::move(row));
}

// -------------------------------------------------------------- UxRadioGlyph

UxRadioGlyph::UxRadioGlyph(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxRadioGlyph"));
    setFixedSize(kSize, kSize);
}

void UxRadioGlyph::setState(bool selected, bool enabled)
{
    if (selected != m_selected || enabled != m_enabled) {
        m_selected = selected;
        m_enabled = enabled;
        update();
    }
}

OxColor UxRadioGlyph::ringColorOf(const OxThemePalette& palette, bool selected, bool enabled)
{
    // Disabled is tested first, so a selected and an unselected radio share the muted colour and
    // differ only by the dot.
    if (!enabled) {
        return palette.textMuted;
    }
    return selected ? palette.accent : palette.foreground;
}

void UxRadioGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = ringColorOf(OxThemePalette::of(this), m_selected, m_enabled).toQColor();
    p.setPen(QPen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting by half of 1.5 puts the ring's outer edge on the
    // 16 px bounds instead of clipping it.
    p.drawEllipse(QRectF(0, 0, kSize, kSize).adjusted(0.75, 0.75, -0.75, -0.75));
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The dot spans 4 to 12 on both axes. Its radius of 4 against the ring's inner radius of
        // 6.5 leaves a 2.5 px gap.
        p.drawEllipse(QRectF(kSize / 2.0 - 4, kSize / 2.0 - 4, 8, 8));
    }
}

// ------------------------------------------------------------- UxRadioButton

UxRadioButton::UxRadioButton(QWidget* parent)
    : UxToggleRow(new UxRadioGlyph, 16, true, parent), m_circle(static_cast<UxRadioGlyph*>(glyphView()))
{
    setObjectName(QStringLiteral("UxRadio"));
}

UxRadioButton::~UxRadioButton() = default;

void UxRadioButton::setRadio(bool selected, std::function<void()> activation, std::optional<QString> label)
{
    // The activation is tested here before it is moved into the row, so glyph and row agree on
    // being enabled.
    m_circle->setState(selected, static_cast<bool>(activation));
    Row row;
    row.activation = std::move(activation);
    row.label = std::move(label);
    row.on = selected;
    setRow(std::move(row));
}

// Kept out of the UxRadio template so that the header does not have to include the owner-call
// helper.
void uxReportRadioChange(const std::function<void()>& call)
{
    uxCallOwner("UxRadio", "onChanged", call);
}

} // namespace pellavo::ux
