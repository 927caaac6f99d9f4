// A real window of the kit's controls, one page per group, for looking at the kit
// and driving it from scripts.
//
//   kit_gallery [--page NAME] [--theme light|dark|high-contrast] [--variant NAME]
//               [--font FAMILY] [--locale TAG] [--reduce-motion] [--size WxH]
//               [--prefs FILE] [--screenshot FILE] [--dump] [--script FILE]
//   kit_gallery --palette VARIANT light|dark
//
// Without --theme the desktop's colour scheme decides. --prefs reads a JSON object
// with the same keys as the options ("theme", "variant", "font", "locale",
// "reduceMotion", "page"); options given on the command line win. A script holds
// one step a line: click|rightclick|hover|focus NAME, drag NAME DX DY, key SEQ,
// type TEXT, wait MS, set theme|locale|reduce-motion VALUE, dump, shot FILE, quit.
// With a script the kit clock is manual and `wait` advances it (frames included). Every callback a
// control reports prints "event<TAB>control<TAB>callback<TAB>value". --dump prints
// one JSON object: "windows", "routes", "entries" and "widgets" (each named widget's
// "name", "class", "geometry" [x, y, w, h] in its window, "visible", "focused" and
// "accessible" with "role", "name", "value", "states"). --palette prints each slot
// of a palette: name, ARGB and the four channels.
//
// The texts of the "messages" page, the dialog, the menu and the Cancel tile are
// the catalogue's, in the window's language: `set locale TAG` installs a new
// localizations scope and every one of them changes at once. A live region that
// announces prints "event<TAB>NAME<TAB>announce<TAB>SPOKEN TEXT".
#include "bench/kit_gallery_tiles.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/date_formats.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "render/frames/frame_clock.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMetaEnum>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;
using Json = nlohmann::ordered_json;
using pellavo::bench::TileLook;

