#include "ux_kit/fields/ux_search_field.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/icons/ox_icon.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace pellavo::ux {

using namespace pellavo::ox;

UxSearchField::UxSearchField(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("UxSearchField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_glyph = new OxIcon(OxIcons::search, 16, std::nullopt, this);
    m_glyph->setObjectName(QStringLiteral("UxSearchField glyph"));
    UxIconButton::Props clear;
    clear.icon = OxIcons::close;
    clear.size = kClearSize;
    clear.onPressed = [this] { this->clear(); };
    m_clear = new UxIconButton(std::move(clear), this);
    m_clear->setObjectName(QStringLiteral("UxSearchField clear"));
    m_clear->hide();
    // Also what the field falls back on should the owner's controller go first.
    m_own = new UxTextController(QString(), this);
    m_field = new UxTextField({}, this);
    layout->addWidget(m_field);
    setFocusProxy(m_field);
    bind();
    apply();
}

UxSearchField::~UxSearchField()
{
    if (m_bound) {
        disconnect(m_bound, nullptr, this, nullptr);
    }
}

UxTextController* UxSearchField::controller() const
{
    return m_props.controller ? m_props.controller.data() : m_own;
}

void UxSearchField::setProps(Props props)
{
    m_props = std::move(props);
    bind();
    apply();
}

void UxSearchField::bind()
{
    UxTextController* c = controller();
    if (m_bound == c) {
        return;
    }
    if (m_bound) {
        disconnect(m_bound, nullptr, this, nullptr);
    }
    m_bound = c;
    // The clear button comes and goes with the text, whoever changes it.
    connect(c, &UxTextController::changed, this, [this] { m_clear->setVisible(!controller()->text().isEmpty()); });
}

void UxSearchField::apply()
{
    auto texts = desktopOxLocalizationsOf(this);
    auto clear = m_clear->buttonProps();
    clear.tooltip = texts->searchClear();
    m_clear->setButtonProps(std::move(clear));
    m_clear->setVisible(!controller()->text().isEmpty());

    UxTextField::Props field;
    field.controller = controller();
    field.hint = m_props.hint;
    field.semanticLabel = m_props.semanticLabel.value_or(m_props.hint);
    field.onChanged = m_props.onChanged;
    field.onSubmitted = m_props.onSubmitted;
    field.autofocus = true;
    field.textInputAction = Qt::EnterKeySearch;
    field.maxLines = 1;
    field.prefix = m_glyph;
    field.suffix = m_clear;
    m_field->setProps(std::move(field));
}

void UxSearchField::clear()
{
    controller()->setValue({});
    uxGuardedCall("UxSearchField", "onChanged", m_props.onChanged, QString());
}

void UxSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (controller()->text().isEmpty()) {
        // Nothing to clear: the dialog or popover around closes.
        event->ignore();
        return;
    }
    if (!event->isAutoRepeat()) {
        clear();
    }
    event->accept();
}

void UxSearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Made outside its window, it found no language then: it is in it now.
    apply();
}

bool UxSearchField::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        apply();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
