/*
 * Shows a number that can be typed, stepped with the arrow keys or scrubbed by dragging the label,
 * and reports changes to the owner through callbacks. Typed text is pending (m_dirty) until commit
 * reads it with UxNumberExpression; steps and scrubs compute a number directly. With a known
 * value, results pass through clampRound and setValue; without one the field is mixed and sends a
 * UxNumberChange through reportChange. m_reported remembers the last number sent until setProps
 * brings the owner's answer. Key and focus events of the inner line edit arrive through
 * eventFilter, and applyLook refreshes colours, texts and layout.
 */
#include "ux_kit/values/ux_number_field.h"


#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_field_border.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_number_text.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kRadiusNf = 6;
constexpr int kLabelMinNf = 24;
constexpr int kLabelBeforeNf = 8;
constexpr int kLabelAfterNf = 4;
constexpr int kTextLeftNf = 8;
constexpr int kUnitRightNf = 8;
constexpr int kWarningRightNf = 6;
constexpr int kGlyphNf = 16;

UxNumberChange changeWith(std::optional<UxNumberExpression> expression, std::optional<double> value,
                          std::optional<double> delta)
{
    UxNumberChange change;
    change.expression = std::move(expression);
    change.value = value;
    change.delta = delta;
    return change;
}

// Qt swaps these two modifiers on macOS, so testing both covers Command and Control there as well.
bool primaryOrControl(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier);
}

QString mixedLabel(const QWidget* w)
{
    const auto texts = desktopOxLocalizationsOf(w);
    return texts ? texts->numberFieldMixed() : QStringLiteral("Mixed");
}

