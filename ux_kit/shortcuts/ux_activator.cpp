/*
 * Decides whether a key event triggers a shortcut, and whether a shortcut is left to a focused
 * text. Events and characters are first brought to one kind of key id, so that they can be
 * compared. UxActivator::accepts picks the platform's combination, which must match exactly; a
 * character activator instead gets a matcher built for the call, which tries the US-keyboard
 * combination first and then what the layout typed. UxTextFocus works apart from this: it climbs
 * from a widget to an editable text and names the activators that clash with editing.
 */
#include "ux_kit/shortcuts/ux_activator.h"

#include "model/base/hash.h"
#include "ox_kit/base/modifier_keys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pellavo::ux {

using ox::OxTargetPlatform;

namespace {

// markEditable writes these dynamic properties and the focus lookups read them back; one that was
// never set reads as false.
const char* const kEditableProperty = "uxEditableText";
const char* const kSingleLineProperty = "uxSingleLineText";

ox::OxModifierKeys modifiersOf(const QKeyEvent& event)
{
    return ox::OxModifierKeys::of(event.modifiers());
}

// ShortcutOverride counts as a press because UxKeyDispatcher asks its matchers with it first;
// refused here, the key would not be claimed ahead of Qt's own shortcuts.
bool isKeyDown(const QKeyEvent& event)
{
    return event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride;
}

// UTF-32 keeps a character beyond 16 bits in one piece; empty text gives 0.
char32_t firstCodePoint(const QString& text)
{
    const auto ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.front();
}

char32_t lowerCodePoint(const QString& character)
{
    return firstCodePoint(character.toLower());
}

bool isPrintable(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    const char32_t c = firstCodePoint(text);
    // Control characters are refused: Ctrl+C may arrive with the text U+0003, and the matcher must
    // then go on to compare keys.
    return c > 31 && !(c >= 127 && c <= 159) && !(c >= 0xF700 && c <= 0xF7FF);
}

struct UsKey {
    char16_t character;
    char16_t key;
    bool shift;
};

// The characters a US keyboard types on a key of their own or with Shift.
constexpr UsKey kUsKeys[] = {
    {u'-', u'-', false}, {u'_', u'-', true},  {u'=', u'=', false}, {u'+', u'=', true},   {u'[', u'[', false},
    {u'{', u'[', true},  {u']', u']', false}, {u'}', u']', true},  {u'\\', u'\\', false}, {u'|', u'\\', true},
    {u';', u';', false}, {u':', u';', true},  {u'\'', u'\'', false}, {u'"', u'\'', true}, {u',', u',', false},
    {u'<', u',', true},  {u'.', u'.', false}, {u'>', u'.', true},  {u'/', u'/', false},  {u'?', u'/', true},
    {u'`', u'`', false}, {u'~', u'`', true},  {u'!', u'1', true},  {u'@', u'2', true},   {u'#', u'3', true},
    {u'$', u'4', true},  {u'%', u'5', true},  {u'^', u'6', true},  {u'&', u'7', true},   {u'*', u'8', true},
    {u'(', u'9', true},  {u')', u'0', true},
};

} // namespace

int uxLogicalKeyOf(const QKeyEvent& event)
{
    const int key = event.key();
    if (event.modifiers() & Qt::KeypadModifier) {
        if (key == Qt::Key_Plus) {
            return kUxKeyNumpadAdd;
        }
        if (key == Qt::Key_Minus) {
            return kUxKeyNumpadSubtract;
        }
    }
    if (key == Qt::Key_Backtab) {
        return Qt::Key_Tab;  // Qt's name for Shift+Tab
    }
    // Qt reports a letter's key as its capital: A (0x41) becomes 0x61, É (0xC9) becomes 0xE9.
    // Keypad digits also pass here and share the ids of the ordinary digits.
    if (key > 0 && key < 0x01000000) {
        return static_cast<int>(QChar::toLower(static_cast<char32_t>(key)));
    }
    return key;
}

size_t UxKeyCombo::hash() const
{
    return model::hashAll(key, control, shift, alt, meta);
}

bool UxKeyCombo::accepts(const QKeyEvent& event) const
{
    if (!isKeyDown(event) || uxLogicalKeyOf(event) != key) {
        return false;
    }
    const ox::OxModifierKeys m = modifiersOf(event);
    // All four flags must agree, so Ctrl+Shift+S does not trigger Ctrl+S.
    return m.control == control && m.shift == shift && m.alt == alt && m.meta == meta;
}

UxActivator UxActivator::character(const QString& character)
{
    UxActivator a;
    a.m_character = character;
    a.m_mac = comboForCharacter(character, false, true);
    a.m_other = comboForCharacter(character, true, false);
    return a;
}

UxActivator UxActivator::plainCharacter(const QString& character)
{
    UxActivator a;
    a.m_character = character;
    a.m_mac = comboForCharacter(character, false, false);
    a.m_other = a.m_mac;
    return a;
}

// For "?" the table gives the key / with Shift. A character outside the table keeps its lower-case
// code point, with Shift only if it is a capital: "A" gives a with Shift, "5" gives 5 without.
UxKeyCombo UxActivator::comboForCharacter(const QString& character, bool control, bool meta)
{
    UxKeyCombo combo;
    combo.control = control;
    combo.meta = meta;
    if (character.size() == 1) {
        for (const auto& k : kUsKeys) {
            if (character.front() == QChar(k.character)) {
                combo.key = k.key;
                combo.shift = k.shift;
                return combo;
            }
        }
    }
    combo.key = static_cast<int>(lowerCodePoint(character));
    combo.shift = character.toUcs4().size() == 1 && character.toUpper() == character && character.toLower() != character;
    return combo;
}