namespace {

void report(const QString& control, const QString& callback, const QString& value = QString())
{
    std::printf("event\t%s\t%s\t%s\n", qPrintable(control), qPrintable(callback), qPrintable(value));
    std::fflush(stdout);
}

// A tile with a name, a look and callbacks that report themselves.
UxInteractive* tile(QWidget* parent, const QString& name, const QString& label, TileLook look,
                    UxInteractive::Props props = {}, QSize size = QSize(120, 32))
{
    auto* w = new UxInteractive(parent);
    w->setObjectName(name);
    w->setMinimumSize(size);
    w->setMaximumHeight(size.height());
    props.paint = [label, look](QPainter& p, const UxInteractive& self, UxStates s) {
        bench::paintTile(p, self, s, label, look);
    };
    if (!props.semanticLabel) {
        props.semanticLabel = label;
    }
    w->setProps(std::move(props));
    return w;
}

UxInteractive::Props reporting(const QString& name, bool press = true, bool menu = false)
{
    UxInteractive::Props p;
    if (press) {
        p.onPressed = [name] { report(name, QStringLiteral("onPressed")); };
    }
    if (menu) {
        p.onContextMenu = [name](QPointF at) {
            report(name, QStringLiteral("onContextMenu"), QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
        };
    }
    p.onFocusChange = [name](bool f) { report(name, QStringLiteral("onFocusChange"), f ? "true" : "false"); };
    return p;
}

std::shared_ptr<const DesktopOxLocalizations> kitTexts(const QWidget* w)
{
    return DesktopOxLocalizations::of(localizationsScopeOf(w));
}

// Applies a widget's texts and look from its context, and again whenever a value
// of its context changes (a new language, theme or scope): the owner rebuilds.
class Rebuilt : public QObject {
public:
    Rebuilt(QWidget* widget, std::function<void(QWidget*)> apply)
        : QObject(widget), m_widget(widget), m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
    }
    void apply() { m_apply(m_widget); }
    // Every one under root: lookups need the widget in its window first.
    static void applyAll(QWidget* root)
    {
        // Not a Q_OBJECT: findChildren<Rebuilt*> would take any QObject.
        for (auto* o : root->findChildren<QObject*>()) {
            if (auto* r = dynamic_cast<Rebuilt*>(o)) {
                r->apply();
            }
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType()) {
            apply();
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void(QWidget*)> m_apply;
};

// A kit label named `name` whose text comes from the context.
KitText* catalogueText(QWidget* parent, const QString& name, std::function<QString(const QWidget*)> text,
                       UxTextStyle (*style)(const QWidget*) = &UxTextStyles::body, bool tabular = false,
                       int maxLines = 1, bool live = false)
{
    auto* label = new KitText(parent);
    label->setObjectName(name);
    new Rebuilt(label, [=](QWidget* w) {
        auto s = style(w);
        if (tabular) {
            s = s.withTabularFigures();
        }
        auto p = uxTextProps(s, text(w));
        p.maxLines = maxLines;
        p.liveRegion = live;
        p.alignment = Qt::AlignLeading | Qt::AlignTop;
        static_cast<KitText*>(w)->setProps(p);
    });
    return label;
}

// A tile whose label comes from the context.
UxInteractive* catalogueTile(QWidget* parent, const QString& name, std::function<QString(const QWidget*)> label,
                             TileLook look, UxInteractive::Props props = {}, QSize size = QSize(120, 32))
{
    auto* w = tile(parent, name, QString(), look, props, size);
    new Rebuilt(w, [label, look](QWidget* widget) {
        auto* t = static_cast<UxInteractive*>(widget);
        const QString text = label(t);
        auto p = t->props();
        p.paint = [text, look](QPainter& painter, const UxInteractive& self, UxStates s) {
            bench::paintTile(painter, self, s, text, look);
        };
        p.semanticLabel = text;
        t->setProps(std::move(p));
    });
    return w;
}

// Text drawn in one style preset of the kit.
class TextSample : public QWidget {
public:
    TextSample(QWidget* parent, const QString& name, UxTextStyle (*style)(const QWidget*))
        : QWidget(parent), m_style(style)
    {
        setObjectName(QStringLiteral("text-") + name);
        m_text = name + QStringLiteral(": The quick brown fox, 0123456789");
        setMinimumHeight(26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto s = m_style(this);
        p.setFont(s.font);
        p.setPen(s.color.toQColor());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }
    bool event(QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType()) {
            update();
            return true;
        }
        return QWidget::event(e);
    }

private:
    UxTextStyle (*m_style)(const QWidget*);
    QString m_text;
};

// Paints the palette's surface behind the pages and follows theme changes.
class Surface : public QWidget {
public:
    explicit Surface(QWidget* parent = nullptr, bool muted = false) : QWidget(parent), m_muted(muted) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto palette = OxThemePalette::of(this);
        QPainter(this).fillRect(rect(), (m_muted ? palette.surfaceMuted : palette.surface).toQColor());
    }
    bool event(QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType()) {
            update();
            return true;
        }
        return QWidget::event(e);
    }

private:
    bool m_muted;
};

struct Settings {
    QString page = QStringLiteral("surfaces");
    QString theme;  // empty: the desktop's
    OxThemeVariant variant = OxThemeVariant::standard;
    OxFontFamily font = OxFontFamily::notoSans;
    QString locale = QStringLiteral("en");
    bool reduceMotion = false;
};

class Gallery : public Surface {
public:
    explicit Gallery(const Settings& settings) : m_settings(settings)
    {
        setObjectName(QStringLiteral("gallery"));
        setWindowTitle(QStringLiteral("Kit gallery"));
        m_host = new UxThemeHost(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* side = new Surface(this, true);
        side->setObjectName(QStringLiteral("pages"));
        side->setFixedWidth(160);
        auto* sideLayout = new QVBoxLayout(side);
        m_pages = new QStackedWidget(this);
        layout->addWidget(side);
        layout->addWidget(m_pages, 1);
        addPage(sideLayout, QStringLiteral("surfaces"), surfacesPage());
        addPage(sideLayout, QStringLiteral("palette"), palettePage());
        addPage(sideLayout, QStringLiteral("text"), textPage());
        addPage(sideLayout, QStringLiteral("variants"), variantsPage());
        addPage(sideLayout, QStringLiteral("messages"), messagesPage());
        sideLayout->addStretch(1);
        applyScope();
        if (!applyLocale()) {
            m_settings.locale = QStringLiteral("en");
            applyLocale();
        }
        applyTheme(false);
        showPage(settings.page);
        Rebuilt::applyAll(this);
    }

    void showPage(const QString& name)
    {
        auto it = m_pageIndex.find(name);
        if (it != m_pageIndex.end()) {
            m_pages->setCurrentIndex(it->second);
            m_settings.page = name;
            for (const auto& [pageName, button] : m_pageButtons) {
                auto props = button->props();
                props.selected = pageName == name;
                button->setProps(props);
            }
        }
    }

    void set(const QString& what, const QString& value)
    {
        if (what == QLatin1String("theme")) {
            m_settings.theme = value;
            applyTheme(true);
        } else if (what == QLatin1String("variant")) {
            m_settings.variant = oxThemeVariantFromString(value);
            applyTheme(true);
        } else if (what == QLatin1String("locale")) {
            const QString before = m_settings.locale;
            m_settings.locale = value;
            if (!applyLocale()) {
                m_settings.locale = before;
            }
        } else if (what == QLatin1String("reduce-motion")) {
            m_settings.reduceMotion = value == QLatin1String("true") || value == QLatin1String("1") ||
                                      value == QLatin1String("on");
            applyScope();
        } else if (what == QLatin1String("font")) {
            m_settings.font = oxFontFamilyFromString(value);
            applyScope();
            applyTheme(false);
        }
    }

private:
    void addPage(QVBoxLayout* side, const QString& name, QWidget* page)
    {
        m_pageIndex[name] = m_pages->addWidget(page);
        UxInteractive::Props props;
        props.onPressed = [this, name] {
            report(QStringLiteral("page-") + name, QStringLiteral("onPressed"));
            showPage(name);
        };
        auto* button = tile(this, QStringLiteral("page-") + name, name, TileLook::text, props, QSize(140, 30));
        side->addWidget(button);
        m_pageButtons[name] = button;
    }

    void applyScope()
    {
        ComponentOxScope scope;
        scope.fontFamily = m_settings.font;
        scope.iconRendering = OxIconRendering::vector;
        scope.smallIconVariants = true;
        setContextValue(this, scope);
        if (m_settings.reduceMotion) {
            setContextValue(this, OxMediaSettings{true});
        } else {
            setContextValue(this, OxMediaSettings{SystemAppearance::instance().reduceMotion()});
        }
    }

    // A new localizations scope for the window (and Qt's texts of the language):
    // whoever read the old one hears of it and reads its texts again.
    bool applyLocale()
    {
        const auto locale = l10n::Locale::fromTag(m_settings.locale);
        if (!locale || !l10n::isSupportedLanguage(*locale)) {
            std::fprintf(stderr, "kit_gallery: unsupported locale %s\n", qPrintable(m_settings.locale));
            return false;
        }
        setLocalizationsScope(this, desktop::installWindowLocalizations(*locale));
        setLocale(QLocale(m_settings.locale));
        return true;
    }

    void applyTheme(bool animate)
    {
        const QLocale locale(m_settings.locale);
        auto build = [&](OxBrightness b, const OxThemePalette& p) {
            return UxThemeFactory::build(b, m_settings.font, locale, p, OxTargetPlatform::linuxDesktop);
        };
        if (m_settings.theme == QLatin1String("high-contrast")) {
            const auto& hc = OxThemePalette::highContrastPalette();
            m_host->setThemes(build(OxBrightness::light, hc), build(OxBrightness::dark, hc), OxThemeMode::light,
                              animate);
            return;
        }
        const auto& light = OxThemeVariantPalettes::resolve(OxBrightness::light, m_settings.variant);
        const auto& dark = OxThemeVariantPalettes::resolve(OxBrightness::dark, m_settings.variant);
        OxThemePalette::setActive(light, dark);
        // A variant of one brightness shows in that brightness unless a theme is named.
        OxThemeMode mode = OxThemeMode::system;
        if (m_settings.theme == QLatin1String("light")) {
            mode = OxThemeMode::light;
        } else if (m_settings.theme == QLatin1String("dark")) {
            mode = OxThemeMode::dark;
        } else if (m_settings.variant != OxThemeVariant::standard) {
            mode = isDarkVariant(m_settings.variant) ? OxThemeMode::dark : OxThemeMode::light;
        }
        m_host->setThemes(build(OxBrightness::light, light), build(OxBrightness::dark, dark), mode, animate);
    }

    QWidget* surfacesPage()
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-surfaces-body"));
        auto* grid = new QGridLayout(page);
        grid->setSpacing(12);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->addWidget(catalogueTile(
                            page, QStringLiteral("save"),
                            [](const QWidget* w) { return desktop::AppLocalizations::of(localizationsScopeOf(w))->menuSave(); },
                            TileLook::primary, reporting(QStringLiteral("save"))),
                        0, 0);
        grid->addWidget(catalogueTile(
                            page, QStringLiteral("cancel"), [](const QWidget* w) { return kitTexts(w)->cancel(); },
                            TileLook::secondary, reporting(QStringLiteral("cancel"))),
                        0, 1);
        grid->addWidget(tile(page, QStringLiteral("details"), QStringLiteral("Details"), TileLook::text,
                             reporting(QStringLiteral("details"))), 0, 2);
        grid->addWidget(tile(page, QStringLiteral("unavailable"), QStringLiteral("Unavailable"), TileLook::secondary,
                             reporting(QStringLiteral("unavailable"), false)), 1, 0);
        auto selected = reporting(QStringLiteral("selected"));
        selected.selected = true;
        grid->addWidget(tile(page, QStringLiteral("selected"), QStringLiteral("Selected"), TileLook::secondary,
                             selected), 1, 1);
        auto twice = reporting(QStringLiteral("twice"));
        twice.onDoubleTap = [] { report(QStringLiteral("twice"), QStringLiteral("onDoubleTap")); };
        grid->addWidget(tile(page, QStringLiteral("twice"), QStringLiteral("Double-click me"), TileLook::secondary,
                             twice), 1, 2);

        auto menuProps = reporting(QStringLiteral("menu-owner"), true, false);
        auto* owner = tile(page, QStringLiteral("menu-owner"), QStringLiteral("Right-click me"), TileLook::secondary,
                           {}, QSize(140, 32));
        menuProps.paint = owner->props().paint;
        menuProps.semanticLabel = QStringLiteral("Right-click me");
        menuProps.onContextMenu = [this, owner](QPointF at) {
            report(QStringLiteral("menu-owner"), QStringLiteral("onContextMenu"),
                   QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
            openMenu(owner, owner->window()->mapFromGlobal(at.toPoint()));
        };
        owner->setProps(menuProps);
        grid->addWidget(owner, 2, 0);
        UxInteractive::Props dialog = reporting(QStringLiteral("open-dialog"));
        dialog.onPressed = [this] {
            report(QStringLiteral("open-dialog"), QStringLiteral("onPressed"));
            openDialog();
        };
        grid->addWidget(tile(page, QStringLiteral("open-dialog"), QStringLiteral("Open dialog…"), TileLook::primary,
                             dialog, QSize(140, 32)), 2, 1);
        grid->setRowStretch(3, 1);
        grid->setColumnStretch(3, 1);
        return page;
    }

    void openMenu(QWidget* anchor, QPoint at)
    {
        auto* menu = new Surface(nullptr, false);
        menu->setObjectName(QStringLiteral("menu"));
        auto* layout = new QVBoxLayout(menu);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(0);
        auto* host = OverlayHost::of(anchor);
        OverlayRoute::Props props;
        props.kind = OverlayRoute::Kind::popup;
        props.place = [at](const QRect& area, const QWidget& content) {
            QRect r(at, content.sizeHint());
            r.moveRight(std::min(r.right(), area.right()));
            r.moveBottom(std::min(r.bottom(), area.bottom()));
            return r;
        };
        auto* route = new OverlayRoute(menu, props);
        route->setObjectName(QStringLiteral("menu-route"));
        using Label = QString (DesktopOxLocalizations::*)() const;
        const std::pair<const char*, Label> items[] = {
            {"cut", &DesktopOxLocalizations::editCut},
            {"copy", &DesktopOxLocalizations::editCopy},
            {"paste", &DesktopOxLocalizations::editPaste},
        };
        for (const auto& [item, label] : items) {
            const QString key = QString::fromLatin1(item);
            const QString name = QStringLiteral("menu-") + key;
            UxInteractive::Props p;
            p.onPressed = [name, route, key] {
                report(name, QStringLiteral("onPressed"));
                route->popWith(key);
            };
            layout->addWidget(catalogueTile(
                menu, name, [label = label](const QWidget* w) { return (*kitTexts(w).*label)(); }, TileLook::text, p,
                QSize(140, 28)));
        }
        host->pushFor<QString>(route).then(this, [](const std::optional<QString>& r) {
            report(QStringLiteral("menu-route"), QStringLiteral("result"), r ? *r : QStringLiteral("none"));
        });
        Rebuilt::applyAll(route);
    }

    void openDialog()
    {
        auto* body = new Surface(nullptr, false);
        body->setObjectName(QStringLiteral("dialog"));
        body->setMinimumSize(320, 150);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(20, 20, 20, 20);
        body->setMinimumWidth(420);
        layout->addWidget(catalogueText(body, QStringLiteral("dialog-title"),
                                        [](const QWidget* w) { return kitTexts(w)->leaveGuardTitle(); },
                                        &UxTextStyles::title));
        layout->addWidget(catalogueText(body, QStringLiteral("dialog-message"),
                                        [](const QWidget* w) { return kitTexts(w)->leaveGuardMessage(); },
                                        &UxTextStyles::body, false, 0));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        OverlayRoute::Props props;
        auto* route = new OverlayRoute(body, props);
        route->setObjectName(QStringLiteral("dialog-route"));
        UxInteractive::Props ok;
        ok.onPressed = [route] {
            report(QStringLiteral("dialog-ok"), QStringLiteral("onPressed"));
            route->popWith(QStringLiteral("ok"));
        };
        UxInteractive::Props cancel;
        cancel.onPressed = [route] {
            report(QStringLiteral("dialog-cancel"), QStringLiteral("onPressed"));
            route->popWith(QStringLiteral("cancel"));
        };
        row->addWidget(catalogueTile(body, QStringLiteral("dialog-cancel"),
                                     [](const QWidget* w) { return kitTexts(w)->cancel(); }, TileLook::secondary,
                                     cancel, QSize(96, 32)));
        row->addWidget(catalogueTile(body, QStringLiteral("dialog-ok"),
                                     [](const QWidget* w) { return kitTexts(w)->ok(); }, TileLook::primary, ok,
                                     QSize(96, 32)));
        layout->addLayout(row);
        OverlayHost::of(this)->pushFor<QString>(route).then(this, [](const std::optional<QString>& r) {
            report(QStringLiteral("dialog-route"), QStringLiteral("result"), r ? *r : QStringLiteral("none"));
        });
        Rebuilt::applyAll(route);
    }

    QWidget* palettePage()
    {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setSpacing(8);
        grid->setContentsMargins(24, 24, 24, 24);
        int i = 0;
        for (const auto& slot : OxThemePalette::colorSlots()) {
            const QString name = QString::fromLatin1(slot.name);
            auto* w = new UxInteractive(page);
            w->setObjectName(QStringLiteral("slot-") + name);
            w->setMinimumSize(150, 52);
            UxInteractive::Props p;
            auto member = slot.member;
            p.semanticLabel = name;
            p.paint = [name, member](QPainter& painter, const UxInteractive& self, UxStates s) {
                const auto palette = OxThemePalette::of(&self);
                const OxColor c = palette.*member;
                QRectF r = QRectF(self.rect()).adjusted(1, 1, -1, -22);
                painter.fillRect(r, c.toQColor());
                painter.setPen(QPen(palette.configTileDivider.toQColor(), 1));
                painter.drawRect(r);
                const auto style = UxTextStyles::caption(&self);
                painter.setFont(style.font);
                painter.setPen(style.color.toQColor());
                painter.drawText(QRectF(0, self.height() - 20, self.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                                 name + QLatin1Char(' ') + c.toHex());
                (void)s;
            };
            w->setProps(p);
            grid->addWidget(w, i / 4, i % 4);
            ++i;
        }
        grid->setRowStretch(i / 4 + 1, 1);
        return page;
    }

    QWidget* textPage()
    {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(24, 24, 24, 24);
        const std::pair<const char*, UxTextStyle (*)(const QWidget*)> presets[] = {
            {"label", &UxTextStyles::label},   {"body", &UxTextStyles::body},   {"strong", &UxTextStyles::strong},
            {"header", &UxTextStyles::header}, {"title", &UxTextStyles::title}, {"caption", &UxTextStyles::caption},
            {"small", &UxTextStyles::small},
        };
        for (const auto& [name, style] : presets) {
            layout->addWidget(new TextSample(page, QString::fromLatin1(name), style));
        }
        // The font's own figures above, the kit's tabular ones below: the columns
        // of the lower pair line up whatever the font.
        for (bool tabular : {false, true}) {
            for (const char* digits : {"11:11 1.111 111 %", "88:88 8.888 888 %"}) {
                const QString text = QString::fromLatin1(digits);
                auto* sample = new KitText(page);
                sample->setObjectName(tabular ? QStringLiteral("figures-tabular") : QStringLiteral("figures-font"));
                new Rebuilt(sample, [text, tabular](QWidget* w) {
                    auto style = UxTextStyles::sized(w, 20);
                    if (tabular) {
                        style = style.withTabularFigures();
                    }
                    static_cast<KitText*>(w)->setProps(uxTextProps(style, text));
                });
                layout->addWidget(sample);
            }
        }
        layout->addStretch(1);
        return page;
    }

    // Messages of the four classes as the window's language has them, with the
    // key each shows; a date of the date service; a live percentage.
    QWidget* messagesPage()
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-messages-body"));
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(6);
        using Text = std::function<QString(const QWidget*)>;
        auto kit = [](QString (DesktopOxLocalizations::*m)() const) -> Text {
            return [m](const QWidget* w) { return (*kitTexts(w).*m)(); };
        };
        auto component = [](const QWidget* w) { return ComponentOxLocalizations::of(localizationsScopeOf(w)); };
        auto app = [](const QWidget* w) { return desktop::AppLocalizations::of(localizationsScopeOf(w)); };
        auto core = [](const QWidget* w) { return core::PellavoCoreLocalizations::of(localizationsScopeOf(w)); };
        struct Row {
            const char* key;
            Text text;
            bool tabular = false;
            int maxLines = 1;
            bool live = false;
        };
        const Row rows[] = {
            {"ok", kit(&DesktopOxLocalizations::ok)},
            {"cancel", kit(&DesktopOxLocalizations::cancel)},
            {"close", kit(&DesktopOxLocalizations::close)},
            {"settings", kit(&DesktopOxLocalizations::settings)},
            {"searchLabel", kit(&DesktopOxLocalizations::searchLabel)},
            {"skeletonLoading", kit(&DesktopOxLocalizations::skeletonLoading)},
            {"dropZoneLabel", kit(&DesktopOxLocalizations::dropZoneLabel)},
            {"inlineRenameHint", kit(&DesktopOxLocalizations::inlineRenameHint)},
            {"shortcutsDialogTitle", kit(&DesktopOxLocalizations::shortcutsDialogTitle)},
            {"colorPickerAreaValue", [](const QWidget* w) { return kitTexts(w)->colorPickerAreaValue(40, 75); }, true},
            {"columnResizeLabel", [](const QWidget* w) { return kitTexts(w)->columnResizeLabel(QStringLiteral("<b>Notes</b>")); }},
            {"tabPositionLabel",
             [component](const QWidget* w) { return component(w)->tabPositionLabel(QStringLiteral("Notes"), 2, 5); },
             true},
            {"menuUndoAction", [app, core](const QWidget* w) { return app(w)->menuUndoAction(core(w)->undoMoveObjects(3)); }},
            {"undoDeleteSlides", [core](const QWidget* w) { return core(w)->undoDeleteSlides(21); }, true},
            {"yMMMMd",
             [](const QWidget* w) {
                 const auto* scope = localizationsScopeOf(w);
                 const QString name = scope ? scope->locale().name() : QStringLiteral("en");
                 return l10n::formatDate(name, QStringLiteral("yMMMMd"),
                                         QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC));
             }},
            {"percentLabel", [this, component](const QWidget* w) { return component(w)->percentLabel(m_percent); }, true, 1,
             true},
            {"leaveGuardMessage", kit(&DesktopOxLocalizations::leaveGuardMessage), false, 0},
        };
        int r = 0;
        for (const auto& row : rows) {
            const QString key = QString::fromLatin1(row.key);
            auto* caption = new KitText(page);
            caption->setObjectName(QStringLiteral("key-") + key);
            new Rebuilt(caption, [key](QWidget* w) {
                auto p = uxTextProps(UxTextStyles::caption(w), key);
                p.alignment = Qt::AlignLeading | Qt::AlignTop;
                static_cast<KitText*>(w)->setProps(p);
            });
            auto* text = catalogueText(page, QStringLiteral("msg-") + key, row.text, &UxTextStyles::body, row.tabular,
                                       row.maxLines, row.live);
            text->setMinimumWidth(480);
            if (row.live) {
                m_percentText = text;
            }
            grid->addWidget(caption, r, 0);
            grid->addWidget(text, r, 1);
            ++r;
        }
        UxInteractive::Props more;
        more.onPressed = [this] {
            report(QStringLiteral("progress-more"), QStringLiteral("onPressed"));
            m_percent = std::min(100, m_percent + 10);
            Rebuilt::applyAll(m_percentText);
        };
        grid->addWidget(tile(page, QStringLiteral("progress-more"), QStringLiteral("+10"), TileLook::secondary, more,
                             QSize(64, 28)),
                        r, 1, Qt::AlignLeading);
        grid->setRowStretch(r + 1, 1);
        grid->setColumnStretch(2, 1);
        return page;
    }