// Exposes the field as a spin box. Numbers are read through the value interface, while changes
// come in through the increase and decrease actions, which use stepBy like the arrow keys;
// setCurrentValue does nothing.
class NumberFieldAccessible : public QAccessibleWidget,
                              public QAccessibleValueInterface {
public:
    explicit NumberFieldAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}
    UxNumberField* field() const { return static_cast<UxNumberField*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        const auto& p = field()->props();
        if (t == QAccessible::Name) {
            return p.semanticLabel.value_or(p.label.value_or(QString()));
        }
        if (t == QAccessible::Value) {
            return field()->spokenValue();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        auto s = QAccessibleWidget::state();
        s.disabled = !field()->isFieldEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override
    {
        // An empty variant stands for a mixed field, which has no single number to give.
        const auto v = field()->props().value;
        return v ? QVariant(*v) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override
    {
        const auto v = field()->props().max;
        return v ? QVariant(*v) : QVariant();
    }
    QVariant minimumValue() const override
    {
        const auto v = field()->props().min;
        return v ? QVariant(*v) : QVariant();
    }
    QVariant minimumStepSize() const override { return field()->props().step; }
    QStringList actionNames() const override
    {
        if (!field()->canScrub()) {
            return {};
        }
        return {increaseAction(), decreaseAction()};
    }
    QString localizedActionDescription(const QString& name) const override
    {
        // The value the action would give, as the field would show it.
        const auto& p = field()->props();
        if (!p.value) {
            return mixedLabel(field());
        }
        // Follows the same order as clampRound: with value 9.5, step 1 and max 10, the increase
        // action is described as 10.
        const double sign = name == increaseAction() ? 1 : -1;
        double next = *p.value + sign * p.step;
        if (p.min && next < *p.min) {
            next = *p.min;
        }
        if (p.max && next > *p.max) {
            next = *p.max;
        }
        return field()->textFor(uxRoundTo(p.decimals, next));
    }
    void doAction(const QString& name) override
    {
        if (!field()->canScrub()) {
            return;
        }
        if (name == increaseAction()) {
            field()->stepBy(field()->props().step);
        } else if (name == decreaseAction()) {
            field()->stepBy(-field()->props().step);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

} // namespace

// The label: a tap focuses the input, a horizontal drag scrubs. The drag's start is
// the press as the kit's input filter recorded it, so the movement made before the
// drag was recognised counts too.
class NumberFieldLabel : public QWidget {
public:
    explicit NumberFieldLabel(UxNumberField* field) : QWidget(field), m_field(field) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_field->m_props.label) {
            return;
        }
        QPainter p(this);
        const auto style = UxTextStyles::caption(this);
        p.setFont(style.font);
        p.setPen(style.color.toQColor());
        const QString label = *m_field->m_props.label;
        // Measured unrounded, as the eliding measures: a label that just fits its
        // area is drawn whole.
        const QFontMetricsF fm(style.font);
        // Centred in the area; a label too long for it keeps its 8 px and 4 px.
        const QRectF box = fm.horizontalAdvance(label) + kLabelBeforeNf + kLabelAfterNf <= width()
                               ? QRectF(rect())
                               : QRectF(rect()).adjusted(kLabelBeforeNf, 0, -kLabelAfterNf, 0);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(label, Qt::ElideRight, box.width()));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Ignoring the press lets it travel on to the parent widget.
        if (e->button() != Qt::LeftButton || !m_field->isFieldEnabled()) {
            e->ignore();
            return;
        }
        const auto& press = KitInput::instance().lastPress();
        // The recorded press counts only if it is this very event, matched by button and
        // timestamp; an older record would make the drag start from a wrong place.
        const bool recorded = press.id != 0 && press.button == Qt::LeftButton && press.timestamp == e->timestamp();
        m_pressAt = recorded ? press.globalPosition : e->globalPosition();
        // Starting from the press makes the first update cover the whole distance: pressed at 100
        // and recognised at 112, it brings 12 px, not just the last move.
        m_last = m_pressAt;
        m_pressed = true;
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_pressed) {
            return;
        }
        const QPointF at = e->globalPosition();
        if (!m_field->m_scrubbing) {
            // Only horizontal movement starts a scrub. Once it runs, the threshold is no longer
            // tested and each move counts.
            if (!m_field->canScrub() || std::fabs(at.x() - m_pressAt.x()) < QApplication::startDragDistance()) {
                return;
            }
            m_field->scrubStart();
        }
        const double dx = at.x() - m_last.x();
        m_last = at;
        m_field->scrubUpdate(dx, e->modifiers());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_pressed || e->button() != Qt::LeftButton) {
            return;
        }
        // Cleared before the owner's callback runs, so that hiding the label from there is not
        // taken as a second end.
        m_pressed = false;
        if (m_field->m_scrubbing) {
            m_field->scrubEnd();
        } else if (m_field->isFieldEnabled()) {
            m_field->m_input->setFocus(Qt::MouseFocusReason);
        }
    }
    bool event(QEvent* e) override
    {
        // A grab taken away or the label hidden ends the drag as a cancel.
        if ((e->type() == QEvent::UngrabMouse || e->type() == QEvent::Hide) && m_pressed) {
            m_pressed = false;
            m_field->scrubEnd();
        }
        return QWidget::event(e);
    }

private:
    UxNumberField* m_field;
    QPointF m_pressAt;
    QPointF m_last;
    bool m_pressed = false;
};

