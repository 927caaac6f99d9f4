#include "ux_kit/fields/ux_text_field.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <typeinfo>

namespace pellavo::ux {

using namespace pellavo::ox;

bool uxAnswerEnterKeyQuery(QWidget* editor, QEvent* event, Qt::EnterKeyType action)
{
    if (event->type() != QEvent::InputMethodQuery) {
        return false;
    }
    auto* query = static_cast<QInputMethodQueryEvent*>(event);
    if (!(query->queries() & Qt::ImEnterKeyType)) {
        return false;
    }
    // Qt's widgets have no setter for the submit key: answer the query as the
    // editor would, with the key's action added.
    for (int bit = 0; bit < 32; ++bit) {
        const auto q = Qt::InputMethodQuery(int(query->queries() & (1u << bit)));
        if (q == 0) {
            continue;
        }
        QVariant v = q == Qt::ImEnterKeyType ? QVariant(int(action)) : editor->inputMethodQuery(q);
        if (q == Qt::ImEnabled && !v.isValid() && editor->isEnabled()) {
            v = true;
        }
        query->setValue(q, v);
    }
    query->accept();
    return true;
}

// ------------------------------------------------------- UxTextController

UxTextController::UxTextController(QString text, QObject* parent) : QObject(parent)
{
    const int end = int(text.size());
    m_value = {std::move(text), end, end};
}

void UxTextController::setValue(UxTextValue value)
{
    const int n = int(value.text.size());
    value.selectionStart = std::clamp(value.selectionStart, 0, n);
    value.selectionEnd = std::clamp(value.selectionEnd, 0, n);
    if (value == m_value) {
        return;
    }
    m_value = std::move(value);
    emit changed();
}

void UxTextController::setText(QString text)
{
    const int end = int(text.size());
    setValue({std::move(text), end, end});
}

void UxTextController::clear()
{
    setValue({});
}

// ------------------------------------------------------------ UxTextField

// The frame paints the field's fill and border behind the editor and the slots.
class UxTextField::Frame : public QWidget {
public:
    explicit Frame(UxTextField* field) : QWidget(field), m_field(field) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto look = m_field->look();
        const QRectF r(rect());
        QPainterPath shape;
        shape.addRoundedRect(r, kRadius, kRadius);
        p.fillPath(shape, look.fill.toQColor());
        const double w = look.borderWidth;
        p.setPen(QPen(look.border.toQColor(), w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), kRadius - w / 2, kRadius - w / 2);
    }

private:
    UxTextField* m_field;
};

UxTextField::UxTextField(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxTextField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kErrorGap);

    m_frame = new Frame(this);
    m_frame->setObjectName(QStringLiteral("UxTextField frame"));
    m_frame->setMinimumHeight(kMinHeight);
    m_row = new QHBoxLayout(m_frame);
    m_row->setContentsMargins(kPadX, 0, kPadX, 0);
    m_row->setSpacing(0);
    auto slot = [this](const char* name) {
        auto* s = new QWidget(m_frame);
        s->setObjectName(QString::fromLatin1(name));
        s->setMinimumSize(kSlotWidth, kSlotHeight);
        auto* l = new QHBoxLayout(s);
        l->setContentsMargins(0, 0, 0, 0);
        l->setAlignment(Qt::AlignCenter);
        s->hide();
        return s;
    };
    m_prefixSlot = slot("UxTextField prefix");
    m_suffixSlot = slot("UxTextField suffix");
    m_row->addWidget(m_prefixSlot);
    m_row->addStretch(1);  // the editor's place, taken in buildEditor
    m_row->addWidget(m_suffixSlot);
    column->addWidget(m_frame);

    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("UxTextField error"));
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(4);
    m_errorIcon = new OxIcon(OxIcons::warning, 16, std::nullopt, m_errorRow);
    errorLayout->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = new KitText(m_errorRow);
    m_errorText->setObjectName(QStringLiteral("UxTextField error text"));
    errorLayout->addWidget(m_errorText, 1, Qt::AlignTop);
    m_errorRow->hide();
    column->addWidget(m_errorRow);

    // Also what the field falls back on should the owner's controller go first.
    m_ownController = new UxTextController(QString(), this);
    setProps(std::move(props));
}