    QWidget* variantsPage()
    {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setSpacing(8);
        grid->setContentsMargins(24, 24, 24, 24);
        for (int i = 0; i < kOxThemeVariantCount; ++i) {
            const auto variant = static_cast<OxThemeVariant>(i);
            const QString name = nameOf(variant);
            UxInteractive::Props p;
            p.semanticLabel = name;
            p.onPressed = [this, name] {
                report(QStringLiteral("variant-") + name, QStringLiteral("onPressed"), name);
                set(QStringLiteral("variant"), name);
            };
            p.paint = [variant, name](QPainter& painter, const UxInteractive& self, UxStates s) {
                const auto here = OxThemePalette::of(&self);
                const auto& sample = OxThemeVariantPalettes::resolve(
                    isDarkVariant(variant) ? OxBrightness::dark : OxBrightness::light, variant);
                painter.setRenderHint(QPainter::Antialiasing);
                const QRectF card = QRectF(0, 0, 104, 68).adjusted(1, 1, -1, -1);
                QPainterPath path;
                path.addRoundedRect(card, 8, 8);
                painter.fillPath(path, sample.surface.toQColor());
                painter.setPen(QPen((s.focused ? here.accent : s.hovered ? sample.textMuted : sample.configTileDivider)
                                        .toQColor(),
                                    s.focused ? 2 : 1));
                painter.drawPath(path);
                painter.fillRect(QRectF(9, 9, 48, 7), sample.foreground.toQColor());
                painter.fillRect(QRectF(9, 20, 66, 18), sample.surfaceMuted.toQColor());
                const OxColor dots[] = {sample.textMuted, sample.accent, sample.textMuted, sample.textMuted};
                for (int d = 0; d < 4; ++d) {
                    painter.fillRect(QRectF(12 + d * 14, 23, 12, 12), dots[d].toQColor());
                }
                painter.fillRect(QRectF(9, 54, 64, 5), sample.textMuted.toQColor());
                const auto style = UxTextStyles::body(&self);
                painter.setFont(style.font);
                painter.setPen(style.color.toQColor());
                painter.drawText(QRectF(0, 72, 104, 20), Qt::AlignCenter, name);
            };
            auto* w = new UxInteractive(page);
            w->setObjectName(QStringLiteral("variant-") + name);
            w->setFixedSize(104, 94);
            w->setProps(p);
            grid->addWidget(w, i / 6, i % 6);
        }
        grid->setRowStretch(kOxThemeVariantCount / 6 + 1, 1);
        grid->setColumnStretch(6, 1);
        return page;
    }

