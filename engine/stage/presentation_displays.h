// The displays a show can use and the pair a two-display show runs on, in the forms
// the presentation-windows port sends and the program writes.
//
// A display's id must name the same screen in the presenter and in the audience
// process: it is built from the screen's position in the application's screen list
// and its geometry, with its name and serial where the platform gives them, never
// from the name alone (a bare X server names every screen alike and starts each at
// 0,0).
#pragma once

#include <QRectF>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace pellavo::engine {

// Order fixed.
enum class AudienceDisplayMode { automatic, thisScreen, display };

struct PresentationDisplay {
    QString id;
    QString name;                // empty when the platform gives none
    QRectF bounds;               // desktop coordinates
    double dpr = 1;              // never zero or negative
    std::optional<double> hz{};  // none when unknown
    bool primary = false;

    // The port's map: "id" in text form, "x", "y", "w", "h", "scale" (not positive: 1),
    // "hz" (not positive: none), "primary" only when true.
    [[nodiscard]] static PresentationDisplay fromMap(const nlohmann::ordered_json& map);
    // The screen at its position in QGuiApplication::screens().
    [[nodiscard]] static PresentationDisplay fromScreen(const QScreen& screen, int index);
    // The display the window is on (the primary screen without one); id "0" and an
    // empty rectangle when there is no screen at all.
    [[nodiscard]] static PresentationDisplay fallback(const QWidget* window = nullptr);
    // {"id", "name", "bounds": [left, top, width, height], "dpr", "hz", "primary"}
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const PresentationDisplay&) const = default;
};

struct DisplaySetup {
    std::vector<PresentationDisplay> displays;
    std::optional<QString> app{}; // the display holding the application window
    bool separateSpaces = false;  // kept for the port, not compared

    // Anything but a map: the empty set-up. Entries without an "id" are skipped.
    [[nodiscard]] static DisplaySetup fromMap(const nlohmann::ordered_json& map);
    // Every screen of the application, the primary one's as app.
    [[nodiscard]] static DisplaySetup fromScreens();
    // {"monitores": [...], "daJanela": app}
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    [[nodiscard]] const PresentationDisplay* displayById(const QString& id) const;
    // The app display, else the first primary one, else the first.
    [[nodiscard]] const PresentationDisplay* appDisplay() const;
    // The first display whose id differs.
    [[nodiscard]] const PresentationDisplay* otherThan(const QString& id) const;

    [[nodiscard]] bool operator==(const DisplaySetup& other) const
    {
        return app == other.app && displays == other.displays;
    }
    // "DisplaySetup(2 monitores, janela em 0:...)"
    [[nodiscard]] QString toString() const;
};

struct DualPlacement {
    PresentationDisplay audience;
    PresentationDisplay presenter;

    [[nodiscard]] DualPlacement swapped() const { return {presenter, audience}; }
    // {"publico", "apresentador"}
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const DualPlacement&) const = default;
    // "DualPlacement(público a, apresentador b)"
    [[nodiscard]] QString toString() const;
};

struct AudienceDisplayPreference {
    AudienceDisplayMode mode = AudienceDisplayMode::automatic;
    QString displayId;
    QString displayName;

    // In the display mode: the display of that id, else the only one of that name.
    [[nodiscard]] const PresentationDisplay* pickDisplay(const DisplaySetup& setup) const;
};

// The pair for a new show: none with fewer than two displays or the this-screen
// choice.
[[nodiscard]] std::optional<DualPlacement> choosePlacement(const DisplaySetup& setup,
                                                           const AudienceDisplayPreference& preference);
// The pair after the displays changed: the same ids where they remain.
[[nodiscard]] std::optional<DualPlacement> keepPlacement(const DualPlacement& old, const DisplaySetup& setup);

} // namespace pellavo::engine