UxTextField::~UxTextField()
{
    // The editor goes before the controller we may own: its last signals find no field.
    m_syncing = true;
    if (m_bound) {
        disconnect(m_bound, nullptr, this, nullptr);
    }
}

UxTextController* UxTextField::controller() const
{
    return m_props.controller ? m_props.controller.data() : m_ownController;
}

QWidget* UxTextField::editor() const
{
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_plain);
}

KitText* UxTextField::errorWidget() const
{
    return m_props.errorText ? m_errorText : nullptr;
}

bool UxTextField::hasEditorFocus() const
{
    const QWidget* e = editor();
    return e && e->hasFocus();
}

Qt::InputMethodHints UxTextField::keyboardType() const
{
    return editor() ? editor()->inputMethodHints() : Qt::ImhNone;
}

void UxTextField::setProps(Props props)
{
    m_props = std::move(props);
    UxTextController* c = controller();
    if (m_bound != c) {
        if (m_bound) {
            disconnect(m_bound, nullptr, this, nullptr);
        }
        m_bound = c;
        connect(c, &UxTextController::changed, this, [this] { pullFromController(); });
    }
    buildEditor();
    QWidget* e = editor();
    e->setEnabled(m_props.enabled);
    e->setAccessibleName(m_props.semanticLabel);
    const bool multi = isMultiLine();
    e->setInputMethodHints(m_props.keyboardType.value_or(multi ? Qt::ImhMultiLine : Qt::ImhNone));
    if (e->hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImHints | Qt::ImEnterKeyType);
    }
    if (m_line) {
        m_line->setPlaceholderText(m_props.hint.value_or(QString()));
    } else {
        m_plain->setPlaceholderText(m_props.hint.value_or(QString()));
    }
    pullFromController();
    applySlots();
    m_errorRow->setVisible(m_props.errorText.has_value());
    applyLook();
    fitLines();
}

void UxTextField::buildEditor()
{
    const bool multi = !m_props.maxLines || *m_props.maxLines > 1;
    if (editor() && multi == isMultiLine()) {
        return;
    }
    const bool hadFocus = hasEditorFocus();
    if (QWidget* old = editor()) {
        // A plain-text editor stands in a holder that pads it.
        if (old == m_plain) {
            old = m_plain->parentWidget();
        }
        m_syncing = true;
        m_row->removeWidget(old);
        delete old;
        m_syncing = false;
        m_line = nullptr;
        m_plain = nullptr;
    } else {
        delete m_row->takeAt(1);  // the place kept for the first editor
    }
    QWidget* e;
    QWidget* placed;
    if (!multi) {
        m_line = new QLineEdit(m_frame);
        m_line->setFrame(false);
        m_line->setTextMargins(0, kPadY, 0, kPadY);
        m_line->setContextMenuPolicy(Qt::DefaultContextMenu);
        connect(m_line, &QLineEdit::textEdited, this, [this] { editedInEditor(); });
        connect(m_line, &QLineEdit::cursorPositionChanged, this, [this] { editedInEditor(); });
        connect(m_line, &QLineEdit::selectionChanged, this, [this] { editedInEditor(); });
        e = placed = m_line;
    } else {
        placed = new QWidget(m_frame);
        auto* padded = new QVBoxLayout(placed);
        padded->setContentsMargins(0, kPadY, 0, kPadY);
        m_plain = new QPlainTextEdit(placed);
        padded->addWidget(m_plain);
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->document()->setDocumentMargin(0);
        m_plain->setTabChangesFocus(true);
        m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plain->viewport()->setAutoFillBackground(false);
        m_plain->setContextMenuPolicy(Qt::DefaultContextMenu);
        connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
            editedInEditor();
            fitLines();
        });
        connect(m_plain, &QPlainTextEdit::cursorPositionChanged, this, [this] { editedInEditor(); });
        connect(m_plain, &QPlainTextEdit::selectionChanged, this, [this] { editedInEditor(); });
        e = m_plain;
    }
    e->setObjectName(QStringLiteral("UxTextField editor"));
    e->setAutoFillBackground(false);
    e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    e->installEventFilter(this);
    setFocusProxy(e);
    // Between the prefix slot and the suffix slot.
    m_row->insertWidget(1, placed, 1);
    if (hadFocus) {
        e->setFocus();
    }
}

