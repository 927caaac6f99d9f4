/*
 * Describes the connected displays and decides which one faces the audience and which the
 * presenter. Descriptions come either from a JSON map or from Qt's screens, and the placement
 * functions work on the resulting values alone, telling displays apart by id. choosePlacement
 * makes a fresh pair, while keepPlacement carries an existing pair over to a changed setup. The
 * lookups return pointers into the setup's own list, which hold only while that list is unchanged.
 */
#include "engine/stage/presentation_displays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pellavo::engine {

using Json = nlohmann::ordered_json;

namespace {

// Ids may arrive as numbers: 3 becomes the text "3", as any other value that is neither text nor
// null becomes its JSON form. Null gives an empty string.
QString textOf(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

// A number written as text is not converted; it gives the fallback like a missing key.
double numberAt(const Json& map, const char* key, double fallback)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<double>() : fallback;
}

} // namespace

// Each field is checked by itself, so a missing or mistyped one keeps its default without losing
// the rest of the entry.
PresentationDisplay PresentationDisplay::fromMap(const Json& map)
{
    PresentationDisplay d;
    if (!map.is_object())
        return d;
    if (const auto id = map.find("id"); id != map.end())
        d.id = textOf(*id);
    if (const auto name = map.find("name"); name != map.end() && name->is_string())
        d.name = textOf(*name);
    const double x = numberAt(map, "x", 0), y = numberAt(map, "y", 0);
    d.bounds = QRectF(x, y, numberAt(map, "w", 0), numberAt(map, "h", 0));
    const double scale = numberAt(map, "scale", 1);
    d.dpr = scale > 0 ? scale : 1;
    const double hz = numberAt(map, "hz", 0);
    // A rate of zero or less counts as unknown and leaves hz unset, which toJson writes as null.
    if (hz > 0)
        d.hz = hz;
    const auto primary = map.find("primary");
    d.primary = primary != map.end() && primary->is_boolean() && primary->get<bool>();
    return d;
}

PresentationDisplay PresentationDisplay::fromScreen(const QScreen& screen, int index)
{
    const QRect g = screen.geometry();
    PresentationDisplay d;
    // A second screen might get "1:1920,0,2560x1440", then its name and serial number. As
    // position, size and list index are part of it, rearranging the screens changes the id. The
    // name is appended after the arg calls, so a percent sign in it is not taken for a
    // placeholder.
    d.id = QStringLiteral("%1:%2,%3,%4x%5").arg(index).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    if (!screen.name().isEmpty())
        d.id += QLatin1Char(':') + screen.name();
    if (!screen.serialNumber().isEmpty())
        d.id += QLatin1Char(':') + screen.serialNumber();
    d.name = screen.name();
    d.bounds = QRectF(g);
    d.dpr = screen.devicePixelRatio() > 0 ? screen.devicePixelRatio() : 1;
    if (screen.refreshRate() > 0)
        d.hz = screen.refreshRate();
    d.primary = &screen == QGuiApplication::primaryScreen();
    return d;
}

// Tries the window's screen, then the primary one; without any screen it returns a bare entry with
// id "0".
PresentationDisplay PresentationDisplay::fallback(const QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        PresentationDisplay none;
        none.id = QStringLiteral("0");
        none.primary = true;
        return none;
    }
    PresentationDisplay d = fromScreen(*screen, int(QGuiApplication::screens().indexOf(screen)));
    d.name.clear();
    // The bounds move to the origin only after fromScreen has built the id, which therefore still
    // matches the one fromScreens gives this screen.
    d.bounds = QRectF(QPointF(0, 0), QSizeF(screen->geometry().size()));
    d.primary = true;
    return d;
}

Json PresentationDisplay::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["bounds"] = Json::array({bounds.left(), bounds.top(), bounds.width(), bounds.height()});
    json["dpr"] = dpr;
    json["hz"] = hz ? Json(*hz) : Json(nullptr);
    json["primary"] = primary;
    return json;
}

DisplaySetup DisplaySetup::fromMap(const Json& map)
{
    DisplaySetup setup;
    if (!map.is_object())
        return setup;
    if (const auto list = map.find("displays"); list != map.end() && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object() && entry.contains("id") && !entry["id"].is_null())
                setup.displays.push_back(PresentationDisplay::fromMap(entry));
    if (const auto app = map.find("app"); app != map.end())
        setup.app = textOf(*app);
    if (const auto spaces = map.find("separateSpaces"); spaces != map.end() && spaces->is_boolean())
        setup.separateSpaces = spaces->get<bool>();
    return setup;
}

