/*
 * Builds each platform's pointer and keyboard conventions as plain values and turns raw modifier
 * flags into shift, alt and primary. The desktop profiles start from one shared base and then set
 * what differs, while the standard profile is nothing but the header's member defaults. Reading
 * modifiers takes a profile because its primaryModifier decides which key or keys count as
 * primary. No state is kept here; the one read of outside state is the live keyboard query.
 */
#include "engine/input/input_profile.h"

#include "ox_kit/base/modifier_keys.h"

#include <QGuiApplication>
#include <QStringList>

namespace pellavo::engine {

namespace {

// What the three desktop profiles share; each then sets its own primary key and
// wheel notch.
InputProfile desktopProfile()
{
    InputProfile p;
    p.keys = true;
    p.modifiers = true;
    p.middlePans = true;
    p.hover = true;
    // Microseconds, so 500 ms. Filling this optional is what makes effectiveDoubleClickTime()
    // return it instead of the 300000 default.
    p.doubleClickTime = 500000;
    p.doubleClickDistance = 4;
    p.spareFlag1 = false;
    p.mouseDoubleDragZooms = false;
    p.handleSize = 16;
    p.spareFlag2 = true;
    p.edgeScroll = true;
    p.shiftScrollsSideways = true;
    p.trackpadInertia = true;
    return p;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

InputProfile InputProfile::standard()
{
    return {};
}

InputProfile InputProfile::macOS()
{
    InputProfile p = desktopProfile();
    p.primaryModifier = PrimaryModifier::meta;
    p.controlClick = true;
    p.wheelNotch = 40;
    return p;
}

InputProfile InputProfile::windows()
{
    InputProfile p = desktopProfile();
    p.primaryModifier = PrimaryModifier::control;
    p.wheelNotch = 100;
    return p;
}

InputProfile InputProfile::linuxDesktop()
{
    InputProfile p = desktopProfile();
    p.primaryModifier = PrimaryModifier::control;
    p.wheelNotch = 53;
    return p;
}

InputProfile InputProfile::forThisPlatform()
{
#if defined(Q_OS_MACOS)
    return macOS();
#elif defined(Q_OS_WIN)
    return windows();
#elif defined(Q_OS_LINUX)
    return linuxDesktop();
#else
    return standard();
#endif
}

double InputProfile::handleHitSize(PointerKind kind) const
{
    switch (kind) {
    case PointerKind::touch:
        return 48;
    case PointerKind::stylus:
        return 24;
    case PointerKind::mouse:
        break;
    }
    // The mouse case breaks out to here, so its size follows the profile: 24 by default, 16 on the
    // desktop profiles, where a handle is within reach inside 8 pixels.
    return handleSize;
}

bool InputProfile::operator==(const InputProfile& o) const
{
    // The list is kept by hand: a new field takes no part in equality until it is added here. The
    // optionals compare as optionals, so an unset doubleClickTime differs from one holding 300000
    // although both have the same effective time.
    return keys == o.keys && modifiers == o.modifiers && primaryModifier == o.primaryModifier
        && middlePans == o.middlePans && controlClick == o.controlClick && hover == o.hover
        && doubleClickTime == o.doubleClickTime && doubleClickDistance == o.doubleClickDistance
        && spareFlag1 == o.spareFlag1 && mouseDoubleDragZooms == o.mouseDoubleDragZooms
        && handleSize == o.handleSize && spareFlag2 == o.spareFlag2 && edgeScroll == o.edgeScroll
        && wheelNotch == o.wheelNotch && shiftScrollsSideways == o.shiftScrollsSideways
        && trackpadInertia == o.trackpadInertia;
}

QString InputProfile::toString() const
{
    // This goes by value, so a profile built elsewhere with the same compared fields also prints
    // as standard.
    if (*this == standard())
        return QStringLiteral("InputProfile.standard");
    return QStringLiteral("InputProfile(teclas: ") + boolText(keys) + QStringLiteral(", modificadores: ")
        + boolText(modifiers) + QStringLiteral(", hover: ") + boolText(hover) + QStringLiteral(", meio: ")
        + boolText(middlePans) + QLatin1Char(')');
}

InputModifiers InputModifiers::read(const InputProfile& profile, Qt::KeyboardModifiers held)
{
    // profile.modifiers is not consulted here: the result says what is held even when the profile
    // honours no modifiers, and forGestures() does that filtering afterwards.
    const ox::OxModifierKeys keys = ox::OxModifierKeys::of(held);
    InputModifiers m;
    m.shift = keys.shift;
    m.alt = keys.alt;
    switch (profile.primaryModifier) {
    case PrimaryModifier::control:
        m.primary = keys.control;
        break;
    case PrimaryModifier::meta:
        m.primary = keys.meta;
        break;
    case PrimaryModifier::controlOrMeta:
        m.primary = keys.control || keys.meta;
        break;
    }
    return m;
}

InputModifiers InputModifiers::read(const InputProfile& profile)
{
    // The cast gives null both when no application exists and when it is one without a GUI, and
    // the keyboard query below needs a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return none();
    return read(profile, QGuiApplication::queryKeyboardModifiers());
}

QString InputModifiers::toString() const
{
    QStringList names;
    if (shift)
        names << QStringLiteral("shift");
    if (alt)
        names << QStringLiteral("alt");
    if (primary)
        names << QStringLiteral("primary");
    // With nothing held the list is empty and the result is "InputModifiers()".
    return QStringLiteral("InputModifiers(") + names.join(QLatin1Char('+')) + QLatin1Char(')');
}

} // namespace pellavo::engine