UxTextValue UxTextField::editorValue() const
{
    if (m_line) {
        const int caret = m_line->cursorPosition();
        int anchor = caret;
        if (m_line->hasSelectedText()) {
            anchor = caret == m_line->selectionStart() ? m_line->selectionEnd() : m_line->selectionStart();
        }
        return {m_line->text(), anchor, caret};
    }
    const QTextCursor cursor = m_plain->textCursor();
    return {m_plain->toPlainText(), cursor.anchor(), cursor.position()};
}

void UxTextField::writeEditor(const UxTextValue& value)
{
    if (m_line) {
        if (m_line->text() != value.text) {
            m_line->setText(value.text);
        }
        if (value.selectionStart == value.selectionEnd) {
            m_line->setCursorPosition(value.selectionEnd);
        } else {
            m_line->setSelection(value.selectionStart, value.selectionEnd - value.selectionStart);
        }
        return;
    }
    if (m_plain->toPlainText() != value.text) {
        m_plain->setPlainText(value.text);
    }
    QTextCursor cursor = m_plain->textCursor();
    cursor.setPosition(value.selectionStart);
    cursor.setPosition(value.selectionEnd, QTextCursor::KeepAnchor);
    m_plain->setTextCursor(cursor);
}

void UxTextField::pullFromController()
{
    if (m_syncing || !editor()) {
        return;
    }
    const UxTextValue& wanted = controller()->value();
    if (editorValue() == wanted) {
        return;
    }
    m_syncing = true;
    writeEditor(wanted);
    m_syncing = false;
    fitLines();
}

void UxTextField::editedInEditor()
{
    if (m_syncing) {
        return;
    }
    UxTextController* c = controller();
    const UxTextValue before = c->value();
    const UxTextValue after = editorValue();
    if (after == before) {
        return;
    }
    UxTextValue kept = after;
    if (after.text != before.text) {
        for (const auto& formatter : m_props.inputFormatters) {
            uxGuardedCall("UxTextField", "inputFormatters", [&] { kept = formatter(before, kept); });
        }
    }
    m_syncing = true;
    if (kept != after) {
        writeEditor(kept);
    }
    c->setValue(kept);
    m_syncing = false;
    if (kept.text != before.text) {
        uxGuardedCall("UxTextField", "onChanged", m_props.onChanged, c->text());
    }
}

void UxTextField::submit()
{
    uxGuardedCall("UxTextField", "onSubmitted", m_props.onSubmitted, controller()->text());
}

void UxTextField::fitLines()
{
    if (!m_plain) {
        return;
    }
    // The plain-text layout measures its document in lines.
    int lines = int(std::ceil(m_plain->document()->documentLayout()->documentSize().height()));
    lines = std::max(lines, m_props.minLines.value_or(1));
    if (m_props.maxLines) {
        lines = std::min(lines, std::max(1, *m_props.maxLines));
    }
    const QFontMetricsF fm(m_plain->font());
    const int height = int(std::ceil(lines * fm.lineSpacing())) + 2;
    if (m_plain->height() != height || m_plain->minimumHeight() != height) {
        m_plain->setFixedHeight(height);
    }
}

