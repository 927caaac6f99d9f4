/*
 * Turns key names into QKeyEvents and keeps the keys that are down in one process-wide set. A name
 * is resolved in a fixed table, the held set is updated, and the event is built with the modifiers
 * that set implies; a chord is a run of such calls. Building an event delivers nothing: the
 * chord's caller gets the key-down in a callback and may pass it to dispatchToFocus(). Each down
 * needs its up, or a modifier stays on later events.
 */
#include "desktop/app/dev/synth_keys.h"

#include "desktop/app/dev/dev_registry.h"
#include "ox_kit/base/modifier_keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <vector>

namespace pellavo::desktop {

namespace {

// A multiset, so that two downs of Shift followed by one up still leave Shift held.
std::multiset<uint32_t>& heldKeys()
{
    static std::multiset<uint32_t> held;
    return held;
}

// named() stores these codes and modifiers() looks them up in the held set, so both must use the
// same constants.
constexpr uint32_t kLeftControl = 0x000700E0;
constexpr uint32_t kLeftShift = 0x000700E1;
constexpr uint32_t kLeftAlt = 0x000700E2;
constexpr uint32_t kLeftMeta = 0x000700E3;

} // namespace

const std::map<QString, SynthKey>& SynthKeys::named()
{
    static const std::map<QString, SynthKey> table = [] {
        std::map<QString, SynthKey> t;
        t[QStringLiteral("meta")] = {Qt::Key_Meta, Qt::Key_Meta, kLeftMeta, std::nullopt};
        t[QStringLiteral("control")] = {Qt::Key_Control, Qt::Key_Control, kLeftControl, std::nullopt};
        t[QStringLiteral("shift")] = {Qt::Key_Shift, Qt::Key_Shift, kLeftShift, std::nullopt};
        t[QStringLiteral("alt")] = {Qt::Key_Alt, Qt::Key_Alt, kLeftAlt, std::nullopt};
        t[QStringLiteral("comma")] = {Qt::Key_Comma, Qt::Key_Comma, 0x00070036, QStringLiteral(",")};
        t[QStringLiteral("escape")] = {Qt::Key_Escape, Qt::Key_Escape, 0x00070029, std::nullopt};
        t[QStringLiteral("enter")] = {Qt::Key_Return, Qt::Key_Return, 0x00070028, std::nullopt};
        t[QStringLiteral("tab")] = {Qt::Key_Tab, Qt::Key_Tab, 0x0007002B, std::nullopt};
        t[QStringLiteral("f5")] = {Qt::Key_F5, Qt::Key_F5, 0x0007003E, std::nullopt};
        t[QStringLiteral("f6")] = {Qt::Key_F6, Qt::Key_F6, 0x0007003F, std::nullopt};
        // Letters run in step in all three numberings: 'c' is 2 past 'a', so it gets its own code
        // 99, Qt::Key_C and 0x00070006.
        for (char c = 'a'; c <= 'z'; ++c) {
            t[QString(QLatin1Char(c))] = {c, Qt::Key_A + (c - 'a'), uint32_t(0x00070004 + (c - 'a')),
                                          QString(QLatin1Char(c))};
        }
        return t;
    }();
    return table;
}

const SynthKey& SynthKeys::find(const QString& name)
{
    const auto& table = named();
    auto it = table.find(name);
    if (it == table.end())
        throw DevError(QStringLiteral("tecla desconhecida: ") + name);
    return it->second;
}

Qt::KeyboardModifiers SynthKeys::modifiers()
{
    const auto& held = heldKeys();
    return ox::OxModifierKeys{.control = held.count(kLeftControl) > 0, .shift = held.count(kLeftShift) > 0,
                              .alt = held.count(kLeftAlt) > 0, .meta = held.count(kLeftMeta) > 0}
        .qtFlags();
}

const std::multiset<uint32_t>& SynthKeys::pressed()
{
    return heldKeys();
}

std::unique_ptr<QKeyEvent> SynthKeys::send(const QString& name, bool down, const std::optional<QString>& character)
{
    // The lookup comes first, so an unknown name throws before the held set changes.
    const SynthKey& key = find(name);
    auto& held = heldKeys();
    if (down) {
        held.insert(key.physical);
    } else if (auto it = held.find(key.physical); it != held.end()) {
        // Erasing by iterator drops one press; erasing by value would drop every press of this
        // key.
        held.erase(it);
    }
    // As a real press reports it: a modifier's own down event already carries it.
    return std::make_unique<QKeyEvent>(down ? QEvent::KeyPress : QEvent::KeyRelease, key.qtKey, modifiers(),
                                       key.physical, quint32(key.logical), quint32(modifiers()),
                                       down ? character.value_or(QString()) : QString());
}

void SynthKeys::pressChord(const QString& chord, const std::function<void(QKeyEvent&)>& onKeyDown)
{
    const QStringList pieces = chord.split(QLatin1Char('+'));
    const QString keyName = pieces.last();
    // Looked up before any modifier goes down, so an unknown key name throws with nothing held.
    const SynthKey& key = find(keyName);
    std::vector<QString> modifiersDown;
    const auto release = [&modifiersDown] {
        for (auto it = modifiersDown.rbegin(); it != modifiersDown.rend(); ++it)
            (void)send(*it, false);
        modifiersDown.clear();
    };
    bool shift = false;
    try {
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            (void)send(pieces[i], true);
            // Noted only once send() has succeeded, so release() lifts just the modifiers that
            // went down when a later name is unknown.
            modifiersDown.push_back(pieces[i]);
            shift = shift || pieces[i] == u"shift";
        }
        std::optional<QString> character = key.character;
        // "shift+a" gives the event the text "A"; a key without a character stays without one.
        if (character && shift)
            character = character->toUpper();
        auto downEvent = send(keyName, true, character);
        // If the callback throws, the key goes up here and the rethrow reaches the outer catch,
        // which lifts the modifiers: the same order as a normal release.
        try {
            if (onKeyDown)
                onKeyDown(*downEvent);
        } catch (...) {
            (void)send(keyName, false);
            throw;
        }
        (void)send(keyName, false);
    } catch (...) {
        release();
        throw;
    }
    release();
}

bool dispatchToFocus(QKeyEvent& event)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // A new key event starts out accepted; clearing the flag makes true mean that some widget
    // accepted it.
    event.setAccepted(false);
    QApplication::sendEvent(focus, &event);
    return event.isAccepted();
}

} // namespace pellavo::desktop
