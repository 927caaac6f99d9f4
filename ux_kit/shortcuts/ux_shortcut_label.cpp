/*
 * Turns an activator into the text a user reads for it, and draws that text in a small label
 * widget. The static format joins the names of the modifiers with the name of the key or
 * character, for the platform and language it is given or finds through a widget. The label stores
 * only its activator and an optional style: size, painting and the accessible name each ask text()
 * anew, so a changed context needs just a new layout and repaint.
 */
#include "ux_kit/shortcuts/ux_shortcut_label.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/modifier_keys.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPainter>
#include <QTextLayout>

namespace pellavo::ux {

using ox::OxTargetPlatform;

namespace {

struct KeyName {
    int key;
    const char16_t* glyph;
    const char16_t* name;
};

// Keyed by logical key ids, so letters and digits need no row and keyLabel builds their names
// itself. Apple platforms show the first text, the others the second.
const KeyName kKeyNames[] = {
    {Qt::Key_Return, u"⏎", u"Enter"},
    {Qt::Key_Enter, u"⏎", u"Enter"},
    {Qt::Key_Escape, u"⎋", u"Esc"},
    {Qt::Key_Tab, u"⇥", u"Tab"},
    {Qt::Key_Backspace, u"⌫", u"Backspace"},
    {Qt::Key_Delete, u"⌦", u"Del"},
    {u' ', u"Space", u"Space"},
    {Qt::Key_Up, u"↑", u"↑"},
    {Qt::Key_Down, u"↓", u"↓"},
    {Qt::Key_Left, u"←", u"←"},
    {Qt::Key_Right, u"→", u"→"},
    {Qt::Key_Home, u"↖", u"Home"},
    {Qt::Key_End, u"↘", u"End"},
    {Qt::Key_PageUp, u"⇞", u"PgUp"},
    {Qt::Key_PageDown, u"⇟", u"PgDn"},
    {Qt::Key_Menu, u"Menu", u"Menu"},
    {u'+', u"+", u"+"},
    {u'=', u"=", u"="},
    {u'-', u"\u2212", u"\u2212"},
    {kUxKeyNumpadAdd, u"+", u"+"},
    {kUxKeyNumpadSubtract, u"\u2212", u"\u2212"},
    {u',', u",", u","},
    {u'.', u".", u"."},
    {u'/', u"/", u"/"},
    {u'\\', u"\\", u"\\"},
    {u'[', u"[", u"["},
    {u']', u"]", u"]"},
    {u';', u";", u";"},
    {u'\'', u"'", u"'"},
    {u'`', u"`", u"`"},
};

// Shows the same minus sign and "Space" as the key table, so a character and a key combination
// read alike.
QString shownCharacter(const QString& c)
{
    if (c == QLatin1String("-")) {
        return QStringLiteral("\u2212");
    }
    if (c == QLatin1String(" ")) {
        return QStringLiteral("Space");
    }
    return c.toUpper();
}

class ShortcutLabelAccessible : public QAccessibleWidget {
public:
    explicit ShortcutLabelAccessible(UxShortcutLabel* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    // The name is read from the label at each request, so it follows the platform and language as
    // the drawn text does.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<UxShortcutLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

} // namespace

QString UxShortcutLabel::keyLabel(int key, OxTargetPlatform platform)
{
    const bool apple = ox::isApplePlatform(platform);
    for (const auto& k : kKeyNames) {
        if (k.key == key) {
            return QString::fromUtf16(apple ? k.glyph : k.name);
        }
    }
    QString label;
    // Ids below 0x01000000 are code points and become the character itself, 0xE9 giving "é" and
    // then "É". Higher ones, such as the function keys, get Qt's untranslated name, and names
    // longer than one character keep their case.
    if (key > 0 && key < 0x01000000) {
        label = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
    } else {
        label = QKeySequence(key).toString(QKeySequence::PortableText);
    }
    return label.toUcs4().size() == 1 ? label.toUpper() : label;
}

QString UxShortcutLabel::format(const UxActivator& activator, OxTargetPlatform platform, const QString& qtLocale)
{
    const UxKeyCombo& c = activator.resolve(platform);
    // A character stands for its key and Shift: only the command keys are named.
    const ox::OxModifierKeys keys = activator.character()
                                        ? ox::OxModifierKeys{.control = c.control, .meta = c.meta}
                                        : ox::OxModifierKeys{c.control, c.shift, c.alt, c.meta};
    QStringList parts = keys.labels(platform, qtLocale);
    parts << (activator.character() ? shownCharacter(*activator.character()) : keyLabel(c.key, platform));
    return parts.join(ox::isApplePlatform(platform) ? QString() : QStringLiteral("+"));
}

QString UxShortcutLabel::format(const UxActivator& activator, const QWidget* context, bool listen)
{
    return format(activator, ox::targetPlatformOf(context, listen), ox::qtTextsLocaleOf(context, listen));
}

UxShortcutLabel::UxShortcutLabel(UxActivator activator, QWidget* parent, std::optional<UxTextStyle> style)
    : QWidget(parent), m_activator(std::move(activator)), m_style(std::move(style))
{
    // The static's initializer runs once, with the first label made, so the accessible factory is
    // registered a single time for the class.
    static const bool registered = [] {
        ox::registerKitAccessible(UxShortcutLabel::staticMetaObject, [](QObject* o) -> QAccessibleInterface* {
            return new ShortcutLabelAccessible(static_cast<UxShortcutLabel*>(o));
        });
        return true;
    }();
    (void)registered;
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString UxShortcutLabel::text() const
{
    return format(m_activator, this);
}

// A style given at construction stays as it is; without one, font and colour are looked up at each
// call and follow the theme.
UxTextStyle UxShortcutLabel::style() const
{
    // Qt 6.4 cannot switch on a font's tabular figures; the kit's faces draw their
    // digits alike in width anyway.
    return m_style ? *m_style : UxTextStyles::sized(this, 12, ox::OxThemePalette::of(this).textMuted);
}

QSize UxShortcutLabel::sizeHint() const
{
    // Must measure with the font paintEvent draws with. Painting wraps words, so a width rounded
    // too small could push part of the text to a second line, for which the height has no room;
    // the extra pixel guards against that.
    const QFontMetrics fm(style().font);
    return {fm.horizontalAdvance(text()) + 1, fm.height()};
}

void UxShortcutLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto s = style();
    p.setFont(s.font);
    p.setPen(s.color.toQColor());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

bool UxShortcutLabel::event(QEvent* event)
{
    // Platform, language and theme can alter the text's width as well as its look, so the layout
    // is asked again before the repaint.
    if (event->type() == ox::ContextChangedEvent::eventType()) {
        updateGeometry();
        update();
        return true;
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