// The primary screen is taken as the app's display, wherever the window lies.
DisplaySetup DisplaySetup::fromScreens()
{
    DisplaySetup setup;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        setup.displays.push_back(PresentationDisplay::fromScreen(*screens[i], i));
        if (screens[i] == QGuiApplication::primaryScreen())
            setup.app = setup.displays.back().id;
    }
    return setup;
}

Json DisplaySetup::toJson() const
{
    Json list = Json::array();
    for (const PresentationDisplay& d : displays)
        list.push_back(d.toJson());
    Json json = Json::object();
    json["monitores"] = std::move(list);
    json["daJanela"] = app ? Json(app->toStdString()) : Json(nullptr);
    return json;
}

const PresentationDisplay* DisplaySetup::displayById(const QString& id) const
{
    for (const PresentationDisplay& d : displays)
        if (d.id == id)
            return &d;
    return nullptr;
}

// An app id that is no longer listed falls through to the primary display, then to the first one;
// the result is null only for an empty list.
const PresentationDisplay* DisplaySetup::appDisplay() const
{
    if (app)
        if (const PresentationDisplay* d = displayById(*app))
            return d;
    for (const PresentationDisplay& d : displays)
        if (d.primary)
            return &d;
    return displays.empty() ? nullptr : &displays.front();
}

const PresentationDisplay* DisplaySetup::otherThan(const QString& id) const
{
    for (const PresentationDisplay& d : displays)
        if (d.id != id)
            return &d;
    return nullptr;
}

QString DisplaySetup::toString() const
{
    return QStringLiteral("DisplaySetup(%1 monitores, janela em %2)")
        .arg(displays.size())
        .arg(app ? *app : QStringLiteral("null"));
}

Json DualPlacement::toJson() const
{
    Json json = Json::object();
    json["publico"] = audience.id.toStdString();
    json["apresentador"] = presenter.id.toStdString();
    return json;
}

QString DualPlacement::toString() const
{
    // Both ids go into one arg call, which replaces them in a single pass, so a "%2" inside the
    // first id stays as it is.
    return QStringLiteral("DualPlacement(público %1, apresentador %2)").arg(audience.id, presenter.id);
}

// Null means that the preference settles nothing, and choosePlacement then picks a display itself.
// The name is tried only when the id is not found, and it must belong to exactly one display: two
// monitors of the same name give null.
const PresentationDisplay* AudienceDisplayPreference::pickDisplay(const DisplaySetup& setup) const
{
    if (mode != AudienceDisplayMode::display)
        return nullptr;
    if (const PresentationDisplay* d = setup.displayById(displayId))
        return d;
    if (displayName.isEmpty())
        return nullptr;
    const PresentationDisplay* named = nullptr;
    for (const PresentationDisplay& d : setup.displays) {
        if (d.name != displayName)
            continue;
        if (named)
            return nullptr; // ambiguous
        named = &d;
    }
    return named;
}

std::optional<DualPlacement> choosePlacement(const DisplaySetup& setup, const AudienceDisplayPreference& preference)
{
    if (setup.displays.size() < 2 || preference.mode == AudienceDisplayMode::thisScreen)
        return std::nullopt;
    // Not null here, because the list holds at least two displays.
    const PresentationDisplay* presenter = setup.appDisplay();
    const PresentationDisplay* audience = preference.pickDisplay(setup);
    if (!audience)
        audience = setup.otherThan(presenter->id);
    // The audience's choice wins: with A as the app's display and B beside it, preferring A puts
    // the audience on A and moves the presenter to B. Without a preference the audience gets B.
    if (audience && audience->id == presenter->id)
        presenter = setup.otherThan(audience->id);
    // Either can still be null when all listed displays share one id.
    if (!audience || !presenter)
        return std::nullopt;
    return DualPlacement{*audience, *presenter};
}

// A role whose display is still there keeps it, and only the lost one is filled again. With the
// presenter on A and the audience on B, losing B while C remains moves the audience to C; with A
// alone there is no pair.
std::optional<DualPlacement> keepPlacement(const DualPlacement& old, const DisplaySetup& setup)
{
    if (setup.displays.size() < 2)
        return std::nullopt;
    const PresentationDisplay* presenter = setup.displayById(old.presenter.id);
    const PresentationDisplay* audience = setup.displayById(old.audience.id);
    if (!presenter) {
        presenter = setup.appDisplay();
        // The app's display replaces a lost presenter display unless the audience is already on
        // it; then the first other display is taken, so the audience's picture does not move.
        if ((!presenter || (audience && presenter->id == audience->id)) && audience)
            presenter = setup.otherThan(audience->id);
    }
    if (!presenter)
        return std::nullopt;
    if (!audience)
        audience = setup.otherThan(presenter->id);
    if (!audience || audience->id == presenter->id)
        return std::nullopt;
    return DualPlacement{*audience, *presenter};
}

} // namespace pellavo::engine