UxNumberField::UxNumberField(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_input(new QLineEdit(this)),
      m_labelArea(new NumberFieldLabel(this)), m_warning(new OxIcon(OxIcons::warning, kGlyphNf))
{
    // A static initialiser runs once per process, so the accessible factory is registered with the
    // first field only.
    static const bool registered = [] {
        registerKitAccessible(UxNumberField::staticMetaObject,
                              [](QObject* o) { return new NumberFieldAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    (void)registered;
    // The scrub's start is the press the kit's filter records: have it listening.
    (void)KitInput::instance();
    setObjectName(QStringLiteral("UxNumberField"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_warning->setParent(this);
    // An explicit hide keeps the warning hidden when the field is shown; otherwise it would appear
    // together with its parent.
    m_warning->hide();
    // Created empty; applyLook finds it through UxTooltip::of and fills in the message.
    new UxTooltip(m_warning, QString());
    m_input->setObjectName(QStringLiteral("UxNumberField"));
    m_input->setFrame(false);
    m_input->setTextMargins(0, 0, 0, 0);
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_input->installEventFilter(this);
    setFocusProxy(m_input);
    // textEdited is emitted for the user's edits but not for setText, so writing a value from
    // revert or setValue does not mark the field as pending.
    connect(m_input, &QLineEdit::textEdited, this, [this] {
        m_dirty = true;
        setError(false);
    });
    applyLook();
    revert();
}

UxNumberField::~UxNumberField() = default;

// The owner's props replace whatever was reported before, so later steps count from the new value.
// Pending text survives, so an update from outside does not wipe what the user is typing. A change
// of decimals rewrites the text too, since the same value then reads differently.
void UxNumberField::setProps(Props props)
{
    const bool valueChanged = props.value != m_props.value || props.decimals != m_props.decimals;
    m_props = std::move(props);
    m_reported.reset();
    if (!m_dirty && valueChanged) {
        revert();
    }
    applyLook();
}

// A mixed field can only be scrubbed with onNumberChange, because the movement is then sent as a
// difference and onChanged takes a plain number.
bool UxNumberField::canScrub() const
{
    return isFieldEnabled() && (m_props.value || m_props.onNumberChange);
}

QString UxNumberField::text() const
{
    return m_input->text();
}

// No value gives an empty text, which lets the placeholder for mixed values show through.
QString UxNumberField::textFor(std::optional<double> value) const
{
    if (!value) {
        return {};
    }
    return uxFormatNumber(*value, m_props.decimals, uxDecimalSymbolsOf(this));
}

QString UxNumberField::spokenValue() const
{
    if (!m_props.value) {
        return mixedLabel(this);
    }
    QString out = textFor(m_props.value);
    if (m_props.unit && !m_props.unit->isEmpty()) {
        out += u' ' + *m_props.unit;
    }
    return out;
}

double UxNumberField::clampRound(double x) const
{
    if (m_props.min && x < *m_props.min) {
        x = *m_props.min;
    }
    if (m_props.max && x > *m_props.max) {
        x = *m_props.max;
    }
    return uxRoundTo(m_props.decimals, x);
}

// Shift wins when Shift and Alt are held together.
double UxNumberField::stepFor(Qt::KeyboardModifiers m) const
{
    if (m & Qt::ShiftModifier) {
        return m_props.largeStep;
    }
    if (m & Qt::AltModifier) {
        return m_props.fineStep;
    }
    return m_props.step;
}

// Expects a number already clamped and rounded. An unchanged number is not reported again, but the
// text is still rewritten, so typing "5+5" over a value of 10 shows 10 again.
void UxNumberField::setValue(double v)
{
    // The owner may not have answered the last report yet. With value 10 and step 1, two quick
    // steps report 11 and then 12, since the second one counts from m_reported.
    const auto previous = m_reported ? m_reported : m_props.value;
    if (previous != v) {
        m_props.onChanged(v);
    }
    m_reported = v;
    const QString shown = textFor(v);
    if (m_input->text() != shown) {
        m_input->setText(shown);
    }
    m_dirty = false;
}

// Bounds and decimals travel with the change, so that the owner can call apply for each target and
// have each clamped by itself. Without onNumberChange only a plain value can be passed on; a
// difference or an expression has no number to give to onChanged.
void UxNumberField::reportChange(UxNumberChange change)
{
    change.min = m_props.min;
    change.max = m_props.max;
    change.decimals = m_props.decimals;
    if (m_props.onNumberChange) {
        m_props.onNumberChange(change);
    } else if (change.value && m_props.onChanged) {
        m_props.onChanged(*change.value);
    }
    m_dirty = false;
}

void UxNumberField::revert()
{
    const QString shown = textFor(m_props.value);
    // setText moves the cursor and drops the selection, so an unchanged text is left alone.
    if (shown != m_input->text()) {
        m_input->setText(shown);
        if (m_input->hasFocus()) {
            m_input->selectAll();
        } else {
            m_input->setCursorPosition(static_cast<int>(shown.size()));
        }
    }
    m_dirty = false;
    setError(false);
}

// Returns false only for an entry that cannot be used. Nothing pending, or an emptied mixed field,
// counts as success, so Enter is still passed on. After a failure Enter keeps the text and shows
// the warning, while the other callers get the current value back.
bool UxNumberField::commit(bool fromEnter)
{
    if (!m_dirty || !isFieldEnabled()) {
        return true;
    }
    const QString typed = m_input->text();
    if (!m_props.value && typed.trimmed().isEmpty()) {
        revert();
        return true;
    }
    const auto expression = UxNumberExpression::parse(typed, m_props.unit);
    // A mixed field has no present value, so 0 stands in. For a relative entry such as "+5" that
    // result only tells whether the entry can be computed; the expression itself is what gets
    // reported.
    const auto result = expression ? expression->evaluate(m_props.value.value_or(0)) : std::nullopt;
    const bool invalid =
        !result || (!m_props.value && expression->relative() && !m_props.onNumberChange);
    if (invalid) {
        if (fromEnter) {
            setError(true);
        } else {
            revert();
        }
        return false;
    }
    setError(false);
    if (m_props.value) {
        // For value 10 and max 12, typing "+5" evaluates to 15 and is set as 12.
        setValue(clampRound(*result));
        return true;
    }
    // Emptied first: an owner that answers at once with a value is not undone.
    m_input->clear();
    if (expression->relative()) {
        reportChange(changeWith(expression, std::nullopt, std::nullopt));
    } else {
        reportChange(changeWith(std::nullopt, clampRound(*result), std::nullopt));
    }
    return true;
}

void UxNumberField::stepBy(double amount)
{
    if (!isFieldEnabled()) {
        return;
    }
    const auto base = m_reported ? m_reported : m_props.value;
    if (!base) {
        // A mixed field sends the amount itself, so each target can move from its own value.
        reportChange(changeWith(std::nullopt, std::nullopt, amount));
        return;
    }
    double start = *base;
    // A step counts from the pending entry: with value 10, typing "20" and stepping by 1 gives 21,
    // and "+5" gives 16. Text that cannot be read falls back to the base.
    if (m_dirty) {
        const auto expression = UxNumberExpression::parse(m_input->text(), m_props.unit);
        start = (expression ? expression->evaluate(*base) : std::nullopt).value_or(*base);
    }
    setValue(clampRound(start + amount));
    setError(false);
    selectAllIfFocused();
}

void UxNumberField::setError(bool error)
{
    // Skipping an unchanged state saves the work of applyLook, which also moves the children,
    // since the warning takes room from the input.
    if (m_error == error) {
        return;
    }
    m_error = error;
    applyLook();
}

void UxNumberField::selectAllIfFocused()
{
    if (m_input->hasFocus()) {
        m_input->selectAll();
    }
}

void UxNumberField::onFocusChanged(bool focused)
{
    // Repeated focus events without a change are dropped, so leaving the field commits once.
    if (focused == m_focused) {
        return;
    }
    m_focused = focused;
    update();
    if (focused) {
        // Selecting has to wait: a click that brings the focus sets the cursor after the focus
        // event and would undo the selection. By then the user may have typed or moved on, so both
        // are checked again.
        runAfterFrame(this, [this] {
            if (m_input->hasFocus() && !m_dirty) {
                m_input->selectAll();
            }
        });
    } else {
        commit(false);
    }
}

void UxNumberField::scrubStart()
{
    // A pending entry is committed before onScrubStart is called, so its report does not fall
    // inside the owner's scrub.
    if (m_dirty) {
        commit(false);
    }
    m_scrubbing = true;
    // For a mixed field both begin at 0 and measure the distance moved so far, not a value.
    m_scrubValue = m_scrubApplied = m_props.value.value_or(0);
    if (m_props.onScrubStart) {
        m_props.onScrubStart();
    }
}

void UxNumberField::scrubUpdate(double dx, Qt::KeyboardModifiers modifiers)
{
    if (!m_scrubbing || !isFieldEnabled()) {
        return;
    }
    // The unrounded sum is kept so that slow movement is not lost. With value 10, no decimals and
    // a step of 0.25, the first pixel gives 10.25 and reports nothing, the second gives 10.5 and
    // reports 11. The modifiers are read on each move, so pressing Shift halfway affects only the
    // movement after it.
    m_scrubValue += dx * stepFor(modifiers);
    if (m_props.value) {
        // Keep the clamped value, so that moving back from a bound acts at once.
        if (m_props.min && m_scrubValue < *m_props.min) {
            m_scrubValue = *m_props.min;
        }
        if (m_props.max && m_scrubValue > *m_props.max) {
            m_scrubValue = *m_props.max;
        }
        const double next = clampRound(m_scrubValue);
        if (next != m_scrubApplied) {
            m_scrubApplied = next;
            setValue(next);
        }
        return;
    }
    // No clamping here: the bounds go along with the change and apply to each target. What is sent
    // is the difference since the last report, not the total.
    const double rounded = uxRoundTo(m_props.decimals, m_scrubValue);
    // Rounded again because subtraction leaves noise: 0.3 - 0.2 is slightly less than 0.1.
    const double diff = uxRoundTo(m_props.decimals, rounded - m_scrubApplied);
    if (diff != 0) {
        m_scrubApplied = rounded;
        reportChange(changeWith(std::nullopt, std::nullopt, diff));
    }
}

// Does nothing when no scrub runs, so onScrubEnd is called once for each scrub begun.
void UxNumberField::scrubEnd()
{
    if (!m_scrubbing) {
        return;
    }
    m_scrubbing = false;
    if (m_props.onScrubEnd) {
        m_props.onScrubEnd();
    }
}

// Returning true keeps an event from the line edit; returning false lets it act as usual.
bool UxNumberField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_input) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers();
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With Control or Command held the arrows are not the field's and pass through.
            if (primaryOrControl(mods)) {
                return false;
            }
            stepBy((key->key() == Qt::Key_Up ? 1 : -1) * stepFor(mods));
            return true;
        case Qt::Key_Escape:
            // Escape is used up only when there is something to undo; otherwise it passes on, so
            // that a surrounding dialog can react to it.
            if (!key->isAutoRepeat() && (m_dirty || m_error)) {
                revert();
                m_input->selectAll();
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The repeats of a held key are swallowed, so one press commits once.
            if (key->isAutoRepeat()) {
                return true;
            }
            if (!commit(true)) {
                // An unreadable change keeps the key, so a dialog around is not submitted with it.
                return true;
            }
            m_input->selectAll();
            // Passed on once committed: Enter in a form field also runs the dialog's default action.
            return false;
        default:
            return false;
        }
    }
    case QEvent::FocusIn:
        onFocusChanged(true);
        return false;
    // Each loss of focus commits, whatever its reason, including another window becoming active.
    case QEvent::FocusOut:
        onFocusChanged(false);
        return false;
    default:
        return false;
    }
}

bool UxNumberField::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
        // The number's decimal symbols may depend on the context, so the text is written anew
        // unless the user has an entry pending.
        if (!m_dirty) {
            revert();
        }
    }
    return QWidget::event(event);
}