    Settings m_settings;
    int m_percent = 40;
    KitText* m_percentText = nullptr;
    UxThemeHost* m_host;
    QStackedWidget* m_pages;
    std::map<QString, int> m_pageIndex;
    std::map<QString, UxInteractive*> m_pageButtons;
};

QString roleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

Json geometryIn(QWidget* w)
{
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return Json::array({at.x(), at.y(), w->width(), w->height()});
}

Json dump(QWidget* window)
{
    Json out;
    out["windows"] = Json::array();
    Json win;
    win["title"] = window->windowTitle().toStdString();
    win["geometry"] = Json::array({window->x(), window->y(), window->width(), window->height()});
    win["active"] = window->isActiveWindow();
    win["brightness"] = OxThemePalette::of(window, false).surface.r < 0.5 ? "dark" : "light";
    out["windows"].push_back(win);
    auto* host = OverlayHost::of(window);
    out["routes"] = Json::array();
    for (auto* r : host->routes()) {
        Json route;
        route["name"] = r->objectName().toStdString();
        route["kind"] = r->props().kind == OverlayRoute::Kind::modal ? "modal" : "popup";
        route["dismissible"] = r->props().dismissible;
        route["geometry"] = geometryIn(r->content());
        out["routes"].push_back(route);
    }
    out["entries"] = Json::array();
    for (auto* e : host->entries()) {
        Json entry;
        entry["name"] = e->objectName().toStdString();
        entry["geometry"] = geometryIn(e);
        out["entries"].push_back(entry);
    }
    out["widgets"] = Json::array();
    const auto all = window->findChildren<QWidget*>();
    for (auto* w : all) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
            w->objectName() == QLatin1String("UxInteractive")) {
            continue;
        }
        Json item;
        item["name"] = w->objectName().toStdString();
        item["class"] = w->metaObject()->className();
        item["geometry"] = geometryIn(w);
        item["visible"] = w->isVisible();
        item["focused"] = w->hasFocus();
        Json acc;
        if (auto* iface = QAccessible::queryAccessibleInterface(w)) {
            acc["role"] = roleName(iface->role()).toStdString();
            acc["name"] = iface->text(QAccessible::Name).toStdString();
            acc["value"] = iface->text(QAccessible::Value).toStdString();
            const auto st = iface->state();
            Json states = Json::array();
            const std::pair<bool, const char*> flags[] = {
                {bool(st.disabled), "disabled"}, {bool(st.focusable), "focusable"}, {bool(st.focused), "focused"},
                {bool(st.selected), "selected"}, {bool(st.checked), "checked"},     {bool(st.pressed), "pressed"},
                {bool(st.invisible), "invisible"},
            };
            for (const auto& [on, flag] : flags) {
                if (on) {
                    states.push_back(flag);
                }
            }
            acc["states"] = states;
        }
        item["accessible"] = acc;
        out["widgets"].push_back(item);
    }
    return out;
}