const UxKeyCombo& UxActivator::resolve(OxTargetPlatform platform) const
{
    return ox::isApplePlatform(platform) ? m_mac : m_other;
}

bool UxActivator::accepts(const QKeyEvent& event, OxTargetPlatform platform) const
{
    if (m_character) {
        return UxCharacterActivator::of(*this, platform).accepts(event);
    }
    return resolve(platform).accepts(event);
}

size_t UxActivator::hash() const
{
    return model::hashAll(m_character, m_mac.hash(), m_other.hash());
}

UxCharacterActivator UxCharacterActivator::of(const UxActivator& activator, OxTargetPlatform platform,
                                              bool nativeMenu)
{
    const UxKeyCombo& combo = activator.resolve(platform);
    UxCharacterActivator out;
    out.character = activator.character().value_or(QString());
    out.meta = combo.meta;
    out.control = combo.control;
    out.allowAlt = nativeMenu || ox::isApplePlatform(platform);
    out.fallback = combo;
    return out;
}

bool UxCharacterActivator::accepts(const QKeyEvent& event) const
{
    if (!isKeyDown(event)) {
        return false;
    }
    // A shifted letter that brings no printable text can match only here, since the key
    // comparisons at the end leave it out.
    if (fallback.accepts(event)) {
        return true;
    }
    const ox::OxModifierKeys m = modifiersOf(event);
    if (m.meta != meta || m.control != control) {
        return false;
    }
    // Windows reports AltGr as Control with Alt; where Alt is not allowed, a character typed with
    // AltGr does not pass for a Control shortcut.
    if (!allowAlt && m.alt) {
        return false;
    }
    const QString text = event.text();
    if (isPrintable(text)) {
        return text == character;
    }
    // Under Control the platform often hands no text over; Qt's key of a symbol is
    // then the symbol the layout typed (Shift applied), though a letter's key is its
    // capital whatever Shift says.
    const int key = event.key();
    // "+" has the fallback = with Shift. An event with Control, Shift and the key + misses that
    // fallback, as + is not =, and is taken here.
    if (key > 0 && key < 0x01000000 && !QChar::isLetter(static_cast<char32_t>(key)) &&
        static_cast<char32_t>(key) == firstCodePoint(character)) {
        return true;
    }
    // A letter's key does not tell its case, so it is compared only with Shift up: Control with C
    // (0x43) becomes 0x63 and matches "c".
    if (!m.shift) {
        return uxLogicalKeyOf(event) == static_cast<int>(lowerCodePoint(character));
    }
    return false;
}

// The fallback's other flags are left out; equal matchers still hash alike, as a hash requires.
size_t UxCharacterActivator::hash() const
{
    return model::hashAll(character, meta, control, allowAlt, fallback.key, fallback.shift);
}

namespace {

// Returns the nearest editable widget, so focus on a child of a marked control counts too. A
// read-only text does not end the climb, its parents are still asked; the window is the last one
// looked at.
const QWidget* editableAt(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            if (!line->isReadOnly()) {
                return w;
            }
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
            if (!plain->isReadOnly()) {
                return w;
            }
        } else if (const auto* rich = qobject_cast<const QTextEdit*>(w)) {
            if (!rich->isReadOnly()) {
                return w;
            }
        } else if (const auto* box = qobject_cast<const QComboBox*>(w)) {
            // An editable box keeps the focus itself and hands the keys to its line.
            if (box->isEditable() && box->lineEdit() && !box->lineEdit()->isReadOnly()) {
                return w;
            }
        } else if (w->property(kEditableProperty).toBool()) {
            return w;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

bool isAlwaysText(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Tab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

bool UxTextFocus::hasTextFocus(const QWidget* focused)
{
    return editableAt(focused) != nullptr;
}

bool UxTextFocus::isSingleLine(const QWidget* focused)
{
    const QWidget* editable = editableAt(focused);
    if (!editable) {
        return false;
    }
    return qobject_cast<const QLineEdit*>(editable) || qobject_cast<const QComboBox*>(editable)
           || editable->property(kSingleLineProperty).toBool();
}

void UxTextFocus::markEditable(QWidget* control, bool editable, bool singleLine)
{
    control->setProperty(kEditableProperty, editable);
    control->setProperty(kSingleLineProperty, singleLine);
}

bool UxTextFocus::conflicts(const UxActivator& activator, OxTargetPlatform platform)
{
    const UxKeyCombo& c = activator.resolve(platform);
    const bool apple = ox::isApplePlatform(platform);
    // Command keys alone decide for a character, before the key lists below: a plain "?" is left
    // to the text, Ctrl+? is not.
    if (activator.character()) {
        return !c.meta && !c.control;
    }
    // Modifiers play no part here, so Ctrl+Enter and Shift+Tab are left to the text too.
    if (isAlwaysText(c.key)) {
        return true;
    }
    if (c.key == Qt::Key_PageUp || c.key == Qt::Key_PageDown) {
        return !c.meta && !c.control;
    }
    const bool primary = ox::OxModifierKeys{c.control, c.shift, c.alt, c.meta}.primary(platform);
    if (primary && !c.alt) {
        for (const char16_t k : {u'z', u'x', u'c', u'v', u'a'}) {
            if (c.key == k) {
                return true;
            }
        }
    }
    if (!apple && c.control && !c.alt && c.key == u'y') {
        return true;
    }
    // Text fields on Apple platforms edit with Control and a letter, such as Control+A for the
    // start of the line.
    if (apple && c.control && !c.meta && !c.alt) {
        for (const char16_t k : {u'a', u'e', u'k', u'h', u'd', u'f', u'b', u'n', u'p', u't', u'o', u'y'}) {
            if (c.key == k) {
                return true;
            }
        }
    }
    return false;
}

} // namespace pellavo::ux
