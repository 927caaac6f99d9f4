/*
 * Keeps the window's language, fonts and themes in step with the appearance seeds and the
 * desktop's settings. The constructor nests the home view in the root and calls build(), which
 * derives the whole look again from the current seeds. A settings change or the switch timer
 * enters changed(), which rearms the timer and then rebuilds; a desktop change only rebuilds. The
 * close guard holds a check that runs flushLayoutCheck until the destructor takes it out.
 */
#include "desktop/app/desktop_app.h"

#include "desktop/app/desktop_seeds.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "render/pictures/picture_decoder.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QTranslator>
#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo::desktop {

// Without a layout the answer is there at once; otherwise it waits for the write to end. Success
// and failure both reach the same complete(true), so this check never vetoes a close.
model::Future<bool> flushLayoutCheck(ux::UxWindowLayoutController* layout, QObject* context)
{
    model::Promise<bool> out;
    if (!layout) {
        out.complete(true);
        return out.future();
    }
    const model::Future<void> written = model::Future<void>::attempt([&] { return layout->flushBounds(); });
    written.whenDone(context, [out](const model::Future<void>& done) mutable {
        if (auto error = done.error()) {
            qWarning().noquote() << QStringLiteral("janela: falha ao gravar antes de fechar (")
                    + render::PictureDecoder::errorTypeName(error) + QLatin1Char(')');
        }
        out.complete(true);
    });
    return out.future();
}

model::Future<void> nextFrame(QWidget* window)
{
    model::Promise<void> done;
    // The callback is registered before a frame is asked for, so the requested frame cannot pass
    // unnoticed. A null window skips only the repaint; the shared clock is still asked for a
    // frame.
    render::FrameClock::shared().addPostFrameCallback([done]() mutable { done.complete(); });
    if (window)
        window->update();
    render::FrameClock::shared().requestFrame();
    return done.future();
}

// m_host is built from m_system, and members are initialised in declaration order, so m_system
// must stay declared ahead of m_host in the class.
DesktopApp::DesktopApp(QWidget* root, AppearanceSettings* appearance, ux::UxWindowLayoutController* layout,
                       ux::UxCloseGuard* guard, QWidget* home, ox::SystemAppearance* system)
    : QWidget(root)
    , m_root(root)
    , m_appearance(appearance)
    , m_layout(layout)
    , m_guard(guard)
    , m_system(system ? system : &ox::SystemAppearance::instance())
    , m_host(new ux::UxThemeHost(root, m_system))
    , m_switch(new QTimer(this))
{
    setObjectName(QStringLiteral("desktop-app-capture"));
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->addWidget(home);
    // A widget can have only one layout, so one already on the root is reused with its own
    // margins.
    if (!root->layout()) {
        auto* rootLayout = new QVBoxLayout(root);
        rootLayout->setContentsMargins(0, 0, 0, 0);
    }
    root->layout()->addWidget(this);

    if (m_guard) {
        if (!m_guard->isAttached())
            m_guard->attach();
        // The check captures this, so its id is kept for the destructor to remove it; the guard
        // has to outlive this widget.
        m_check = m_guard->addCheck([this] { return flushLayoutCheck(m_layout, this); });
    }
    // One shot is enough because each timeout runs changed(), which works out a fresh delay for
    // the following switch.
    m_switch->setSingleShot(true);
    connect(m_switch, &QTimer::timeout, this, &DesktopApp::changed);
    connect(m_appearance, &AppearanceSettings::changed, this, &DesktopApp::changed);
    connect(m_system, &ox::SystemAppearance::changed, this, [this] { build(); });
    scheduleSwitch();
    build();
    // Every vertical scroll view of the window, now and later, shows the kit's thumb.
    ux::UxScrollBehavior::install(m_root->window());
}

DesktopApp::~DesktopApp()
{
    // The translator leaves the application while it still exists; m_qtTexts deletes it only after
    // this body.
    if (m_qtTexts)
        QCoreApplication::removeTranslator(m_qtTexts.get());
    if (m_guard)
        m_guard->removeCheck(m_check);
}

bool DesktopApp::switchScheduled() const
{
    // scheduleSwitch() stops the timer in the other modes, so an active timer implies the
    // scheduled mode.
    return m_switch->isActive();
}

