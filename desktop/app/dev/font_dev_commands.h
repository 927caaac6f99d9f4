// Fonts for a proof run: the registry and the installed-font scan, a family put on
// the current slide as the toolbar's picker puts it, the user's substitutes, and
// the font picker opened, read and closed.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>

namespace pellavo::render {
class FontRegistry;
class SystemFonts;
} // namespace pellavo::render

namespace pellavo::desktop {

// The user's real home: HOME outside an application container (the part before
// "/Library/Containers/" when that comes after the first character); none when
// HOME is unset or empty.
[[nodiscard]] std::optional<QString> realHomeOf(const std::optional<QString>& home);
// The user's own font folder under that home: ~/.local/share/fonts on Linux.
[[nodiscard]] QString userFontFolderOf(const QString& realHome);

class FontDevCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kPickerWaitMs = 1500;

    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
        // The process's registry; the shared one when none.
        render::FontRegistry* registry = nullptr;
        // The installed-font service; may be none.
        std::function<render::SystemFonts*()> systemFonts;
        // Keeps the substitutes' text under "desktop_font_substitutes"; none: no table.
        std::function<void(const QString& text)> storeSubstitutes;
        // HOME; the process environment's when none.
        std::function<std::optional<QString>()> home;
    };

    explicit FontDevCommands(Services services, QObject* parent = nullptr);

    // "fontes", "fonte", "substituta", "seletor", "fecharSeletor".
    bool registerInto(DevRegistry& registry);

    [[nodiscard]] DevJson fontState() const;
    // Every text shown inside a font picker under `root`, in tree order.
    [[nodiscard]] static DevJson pickerRows(QWidget* root);

    model::Future<DevJson> fonts(const DevParams& p);
    model::Future<DevJson> font(const DevParams& p);
    model::Future<DevJson> substitute(const DevParams& p);
    model::Future<DevJson> picker(const DevParams& p);
    model::Future<DevJson> closePicker(const DevParams& p);

private:
    [[nodiscard]] render::FontRegistry& registry() const;
    [[nodiscard]] render::SystemFonts* systemFonts() const;

    devgroup::Reach m_reach;
    Services m_s;
};

} // namespace pellavo::desktop