void UxTextField::applySlots()
{
    auto adopt = [this](QPointer<QWidget>& held, QWidget* wanted, QWidget* slot) {
        if (held != wanted) {
            if (held) {
                held->removeEventFilter(this);
                held->hide();
                held->deleteLater();
            }
            held = wanted;
            if (wanted) {
                wanted->setParent(slot);
                slot->layout()->addWidget(wanted);
                wanted->installEventFilter(this);
            }
        }
        const bool shown = held && !held->isHidden();
        slot->setVisible(shown);
        return shown;
    };
    const bool prefix = adopt(m_prefix, m_props.prefix, m_prefixSlot);
    const bool suffix = adopt(m_suffix, m_props.suffix, m_suffixSlot);
    m_row->setContentsMargins(prefix ? 0 : kPadX, 0, suffix ? 0 : kPadX, 0);
}

UxTextFieldLook UxTextField::lookOf(const OxThemePalette& p, bool enabled, bool focused, bool hasError)
{
    const OxColor borderColor = hasError || p.highContrast ? p.foreground : p.border;
    UxTextFieldLook look;
    if (!enabled) {
        look.fill = p.disabledFill;
        look.border = borderColor.withAlpha(0.5);
        look.borderWidth = 1;
        look.text = p.textMuted;
        return look;
    }
    look.fill = p.surface;
    look.text = p.foreground;
    if (focused) {
        look.border = p.highContrast ? p.foreground : p.accent;
        look.borderWidth = 2;
    } else {
        look.border = borderColor;
        look.borderWidth = hasError ? 1.5 : 1;
    }
    return look;
}

UxTextFieldLook UxTextField::look() const
{
    return lookOf(OxThemePalette::of(this), m_props.enabled, hasEditorFocus(), m_props.errorText.has_value());
}

void UxTextField::applyLook()
{
    const auto palette = OxThemePalette::of(this);
    QWidget* e = editor();
    QPalette qp = e->palette();
    const QColor clear(0, 0, 0, 0);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        qp.setColor(group, QPalette::Text, (disabled ? palette.textMuted : palette.foreground).toQColor());
        qp.setColor(group, QPalette::PlaceholderText, palette.hint.toQColor());
        qp.setColor(group, QPalette::Base, clear);
        qp.setColor(group, QPalette::Window, clear);
    }
    e->setPalette(qp);
    const auto body = UxTextStyles::body(this);
    e->setFont(body.font);
    if (m_props.errorText) {
        auto text = uxTextProps(UxTextStyles::small(this), *m_props.errorText);
        text.maxLines = 0;
        text.liveRegion = true;
        text.alignment = Qt::AlignLeading | Qt::AlignTop;
        m_errorText->setProps(std::move(text));
    }
    m_frame->update();
}

void UxTextField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Made outside its window, the field found no theme then: it is in it now.
    applyLook();
    fitLines();
    if (m_props.autofocus && !m_autofocused) {
        m_autofocused = true;
        QPointer<UxTextField> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->isVisible() && self->editor()) {
                    self->editor()->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    }
}

bool UxTextField::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
        fitLines();
    }
    return QWidget::event(event);
}

bool UxTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_prefix || watched == m_suffix) {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            applySlots();
        }
        return false;
    }
    if (watched != editor()) {
        return false;
    }
    if (m_props.textInputAction && uxAnswerEnterKeyQuery(editor(), event, *m_props.textInputAction)) {
        return true;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_frame->update();
        break;
    case QEvent::Resize:
        fitLines();
        break;
    case QEvent::InputMethod:
        m_preedit = static_cast<QInputMethodEvent*>(event)->preeditString();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            break;
        }
        if (isComposing()) {
            // Enter confirms the composition and does nothing else.
            QGuiApplication::inputMethod()->commit();
            if (isComposing()) {
                QInputMethodEvent commit;
                commit.setCommitString(m_preedit);
                QCoreApplication::sendEvent(editor(), &commit);
            }
            return true;
        }
        if (key->isAutoRepeat()) {
            return true;
        }
        if (m_line && m_props.onSubmitted) {
            submit();
            return true;
        }
        // A multi-line field takes the line break; a field nobody submits leaves
        // Enter to the enclosing dialog.
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace pellavo::ux