bool DesktopApp::showsDark() const
{
    return m_host->chosenBrightness() == ox::OxBrightness::dark;
}

void DesktopApp::changed()
{
    scheduleSwitch();
    build();
    // Every vertical scroll view of the window, now and later, shows the kit's thumb.
    ux::UxScrollBehavior::install(m_root->window());
}

void DesktopApp::scheduleSwitch()
{
    // Stopping first means that leaving the scheduled mode leaves no pending switch behind.
    m_switch->stop();
    if (m_appearance->value().themeMode != ox::OxThemeMode::scheduled)
        return;
    // The cap of 24 hours, 86,400,000 ms, keeps the cast within int. At 17:00 the delay is
    // 3,601,000 ms: one hour plus the extra second from msUntilThemeSwitch.
    m_switch->start(int(std::min<qint64>(msUntilThemeSwitch(QDateTime::currentDateTime()), 24LL * 3600 * 1000)));
}

void DesktopApp::build()
{
    const DesktopSeeds& seeds = m_appearance->value();
    const QString tag = localeTagOf(seeds.language);
    const auto locale = l10n::Locale::fromTag(tag);
    if (locale) {
        ox::setLocalizationsScope(m_root, installWindowLocalizations(*locale));
        m_root->setLocale(QLocale(tag));
    }
    // Theme or font changes also come through here, so the translator is replaced only when the
    // tag differs. The tag is stored before loading, so a failed load is not tried again until the
    // language changes.
    if (tag != m_qtTextsTag) {
        m_qtTextsTag = tag;
        if (m_qtTexts)
            QCoreApplication::removeTranslator(m_qtTexts.get());
        m_qtTexts.reset();
        auto texts = std::make_unique<QTranslator>();
        // Loading by QLocale falls back to shorter names, so pt_BR can settle for a plain pt file.
        // If nothing loads, m_qtTexts stays null and Qt shows its built-in texts.
        if (seeds.language != AppLanguages::esperanto
            && texts->load(QLocale(tag), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(texts.get());
            m_qtTexts = std::move(texts);
        }
    }

    ox::ComponentOxScope scope;
    scope.scale = 1.13;
    scope.handedness = ox::OxHandedness::rightHanded;
    scope.extraTopSpacingTitlePosition = ox::OxExtraTopSpacingTitlePosition::bottomLeft;
    scope.iconRendering = ox::OxIconRendering::vector;
    scope.fontFamily = seeds.fontFamily;
    ox::setContextValue(m_root, scope);
    ox::setContextValue(m_root, ox::OxMediaSettings{m_system->reduceMotion()});

    const auto& light = ox::OxThemeVariantPalettes::resolve(ox::OxBrightness::light, seeds.lightThemeVariant);
    const auto& dark = ox::OxThemeVariantPalettes::resolve(ox::OxBrightness::dark, seeds.darkThemeVariant);
    ox::OxThemePalette::setActive(light, dark);
    const QLocale qlocale(tag);
    // The host's platform, or the one the window was given (a proof run's).
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(m_root, false);
    auto theme = [&](ox::OxBrightness b, const ox::OxThemePalette& p) {
        return ux::UxThemeFactory::build(b, seeds.fontFamily, qlocale, p, platform);
    };
    // The scheduled mode is turned into plain light or dark here, by the clock at the moment of
    // building. The result ages, which is why the timer has to bring control back to build().
    ox::OxThemeMode mode = seeds.themeMode;
    if (mode == ox::OxThemeMode::scheduled)
        mode = scheduledIsDark(QTime::currentTime()) ? ox::OxThemeMode::dark : ox::OxThemeMode::light;
    m_highContrast = m_system->highContrast();
    if (m_highContrast) {
        // One light theme on the kit's black-on-white palette serves both brightnesses.
        const auto& contrast = ox::OxThemePalette::highContrastPalette();
        const auto high = ux::UxThemeFactory::build(ox::OxBrightness::light, seeds.fontFamily, QLocale(),
                                                    contrast, platform);
        // Returning here leaves the mode worked out above unused: high contrast overrides the
        // user's choice of light, dark or scheduled.
        m_host->setThemes(high, high, ox::OxThemeMode::light, true);
        return;
    }
    m_host->setThemes(theme(ox::OxBrightness::light, light), theme(ox::OxBrightness::dark, dark), mode, true);
}

} // namespace pellavo::desktop
