// The audience process of a two-display show: started with "--pellavo-publico" and
// its configuration, it takes no lock and reads no preference, opens the stage copy
// the presenter wrote, shows it in the runner's audience window, tells the presenter
// "pronto" (or "falhou" with the reason) and follows the presenter's state messages.
#pragma once

#include "desktop/app/desktop_seeds.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class QApplication;
class QWidget;

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::desktop {

// The developer key of the audience window's media stage.
inline constexpr char kAudienceMediaKey[] = "midia-publico";

struct AudienceConfig {
    QString copy;
    int slides = 0;
    AppLanguages language = AppLanguages::portuguese;
    ox::OxThemeVariant variant = ox::OxThemeVariant::standard;
    ox::OxFontFamily font = ox::OxFontFamily::notoSans;
    bool hidePointer = true;
    QString platform = QStringLiteral("macOS");
    bool measure = false;
    std::optional<std::map<QString, QString>> substitutes;

    // The configuration of an audience launch (at least two arguments, the first
    // "--pellavo-publico", the second a JSON object with a non-empty "copia" and
    // an integer "slides"); none otherwise.
    [[nodiscard]] static std::optional<AudienceConfig> read(const QStringList& arguments);
};

class AudienceEntry {
public:
    // `runner` answers "pellavo/audience"; the presenter's messages arrive on
    // `incoming` (the kit's shared messenger when none). `window` outlives the entry.
    AudienceEntry(ox::BinaryMessenger* runner, QWidget* window, ox::BinaryMessenger* incoming = nullptr);
    ~AudienceEntry();
    AudienceEntry(const AudienceEntry&) = delete;
    AudienceEntry& operator=(const AudienceEntry&) = delete;

    // Starts the entry; its steps finish on the event loop. Messages of the presenter
    // before the stage is shown are dropped.
    void start(const QStringList& arguments);
    // Readies the configuration's interface font before the copy opens;
    // `preloadInterfaceFont` unless replaced before `start`.
    void setFontPreloader(FontPreloader preloader);

    [[nodiscard]] const std::optional<AudienceConfig>& config() const;
    // Null until shown.
    [[nodiscard]] QWidget* stage() const;
    // The presenter's messages the stage could not read (a state without "v" 2, ...).
    [[nodiscard]] int rejectedMessages() const;
    [[nodiscard]] bool isReady() const;

private:
    struct Show;
    std::unique_ptr<Show> m_show;
};

// Runs the audience in `window` (owned by the runner) until the event loop ends;
// `runner` answers "pellavo/audience".
int runAudience(QApplication& app, const QStringList& arguments, ox::BinaryMessenger* runner, QWidget* window);

} // namespace pellavo::desktop