void printDump(QWidget* window)
{
    std::printf("%s\n", dump(window).dump().c_str());
    std::fflush(stdout);
}

bool shot(QWidget* window, const QString& file)
{
    const QPixmap pixmap = window->grab();
    return pixmap.save(file);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

QWidget* named(QWidget* window, const QString& name)
{
    if (window->objectName() == name) {
        return window;
    }
    auto found = window->findChildren<QWidget*>(name);
    // The last made is the one on top (a route pushed later).
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if ((*it)->isVisible()) {
            return *it;
        }
    }
    return found.isEmpty() ? nullptr : found.back();
}

int runScript(Gallery& gallery, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "kit_gallery: cannot read %s\n", qPrintable(path));
        return 2;
    }
    auto& clock = KitClock::shared();
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const int space = line.indexOf(QLatin1Char(' '));
        const QString verb = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1);
        const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        auto target = [&]() -> QWidget* {
            QWidget* w = args.isEmpty() ? nullptr : named(&gallery, args[0]);
            if (!w) {
                std::fprintf(stderr, "kit_gallery: line %d: no widget named %s\n", lineNumber,
                             qPrintable(args.value(0)));
            }
            return w;
        };
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &gallery;
        if (verb == QLatin1String("click") || verb == QLatin1String("rightclick")) {
            if (auto* w = target()) {
                QTest::mouseClick(w, verb == QLatin1String("click") ? Qt::LeftButton : Qt::RightButton, {},
                                  w->rect().center());
            }
        } else if (verb == QLatin1String("hover")) {
            if (auto* w = target()) {
                QTest::mouseMove(w, w->rect().center());
            }
        } else if (verb == QLatin1String("focus")) {
            if (auto* w = target()) {
                w->setFocus(Qt::TabFocusReason);
            }
        } else if (verb == QLatin1String("drag")) {
            if (auto* w = target()) {
                const QPoint from = w->rect().center();
                const QPoint to = from + QPoint(args.value(1).toInt(), args.value(2).toInt());
                QTest::mousePress(w, Qt::LeftButton, {}, from);
                QTest::mouseMove(w, to);
                QTest::mouseRelease(w, Qt::LeftButton, {}, to);
            }
        } else if (verb == QLatin1String("key")) {
            const QKeySequence seq(rest);
            for (int i = 0; i < seq.count(); ++i) {
                const QKeyCombination k = seq[i];
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &gallery, k.key(),
                                k.keyboardModifiers());
            }
        } else if (verb == QLatin1String("type")) {
            QTest::keyClicks(focus, rest);
        } else if (verb == QLatin1String("wait")) {
            clock.advance(rest.toLongLong());
        } else if (verb == QLatin1String("set")) {
            gallery.set(args.value(0), args.value(1));
        } else if (verb == QLatin1String("dump")) {
            settle();
            printDump(&gallery);
        } else if (verb == QLatin1String("shot")) {
            settle();
            if (!shot(&gallery, rest)) {
                std::fprintf(stderr, "kit_gallery: cannot write %s\n", qPrintable(rest));
            }
        } else if (verb == QLatin1String("quit")) {
            return 0;
        } else {
            std::fprintf(stderr, "kit_gallery: line %d: unknown step %s\n", lineNumber, qPrintable(verb));
            return 2;
        }
        settle();
    }
    return 0;
}