void UxNumberField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_props.autofocus && !m_autofocused) {
        m_autofocused = true;
        // Queued, as a text field's: a dialog shown with the field takes the focus
        // once shown, and the field asks for it after that.
        QPointer<QLineEdit> input(m_input);
        // The call is dropped if the field is destroyed first, as the field is its context object,
        // and the pointer guards the input itself. A field hidden again by then does not take the
        // focus.
        QMetaObject::invokeMethod(
            this,
            [input] {
                if (input && input->isVisible()) {
                    input->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    }
}

void UxNumberField::applyLook()
{
    const auto palette = OxThemePalette::of(this);
    const bool enabled = isFieldEnabled();
    m_input->setEnabled(enabled);
    const auto body = UxTextStyles::body(this);
    m_input->setFont(body.font);
    QPalette qp = m_input->palette();
    // The field paints its own background in paintEvent, so the line edit on top has to let it
    // through.
    qp.setColor(QPalette::Base, Qt::transparent);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        qp.setColor(group, QPalette::Text, palette.foreground.toQColor());
    }
    qp.setColor(QPalette::Disabled, QPalette::Text, palette.textMuted.toQColor());
    qp.setColor(QPalette::PlaceholderText, UxTextStyles::caption(this).color.toQColor());
    m_input->setPalette(qp);
    m_input->setPlaceholderText(m_props.value ? QString() : mixedLabel(this));
    m_labelArea->setCursor(enabled ? Qt::SizeHorCursor : Qt::ArrowCursor);
    m_labelArea->setVisible(m_props.label.has_value());
    // The warning is a live region: it is announced when it shows and when its text changes.
    const bool warned = m_warning->isVisibleTo(this);
    const QString warnedText = m_warning->accessibleName();
    if (auto* tip = UxTooltip::of(m_warning)) {
        const auto texts = desktopOxLocalizationsOf(this);
        const QString message = texts ? texts->invalidValue() : QStringLiteral("Invalid value");
        tip->setMessage(message, std::nullopt);
        m_warning->setAccessibleName(message);
    }
    m_warning->setVisible(m_error);
    if (m_error && (!warned || warnedText != m_warning->accessibleName())) {
        announceLiveRegion(m_warning);
    }
    setAccessibleName(m_props.semanticLabel.value_or(m_props.label.value_or(QString())));
    // Label, unit and warning decide how much room the input gets, so a new look needs a new
    // layout.
    layoutChildren();
    update();
}

QSize UxNumberField::sizeHint() const
{
    return {96, kHeight};
}

void UxNumberField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void UxNumberField::layoutChildren()
{
    int left = kTextLeftNf;
    if (m_props.label) {
        const QFontMetricsF fm(UxTextStyles::caption(this).font);
        // The label with its 8 px before and 4 px after, never narrower than 24 px;
        // its width rounded up, or a label rounded down would not fit and be elided.
        const int text = int(std::ceil(fm.horizontalAdvance(*m_props.label)));
        // A text 30 px wide gives 8 + 30 + 4 = 42; one of 6 px would give 18 and is raised to 24.
        const int labelWidth = std::max(kLabelMinNf, kLabelBeforeNf + text + kLabelAfterNf);
        m_labelArea->setGeometry(0, 0, labelWidth, height());
        left = labelWidth;
    }
    int right = width();
    // The warning takes the place of the unit. In a field 96 px wide without label or unit, the
    // input runs from 8 to 92, and with the warning only to 96 - 6 - 16 - 4 = 70.
    if (m_error) {
        m_warning->setGeometry(right - kWarningRightNf - kGlyphNf, (height() - kGlyphNf) / 2, kGlyphNf, kGlyphNf);
        right -= kWarningRightNf + kGlyphNf + 4;
    } else if (m_props.unit && !m_props.unit->isEmpty()) {
        const QFontMetrics fm(UxTextStyles::caption(this).font);
        right -= kUnitRightNf + fm.horizontalAdvance(*m_props.unit) + 4;
    } else {
        right -= 4;
    }
    // A field narrower than its label and unit gives the input no width instead of a negative one.
    m_input->setGeometry(left, 2, std::max(0, right - left), height() - 4);
}

void UxNumberField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const bool enabled = isFieldEnabled();
    auto [width, border] = uxFieldBorder(palette, m_error, m_focused);
    if (!enabled) {
        border = border.withAlpha(border.a * 0.5);
    }
    // A pen draws half its width to either side of the line, so the box is inset by half to keep
    // the border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setBrush((enabled ? palette.surface : palette.disabledFill).toQColor());
    p.setPen(QPen(border.toQColor(), width));
    p.drawRoundedRect(box, kRadiusNf, kRadiusNf);
    // Must match layoutChildren, which gives the unit's room to the warning while there is an
    // error.
    if (!m_error && m_props.unit && !m_props.unit->isEmpty()) {
        const auto style = UxTextStyles::caption(this);
        p.setFont(style.font);
        p.setPen(style.color.toQColor());
        // The local width is the border's, so the widget's own is reached through this.
        p.drawText(QRectF(0, 0, this->width() - kUnitRightNf, height()), Qt::AlignRight | Qt::AlignVCenter, *m_props.unit);
    }
}

} // namespace pellavo::ux