int printPalette(const QString& variantName, const QString& brightness)
{
    const auto& p = OxThemeVariantPalettes::resolve(
        brightness == QLatin1String("dark") ? OxBrightness::dark : OxBrightness::light,
        oxThemeVariantFromString(variantName));
    for (const auto& slot : OxThemePalette::colorSlots()) {
        const OxColor c = p.*slot.member;
        std::printf("%s\t%s\t%.6f\t%.6f\t%.6f\t%.6f\n", slot.name, qPrintable(c.toHex()), c.a, c.r, c.g, c.b);
    }
    std::printf("highContrast\t%s\n", p.highContrast ? "true" : "false");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The palette needs no window.
    for (int i = 1; i + 2 < argc; ++i) {
        if (QByteArray(argv[i]) == "--palette") {
            return printPalette(QString::fromUtf8(argv[i + 1]), QString::fromUtf8(argv[i + 2]));
        }
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    Settings settings;
    QString screenshot, script, size = QStringLiteral("1280x820");
    bool doDump = false;

    // Preferences first; options override them.
    const int prefsAt = args.indexOf(QStringLiteral("--prefs"));
    if (prefsAt >= 0) {
        QFile f(args.value(prefsAt + 1));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kit_gallery: cannot read %s\n", qPrintable(args.value(prefsAt + 1)));
            return 2;
        }
        const QJsonObject prefs = QJsonDocument::fromJson(f.readAll()).object();
        settings.theme = prefs.value(QStringLiteral("theme")).toString(settings.theme);
        settings.variant = oxThemeVariantFromString(prefs.value(QStringLiteral("variant")).toString());
        settings.font = oxFontFamilyFromString(prefs.value(QStringLiteral("font")).toString());
        settings.locale = prefs.value(QStringLiteral("locale")).toString(settings.locale);
        settings.reduceMotion = prefs.value(QStringLiteral("reduceMotion")).toBool(false);
        settings.page = prefs.value(QStringLiteral("page")).toString(settings.page);
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&]() { return args.value(++i); };
        if (a == QLatin1String("--page")) {
            settings.page = next();
        } else if (a == QLatin1String("--theme")) {
            settings.theme = next();
        } else if (a == QLatin1String("--variant")) {
            settings.variant = oxThemeVariantFromString(next());
        } else if (a == QLatin1String("--font")) {
            settings.font = oxFontFamilyFromString(next());
        } else if (a == QLatin1String("--locale")) {
            settings.locale = next();
        } else if (a == QLatin1String("--reduce-motion")) {
            settings.reduceMotion = true;
        } else if (a == QLatin1String("--size")) {
            size = next();
        } else if (a == QLatin1String("--prefs")) {
            next();
        } else if (a == QLatin1String("--screenshot")) {
            screenshot = next();
        } else if (a == QLatin1String("--dump")) {
            doDump = true;
        } else if (a == QLatin1String("--script")) {
            script = next();
        } else if (a == QLatin1String("--palette")) {
            next();  // answered before the application starts
            next();
        } else {
            std::fprintf(stderr, "kit_gallery: unknown option %s\n", qPrintable(a));
            return 2;
        }
    }
    OxFonts::ensureLoaded();
    desktop::prepareDateFormatting();
    addLiveRegionObserver([](QObject* region, LiveChange change) {
        auto* node = QAccessible::queryAccessibleInterface(region);
        report(region->objectName(), change == LiveChange::name ? QStringLiteral("announce") : QStringLiteral("announceValue"),
               node ? node->text(change == LiveChange::name ? QAccessible::Name : QAccessible::Value) : QString());
    });
    QApplication::setStyle(UxThemeFactory::createStyle());
    if (!script.isEmpty()) {
        // Kit timers, animations and the frames that run after-frame work all wait for `wait`.
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(render::FrameClock::shared());
    }
    Gallery gallery(settings);
    const QStringList wh = size.split(QLatin1Char('x'));
    gallery.resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 1280, wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 820);
    gallery.show();
    // Under a bare X server no window manager activates it.
    gallery.activateWindow();
    QApplication::setActiveWindow(&gallery);
    settle();
    int rc = 0;
    if (!script.isEmpty()) {
        rc = runScript(gallery, script);
    }
    if (doDump) {
        settle();
        printDump(&gallery);
    }
    if (!screenshot.isEmpty()) {
        settle();
        if (!shot(&gallery, screenshot)) {
            std::fprintf(stderr, "kit_gallery: cannot write %s\n", qPrintable(screenshot));
            rc = 1;
        }
    }
    if (!script.isEmpty() || doDump || !screenshot.isEmpty()) {
        return rc;
    }
    return app.exec();
}
