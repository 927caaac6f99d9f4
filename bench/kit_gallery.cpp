// A real window of the kit's controls, one page per group, for looking at the kit
// and driving it from scripts.
//
//   kit_gallery [--page NAME] [--theme light|dark|high-contrast] [--variant NAME]
//               [--font FAMILY] [--locale TAG] [--reduce-motion] [--size WxH]
//               [--prefs FILE] [--screenshot FILE] [--dump] [--script FILE] [--tabs N]
//               [--rows N] [--fail-save]
//   kit_gallery --palette VARIANT light|dark
//
// Without --theme the desktop's colour scheme decides. --prefs reads a JSON object
// with the same keys as the options ("theme", "variant", "font", "locale",
// "reduceMotion", "page"); options given on the command line win. The "window" page
// binds the gallery as the program's main window and keeps its layout under the
// same file's "desktop_" keys, written back as they change. A script holds
// one step a line: click|rightclick|hover|focus NAME, drag NAME DX DY, key SEQ,
// type TEXT, wait MS, set theme|locale|reduce-motion VALUE, dump, shot FILE,
// close (a close request as the window manager sends it), move X Y (the window, as
// the desktop moves it), quit.
// With a script the kit clock is manual and `wait` advances it (frames included); `hover` moves the
// pointer and returns once the widget has seen it enter. Every callback a
// control reports prints "event<TAB>control<TAB>callback<TAB>value". --dump prints
// one JSON object: "windows", "routes", "entries" and "widgets" (each named widget's
// "name", "class", "geometry" [x, y, w, h] in its window, "visible", "focused" and
// "accessible" with "role", "name", "value", "states"; the tiles of the "icons" page,
// named "icon-" and the value's name, add "placeholder": true for a value the icon
// set has no drawing of). The "buttons" page holds the kit's buttons and opens its
// dialogs ("open-confirm", "open-form"). The "rows" page holds check boxes, radios,
// form rows, sections, list rows, a notice, an empty state and a status bar, each
// reporting as its owner would hear it; the "inspector" page puts them together
// with a skeleton and a toast with Undo (kit_gallery_rows.h). --palette prints each slot
// of a palette: name, ARGB and the four channels.
//
// The texts of the "messages" page, the dialog, the menu and the Cancel tile are
// the catalogue's, in the window's language: `set locale TAG` installs a new
// localizations scope and every one of them changes at once. The "long-texts" tile
// of that page opens a dialog 400 px wide that shows the language's longest title
// and its longest texts, for checking that they wrap and fit. A live region that
// announces prints "event<TAB>NAME<TAB>announce<TAB>SPOKEN TEXT".
#include "bench/kit_gallery_frame.h"
#include "bench/kit_gallery_rows.h"
#include "bench/kit_gallery_grids.h"
#include "bench/kit_gallery_tiles.h"
#include "bench/kit_gallery_values.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/catalogue.h"
#include "l10n/date_formats.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "model/base/worker_pool.h"
#include "render/frames/frame_clock.h"
#include "bench/kit_gallery_window.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme.h"
#include "render/pictures/picture_decoder.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_inline_editable.h"
#include "ux_kit/fields/ux_search_field.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_bar.h"
#include "ux_kit/painters/ux_painters.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/skeleton/ux_skeleton.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"
#include "ux_kit/window/ux_window_drag_area.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;
using Json = nlohmann::ordered_json;
using pellavo::bench::TileLook;

namespace {

// Shows the kit's controls on named pages of one window and prints what their callbacks report as
// tab-separated lines. main merges preferences and options into Settings, builds a Gallery, and
// then runs a script, dumps or captures the window, or enters the event loop. Gallery keeps scope
// and localizations as context values on itself and gives its theme host the themes; Rebuilt
// helpers and handlers of ContextChangedEvent refresh the widgets when these change. Object names
// tie the parts together: pages set them, dump lists them and script steps find widgets by them.
// Catalogue texts appear only once Rebuilt::applyAll has run on widgets already in the window.
void report(const QString& control, const QString& callback, const QString& value = QString())
{
    // An empty value still prints its tab, so a line has four fields in every case. Nothing is
    // escaped here: a caller whose value may hold a line break replaces it first, as fieldsPage
    // does, to keep one event on one line.
    std::printf("event\t%s\t%s\t%s\n", qPrintable(control), qPrintable(callback), qPrintable(value));
    // Output to a pipe is block buffered, so without the flush a process driving the gallery would
    // see events late, or out of step with what it just did.
    std::fflush(stdout);
}

// A tile with a name, a look and callbacks that report themselves.
UxInteractive* tile(QWidget* parent, const QString& name, const QString& label, TileLook look,
                    UxInteractive::Props props = {}, QSize size = QSize(120, 32))
{
    auto* w = new UxInteractive(parent);
    w->setObjectName(name);
    w->setMinimumSize(size);
    // Only the height is capped. With the default size of 120 by 32 a tile is at least 120 wide
    // and may grow with its grid column, but stays 32 high.
    w->setMaximumHeight(size.height());
    // Replaces a paint callback the caller may have passed. Label and look are captured by value,
    // so a tile cannot change its text later without a new callback, which is what catalogueTile
    // installs on each rebuild.
    props.paint = [label, look](QPainter& p, const UxInteractive& self, UxStates s) {
        bench::paintTile(p, self, s, label, look);
    };
    // A semantic label given by the caller wins; otherwise the drawn text doubles as the
    // accessible one, because a painted label is not readable through accessibility by itself.
    if (!props.semanticLabel) {
        props.semanticLabel = label;
    }
    w->setProps(std::move(props));
    return w;
}

// Makes props whose handlers only print. With press false, onPressed stays unset, which is how the
// "unavailable" tile is made. The handlers capture the name by value, so the props can be copied
// and kept after the caller returns. Callers that need more overwrite single handlers and keep the
// rest, such as the focus report.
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

// Looks the scope up from the widget on each call and caches nothing, so a rebuild after a change
// of language reads the new texts. The shared_ptr keeps the texts alive for the caller's whole
// expression.
std::shared_ptr<const DesktopOxLocalizations> kitTexts(const QWidget* w)
{
    return DesktopOxLocalizations::of(localizationsScopeOf(w));
}

// Applies a widget's texts and look from its context, and again whenever a value
// of its context changes (a new language, theme or scope): the owner rebuilds.
class Rebuilt : public QObject {
public:
    // The helper is a child of its widget and is deleted with it, so callers may drop the pointer
    // that new returns, and m_widget stays valid for as long as the helper lives. Nothing is
    // applied here: the first run comes from applyAll or from a context change.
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
            // The search covers descendants of root, and a Rebuilt is a child of its widget, so
            // passing a single label as root reaches the helper of that label. messagesPage relies
            // on this to refresh the percentage alone.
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
        // Returning false lets the widget handle the event as well; the helper only listens.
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
    // The label is empty when returned. Its text, style and line limit are set by the helper
    // below, so a caller that adds such labels to a new route has to run Rebuilt::applyAll once
    // the route is in the window.
    auto* label = new KitText(parent);
    label->setObjectName(name);
    new Rebuilt(label, [=](QWidget* w) {
        auto s = style(w);
        if (tabular) {
            s = s.withTabularFigures();
        }
        auto p = uxTextProps(s, text(w));
        // Callers pass 0 for messages that may wrap onto as many lines as they need, such as the
        // body of a dialog, and leave 1 for single-line captions.
        p.maxLines = maxLines;
        p.liveRegion = live;
        p.alignment = Qt::AlignLeading | Qt::AlignTop;
        // The cast holds because the helper hands back the very widget it was made with, and that
        // is the KitText above.
        static_cast<KitText*>(w)->setProps(p);
    });
    return label;
}

// A tile whose label comes from the context.
UxInteractive* catalogueTile(QWidget* parent, const QString& name, std::function<QString(const QWidget*)> label,
                             TileLook look, UxInteractive::Props props = {}, QSize size = QSize(120, 32))
{
    // Starts with an empty label, since the new widget may not be in a window yet and would find
    // no language there. The helper fills in both the drawn and the accessible text later.
    auto* w = tile(parent, name, QString(), look, props, size);
    new Rebuilt(w, [label, look](QWidget* widget) {
        auto* t = static_cast<UxInteractive*>(widget);
        const QString text = label(t);
        // Starts from the tile's present props, so the callbacks given at creation survive a
        // rebuild; only the paint function and the semantic label are replaced.
        auto p = t->props();
        p.paint = [text, look](QPainter& painter, const UxInteractive& self, UxStates s) {
            bench::paintTile(painter, self, s, text, look);
        };
        p.semanticLabel = text;
        t->setProps(std::move(p));
    });
    return w;
}

// Every message of the four classes in the window's language, filled with
// sample values (a count of 21, which takes a long plural form in most
// languages), longest first; with titlesOnly, only the messages whose key ends
// in "Title".
struct KeyedText {
    QString key;
    QString text;
};

// Appends one entry for each message of one catalogue class, walking its schema by index. Class
// has to offer a static schema() and of(scope). Nothing is cleared first, so longestTexts can call
// this for several classes on the same list.
template <class Class>
void addFilledTexts(const l10n::LocalizationsScope* scope, bool titlesOnly, std::vector<KeyedText>& out)
{
    static const QString sample = QStringLiteral("Quarterly report 2026");
    const l10n::CatalogueSchema& schema = Class::schema();
    const auto instance = Class::of(scope);
    std::vector<l10n::MessageArg> args;
    for (int i = 0; i < schema.messageCount; ++i) {
        const l10n::MessageSchema& m = schema.messages[i];
        const QString key = QString::fromUtf16(m.key);
        // Skips a message before its arguments are built, so a titles-only list costs no
        // formatting of the rest.
        if (titlesOnly && !key.endsWith(QLatin1String("Title"))) {
            continue;
        }
        // The same vector serves all messages; without the clear, the arguments of the previous
        // message would come before this one's.
        args.clear();
        for (int a = 0; a < m.paramCount; ++a) {
            // One sample per parameter, in the order the schema declares them: a title for a
            // string, 1.5 for a number and 21 for anything else. The types have to match the
            // schema, because the formatter gets the arguments by position.
            if (m.paramTypes[a] == l10n::ParamType::string) {
                args.emplace_back(sample);
            } else if (m.paramTypes[a] == l10n::ParamType::number) {
                args.emplace_back(1.5);
            } else {
                args.emplace_back(21);
            }
        }
        // A message without parameters is read straight from the catalogue; only the others go
        // through the formatter with their sample values.
        out.push_back({key, m.paramCount == 0 ? l10n::catalogueMessage(instance->texts(), i)
                                              : l10n::formatCatalogueMessage(schema, instance->texts(), i,
                                                                             args.data(), int(args.size()))});
    }
}

// Fills each list on first use and keeps it until the process ends, under the locale name and the
// titles flag. The returned reference stays valid when other languages are added, because a
// std::map does not move its entries. All calls share this cache, and nothing guards it for use
// from several threads.
const std::vector<KeyedText>& longestTexts(const QWidget* w, bool titlesOnly)
{
    static std::map<std::pair<QString, bool>, std::vector<KeyedText>> cache;
    const auto* scope = localizationsScopeOf(w);
    const QString locale = scope ? scope->locale().name() : QString();
    // operator[] creates an empty list for a new key, so emptiness marks a list that has not been
    // filled. Without a scope the key holds an empty locale name.
    std::vector<KeyedText>& texts = cache[{locale, titlesOnly}];
    if (texts.empty()) {
        addFilledTexts<desktop::AppLocalizations>(scope, titlesOnly, texts);
        addFilledTexts<core::PellavoCoreLocalizations>(scope, titlesOnly, texts);
        addFilledTexts<DesktopOxLocalizations>(scope, titlesOnly, texts);
        addFilledTexts<ComponentOxLocalizations>(scope, titlesOnly, texts);
        // Longest is counted in UTF-16 units, not in drawn pixels, so a shorter text of wide
        // letters may take more room. The stable sort keeps texts of equal length in the order of
        // the classes above, which makes the choice repeatable.
        std::stable_sort(texts.begin(), texts.end(),
                         [](const KeyedText& a, const KeyedText& b) { return a.text.size() > b.text.size(); });
    }
    return texts;
}

// Text drawn in one style preset of the kit.
class TextSample : public QWidget {
public:
    // Keeps the style as a function and not as a value: paintEvent asks for it with this widget,
    // so a repaint is all that a new theme or font needs.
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
        // The text is shortened with an ellipsis to the present width, so a narrow window cuts the
        // sample and never wraps it.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }
    bool event(QEvent* e) override
    {
        // The style is looked up while painting, so there is nothing to recompute here. Without
        // the update the old colours would stay until something else caused a repaint.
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

// One line of text in a style preset of the kit.
class Caption : public QWidget {
public:
    // Draws a text fixed at creation, for labels that are not taken from the catalogue, such as
    // the title of the quit question. It draws the string in full, without shortening it.
    Caption(QWidget* parent, const QString& name, QString text, UxTextStyle (*style)(const QWidget*))
        : QWidget(parent), m_text(std::move(text)), m_style(style)
    {
        setObjectName(name);
        // The text exists only as paint, so the accessible name is what lets a screen reader, and
        // the dump, see it.
        setAccessibleName(m_text);
        setMinimumHeight(28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto s = m_style(this);
        p.setFont(s.font);
        p.setPen(s.color.toQColor());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    UxTextStyle (*m_style)(const QWidget*);
};

QString errorName(std::exception_ptr error)
{
    return render::PictureDecoder::errorTypeName(error);
}

// Paints the palette's surface behind the pages and follows theme changes.
class Surface : public QWidget {
public:
    // The muted form paints surfaceMuted and sets the page list apart from the pages; dialogs and
    // menus use the plain form as their background.
    explicit Surface(QWidget* parent = nullptr, bool muted = false) : QWidget(parent), m_muted(muted) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The palette is taken from the context at each paint and not stored, so the background
        // follows whatever theme applies at this place in the tree.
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

// One icon of the set with its name; a value the set lacks shows the placeholder
// and says so to --dump.
class IconTile : public QWidget {
public:
    IconTile(QWidget* parent, OxIcons icon) : QWidget(parent), m_icon(icon)
    {
        setObjectName(QStringLiteral("icon-") + nameOf(icon));
        // Set on each icon tile, to true or false, because dump prints the property wherever it
        // exists. Widgets without it get no such field.
        setProperty("placeholder", !OxIconAssets::hasDrawing(icon));
        setFixedSize(136, 28);
        setToolTip(textFormOf(icon));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The 16 px icon is centred in the 28 px tile (6 above, 6 below) and ends at x = 20. The
        // name starts at 26 and has width() - 28 = 108 px, which leaves 2 px free on the right; a
        // longer name is elided.
        paintOxIcon(p, QRectF(4, 6, 16, 16), m_icon, OxThemePalette::of(this).icon, ComponentOxScope::of(this),
                    devicePixelRatioF());
        const auto style = UxTextStyles::caption(this);
        p.setFont(style.font);
        p.setPen(style.color.toQColor());
        p.drawText(QRectF(26, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(nameOf(m_icon), Qt::ElideRight, width() - 28));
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
    OxIcons m_icon;
};

// Start values that main fills from the preferences and then from the options. Gallery keeps a
// copy and changes page, theme, variant, font, locale and motion while it runs; tabs, tableRows
// and failSave are read only while the pages are built, so a later change would have no effect.
struct Settings {
    QString page = QStringLiteral("surfaces");
    QString theme;  // empty: the desktop's
    OxThemeVariant variant = OxThemeVariant::standard;
    OxFontFamily font = OxFontFamily::notoSans;
    QString locale = QStringLiteral("en");
    bool reduceMotion = false;
    // The "tabs" and "workspace" pages' document tabs.
    int tabs = 8;
    int tableRows = 1000;   // --rows
    bool failSave = false;  // --fail-save
};

// The window itself. All pages are made once, in the constructor, and wait in a stack, so
// switching pages keeps their state. Scope and localizations are set on this widget, so lookups
// from the pages, menus and dialogs below it end here.
class Gallery : public Surface {
public:
    // Builds the pages first, then applies scope, locale and theme, shows the start page and
    // refreshes the catalogue texts last. Page builders therefore must not read texts from the
    // context directly; they leave that to Rebuilt helpers and paint functions.
    explicit Gallery(const Settings& settings) : m_settings(settings)
    {
        setObjectName(QStringLiteral("gallery"));
        setWindowTitle(QStringLiteral("Kit gallery"));
        // Made before anything else because applyTheme, called further down, uses it without a
        // check.
        m_host = new UxThemeHost(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* side = new Surface(this, true);
        m_side = side;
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
        addPage(sideLayout, QStringLiteral("window"), windowPage());
        addPage(sideLayout, QStringLiteral("icons"), iconsPage());
        addPage(sideLayout, QStringLiteral("buttons"), buttonsPage());
        addPage(sideLayout, QStringLiteral("toasts"), toastsPage());
        addPage(sideLayout, QStringLiteral("popovers"), popoversPage());
        addPage(sideLayout, QStringLiteral("progress"), progressPage());
        addPage(sideLayout, QStringLiteral("fields"), fieldsPage());
        addPage(sideLayout, QStringLiteral("menus"), menusPage());
        // Builders from other headers get report as their callback, so their controls print the
        // same event lines as the pages made here.
        addPage(sideLayout, QStringLiteral("values"), pellavo::bench::valuesGalleryPage(report));
        addPage(sideLayout, QStringLiteral("colour"), pellavo::bench::colourGalleryPage(report));
        // The window frame.
        addPage(sideLayout, QStringLiteral("tabs"), bench::galleryTabsPage(settings.tabs, report));
        addPage(sideLayout, QStringLiteral("scaffold"), bench::galleryScaffoldPage(report));
        addPage(sideLayout, QStringLiteral("toolbar"), bench::galleryToolbarPage(report));
        addPage(sideLayout, QStringLiteral("shortcuts"), bench::galleryShortcutsPage(report));
        addPage(sideLayout, QStringLiteral("workspace"), bench::galleryWorkspacePage(settings.tabs, report));
        addPage(sideLayout, QStringLiteral("rows"), bench::buildRowsPage(report));
        // The second callback lets the page show a toast through the service this window owns. It
        // receives the widget the toast belongs to, and its Undo only prints an event.
        addPage(sideLayout, QStringLiteral("inspector"), bench::buildInspectorPage(report, [this](QWidget* context) {
                    m_toasts.show(context, UxToastKind::info, QStringLiteral("Shape deleted."),
                                  {.onUndo = [] { report(QStringLiteral("inspector-undo"), QStringLiteral("onUndo")); }});
                }));
        addPage(sideLayout, QStringLiteral("table"), bench::galleryTablePage(settings.tableRows, report));
        addPage(sideLayout, QStringLiteral("lists"), bench::galleryListsPage(report));
        addPage(sideLayout, QStringLiteral("settings"), bench::gallerySettingsPage(settings.failSave, report, &m_toasts));
        addPage(sideLayout, QStringLiteral("drop"), bench::galleryDropPage(report));
        sideLayout->addStretch(1);
        applyScope();
        // An unsupported start locale is reported by applyLocale and replaced with "en". Without
        // the second call the window would have no localizations scope at all.
        if (!applyLocale()) {
            m_settings.locale = QStringLiteral("en");
            applyLocale();
        }
        // The first theme is set without animation; there is no earlier look to fade from, and a
        // capture taken right after the start should show the final colours.
        applyTheme(false);
        UxScrollBehavior::install(this);
        showPage(settings.page);
        // The texts of the catalogue labels are filled here, after the pages are in the window and
        // the scope exists.
        Rebuilt::applyAll(this);
    }

    // Switches the stack, the size policies, the page list and the selected button together. It
    // serves the page buttons, the constructor and the script's set step, so all three leave the
    // window in the same state.
    void showPage(const QString& name)
    {
        auto it = m_pageIndex.find(name);
        // An unknown name changes nothing: the current page, the stored page name and the selected
        // button stay as they are, and no message is printed.
        if (it != m_pageIndex.end()) {
            m_pages->setCurrentIndex(it->second);
            // Only the page shown sets the window's smallest size, so --size and a
            // narrowed window hold for it.
            for (int i = 0; i < m_pages->count(); ++i) {
                // A QStackedWidget takes the largest size hint among its pages. The Ignored policy
                // removes a hidden page's hint from that maximum, and Preferred brings it back for
                // the one on show.
                const auto policy = i == it->second ? QSizePolicy::Preferred : QSizePolicy::Ignored;
                m_pages->widget(i)->setSizePolicy(policy, policy);
            }
            m_settings.page = name;
            // The window frame's pages stand for the main window: they fill it.
            static const QStringList frame{QStringLiteral("tabs"), QStringLiteral("scaffold"), QStringLiteral("toolbar"),
                                           QStringLiteral("shortcuts"), QStringLiteral("workspace")};
            // Evaluated on each switch, so the list comes back when an ordinary page follows one
            // of the frame's pages.
            m_side->setVisible(!frame.contains(name));
            for (const auto& [pageName, button] : m_pageButtons) {
                // setProps replaces the whole set, so the present props are copied and only
                // selected changes; otherwise the button would lose its press handler and paint
                // function.
                auto props = button->props();
                props.selected = pageName == name;
                button->setProps(props);
            }
        }
    }

    // Changes one setting while the window runs. A script's set steps and the variant cards both
    // come through here. Each branch stores the value and then applies only what depends on it; a
    // name that matches no branch is ignored.
    void set(const QString& what, const QString& value)
    {
        if (what == QLatin1String("theme")) {
            m_settings.theme = value;
            applyTheme(true);
        } else if (what == QLatin1String("variant")) {
            m_settings.variant = oxThemeVariantFromString(value);
            applyTheme(true);
        } else if (what == QLatin1String("locale")) {
            // applyLocale reads the tag from m_settings, so the new one has to be stored before
            // the call. When the tag is refused, the old one is put back; the old scope is still
            // installed, because applyLocale refuses before it changes anything.
            const QString before = m_settings.locale;
            m_settings.locale = value;
            if (!applyLocale()) {
                m_settings.locale = before;
            }
        } else if (what == QLatin1String("reduce-motion")) {
            // "true", "1" and "on" force reduced motion. Any other value does not force motion on:
            // applyScope then goes back to the desktop's own setting.
            m_settings.reduceMotion = value == QLatin1String("true") || value == QLatin1String("1") ||
                                      value == QLatin1String("on");
            applyScope();
        } else if (what == QLatin1String("page")) {
            // The frame's pages hide the page list; a script leaves them this way.
            showPage(value);
        } else if (what == QLatin1String("font")) {
            // The font family is part of both the scope and the built theme, so both are made
            // again, and the theme changes without a fade.
            m_settings.font = oxFontFamilyFromString(value);
            applyScope();
            applyTheme(false);
        }
    }

    // Binds the gallery as the main window: the layout kept in the prefs file, the
    // close guard with the quit question and the layout flush check.
    void attachWindow(const QString& prefsPath)
    {
        // The gallery owns the storage through the unique_ptr, and UxWindowPrefs gets only the raw
        // pointer. The other objects made here are children of the gallery and need no delete.
        m_storage = std::make_unique<bench::JsonFilePrefsStorage>(prefsPath);
        m_prefs = new UxWindowPrefs(
            m_storage.get(),
            [](std::exception_ptr e) {
                std::fprintf(stderr, "janela: falha nas preferências do leiaute (%s)\n", qPrintable(errorName(e)));
            },
            this);
        m_window = new UxWindow(uxQtWindowPlatform(this), nullptr, this);
        m_guard = new UxCloseGuard(
            m_window,
            [](std::exception_ptr e) {
                std::fprintf(stderr, "janela: falha ao gravar antes de fechar (%s)\n", qPrintable(errorName(e)));
            },
            this);
        // The kept layout arrives through a future, so this function returns before the window is
        // attached. Until the continuation runs, m_layout is null and the close guard has neither
        // its question nor its check. main turns the event loop right after the call so that the
        // steps below happen before a script starts.
        m_prefs->load().then(this, [this](const UxWindowLayout& layout) {
            m_window->attach(layout.bounds, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Kit gallery"));
            // Made after loading because it starts from the loaded layout. The check below reads
            // m_layout, which is set by the time that check is registered.
            m_layout = new UxWindowLayoutController(layout, m_prefs, m_window, this);
            m_guard->addHandler([this] { return askQuit(); });
            m_guard->addCheck([this] {
                // Reported before the flush, so the event tells whether the close found a moved or
                // resized window not yet written.
                report(QStringLiteral("window"), QStringLiteral("layout-flush"),
                       m_layout->hasPendingBounds() ? QStringLiteral("pending") : QStringLiteral("written"));
                // The check answers true only after the flush has finished, so the close waits for
                // the write.
                return m_layout->flushBounds().then(this, [] { return true; });
            });
            // Attached last, with the handler and the check already in place, so the first close
            // request meets both.
            m_guard->attach();
        });
    }

    // Tells runScript that a quit was accepted. QCoreApplication::quit has no effect while no
    // event loop is running, as during a script, so the script loop has to look at this flag.
    [[nodiscard]] bool quitting() const { return m_quitting; }

private:
    // As the runner does when the user quits: ask the window channel, quit unless
    // the answer is "cancel".
    void requestQuit()
    {
        ox::MethodChannel(QStringLiteral("desktop_ox/window"))
            .invokeMethod(this, QStringLiteral("exitRequested"))
            .whenDone(this, [this](const model::Future<QVariant>& reply) {
                // A failed call has no value, and a reply may be empty. Both become an empty
                // string here, which is not "cancel", so a missing answer lets the program quit.
                const QString answer = reply.value().value_or(QVariant()).toString();
                report(QStringLiteral("window"), QStringLiteral("exitRequested"),
                       reply.isFailed() ? QStringLiteral("no reply") : answer);
                if (answer != QLatin1String("cancel")) {
                    // Set before quit so that both ways of running end: exec returns through quit,
                    // and a script stops at its next check of quitting.
                    m_quitting = true;
                    QCoreApplication::quit();
                }
            });
    }

    // Shows the quit question as a route and turns its result into the answer the close guard
    // waits for. The future completes when the route is popped, so the close stays undecided while
    // the question is open.
    model::Future<UxCloseAnswer> askQuit()
    {
        report(QStringLiteral("window"), QStringLiteral("quit-question"), QStringLiteral("asked"));
        auto* body = new Surface(nullptr, false);
        body->setObjectName(QStringLiteral("quit-question"));
        body->setMinimumSize(320, 130);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(new Caption(body, QStringLiteral("quit-title"), QStringLiteral("Quit?"), &UxTextStyles::title));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // Made before the buttons because their callbacks capture it. Each button only pops the
        // route with a word; the decision is taken in one place, in the continuation.
        auto* route = new OverlayRoute(body, OverlayRoute::Props{});
        route->setObjectName(QStringLiteral("quit-route"));
        UxInteractive::Props cancel;
        cancel.onPressed = [route] { route->pop(QStringLiteral("cancel")); };
        UxInteractive::Props quit;
        quit.onPressed = [route] { route->pop(QStringLiteral("quit")); };
        row->addWidget(tile(body, QStringLiteral("quit-cancel"), QStringLiteral("Cancel"), TileLook::secondary, cancel,
                            QSize(96, 32)));
        row->addWidget(tile(body, QStringLiteral("quit-confirm"), QStringLiteral("Quit"), TileLook::primary, quit,
                            QSize(96, 32)));
        layout->addLayout(row);
        return OverlayHost::of(this)->push(route).then(this, [](const RouteResult& r) {
            // Only the word "quit" proceeds. A route closed without a result gives an empty r and
            // counts as cancel, so dismissing the question keeps the window open.
            const bool yes = r && r->toString() == QLatin1String("quit");
            report(QStringLiteral("quit-route"), QStringLiteral("result"), yes ? QStringLiteral("quit") : QStringLiteral("cancel"));
            return yes ? UxCloseAnswer::proceed : UxCloseAnswer::cancel;
        });
    }

    // Builds the menu bar of the "window" page. Its items mostly print their name through said;
    // Quit is different and goes through requestQuit, so it takes the same path as a quit from the
    // desktop. The model also holds the special cases a menu has to draw: shortcuts, icons, a
    // nested menu, and checked and disabled items.
    UxMenuModel windowMenus()
    {
        auto said = [](const QString& name) {
            return [name] { report(QStringLiteral("menu"), name); };
        };
        auto entry = [](const QString& label, std::function<void()> onSelected,
                        std::optional<UxActivator> activator = std::nullopt) {
            UxMenuItem item;
            item.label = label;
            item.onSelected = std::move(onSelected);
            item.activator = std::move(activator);
            return item;
        };
        auto menu = [](const QString& label, std::vector<UxMenuEntry> entries, bool enabled = true) {
            UxSubmenu sub;
            sub.label = label;
            sub.entries = std::move(entries);
            sub.enabled = enabled;
            return sub;
        };
        auto grid = entry(QStringLiteral("Show grid"), said(QStringLiteral("grid")));
        grid.checked = true;
        // A disabled item that carries a reason. Its callback is set too, so an event named
        // "paste-special" in the output would show that the menu let a disabled item through.
        auto paste = entry(QStringLiteral("Paste special"), said(QStringLiteral("paste-special")));
        paste.enabled = false;
        paste.disabledReason = QStringLiteral("Nothing to paste");
        UxMenuModel model;
        model.entries.push_back(
            menu(QStringLiteral("File"),
                 {entry(QStringLiteral("New"), said(QStringLiteral("new")), UxActivator::character(QStringLiteral("n"))),
                  UxMenuDivider{}, UxProvidedMenuItem{UxProvidedMenuItemType::quit},
                  entry(QStringLiteral("Quit"), [this] { requestQuit(); }, UxActivator::character(QStringLiteral("q")))}));
        // Two dividers stand in a row on purpose of the model: they exercise how the menu deals
        // with a group that has no items, next to a checked item and a disabled one.
        model.entries.push_back(menu(QStringLiteral("Edit"),
                                     {entry(QStringLiteral("Select all"), said(QStringLiteral("select-all")),
                                            UxActivator(UxKeyCombo{u'a', false, false, false, true},
                                                        UxKeyCombo{u'a', true})),
                                      UxMenuDivider{}, UxMenuDivider{}, grid, paste}));
        auto zoomIn = entry(QStringLiteral("Zoom in"), said(QStringLiteral("zoom-in")),
                            UxActivator::character(QStringLiteral("+")));
        zoomIn.icon = OxIcons::zoomIn;
        auto zoomOut = entry(QStringLiteral("Zoom out"), said(QStringLiteral("zoom-out")),
                             UxActivator::character(QStringLiteral("-")));
        zoomOut.icon = OxIcons::zoomOut;
        auto actual = entry(QStringLiteral("Actual size"), said(QStringLiteral("actual-size")));
        model.entries.push_back(menu(QStringLiteral("View"), {menu(QStringLiteral("Zoom"), {zoomIn, zoomOut, actual})}));
        // A menu with no entries, disabled as a whole, so the bar also has a title that leads
        // nowhere.
        model.entries.push_back(menu(QStringLiteral("Help"), {}, false));
        return model;
    }

    QWidget* windowPage()
    {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("page-window-body"));
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(24, 16, 24, 24);
        layout->setSpacing(12);
        auto* strip = tile(nullptr, QStringLiteral("window-title"),
                           QStringLiteral("Drag to move the window, double-click to maximise"), TileLook::secondary,
                           {}, QSize(420, 32));
        // The strip is made without a parent and handed to the drag area, and the drag area is
        // what goes into the layout. The script can therefore address the tile and the area by
        // separate names.
        auto* drag = new UxWindowDragArea(strip, body);
        drag->setObjectName(QStringLiteral("window-drag-area"));
        layout->addWidget(drag);
        auto* field = new QLineEdit(body);
        field->setObjectName(QStringLiteral("window-field"));
        field->setPlaceholderText(QStringLiteral("Type here: Ctrl+A selects the text, not the menu item"));
        field->setMinimumWidth(420);
        layout->addWidget(field, 0, Qt::AlignLeft);
        layout->addStretch(1);
        // The menu bar takes the body and is itself returned as the page, so the stack holds the
        // bar with the fields inside it.
        auto* bar = new UxMenuBar(windowMenus(), body);
        bar->setObjectName(QStringLiteral("window-menus"));
        return bar;
    }

    // Puts a page into the stack and a button for it into the list, both under the same name.
    // Names have to be unique, because a second page of the same name would take over the map
    // entries of the first.
    void addPage(QVBoxLayout* side, const QString& name, QWidget* page)
    {
        m_pageIndex[name] = m_pages->addWidget(page);
        UxInteractive::Props props;
        props.onPressed = [this, name] {
            // Reports before switching, so the press comes before any event the newly shown page
            // prints. A script reaches a page with a click on "page-" and its name, for example
            // "page-icons".
            report(QStringLiteral("page-") + name, QStringLiteral("onPressed"));
            showPage(name);
        };
        auto* button = tile(this, QStringLiteral("page-") + name, name, TileLook::text, props, QSize(140, 30));
        side->addWidget(button);
        m_pageButtons[name] = button;
    }

    // Rebuilds the whole scope from the settings each time and sets it on the window. It runs at
    // the start and after a change of font or motion.
    void applyScope()
    {
        ComponentOxScope scope;
        scope.fontFamily = m_settings.font;
        scope.iconRendering = OxIconRendering::vector;
        scope.smallIconVariants = true;
        setContextValue(this, scope);
        // The option can only add to the desktop's wish: when it is off, the desktop's current
        // value is read, so motion may be reduced without it.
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
        // Both tests come before the first change, so a false return leaves scope and locale
        // untouched. A tag may fail because it cannot be parsed or because its language has no
        // catalogue.
        const auto locale = l10n::Locale::fromTag(m_settings.locale);
        if (!locale || !l10n::isSupportedLanguage(*locale)) {
            std::fprintf(stderr, "kit_gallery: unsupported locale %s\n", qPrintable(m_settings.locale));
            return false;
        }
        setLocalizationsScope(this, desktop::installWindowLocalizations(*locale));
        setLocale(QLocale(m_settings.locale));
        return true;
    }

    // Builds a light and a dark theme from the settings and lets the host choose by mode. Both are
    // needed even when one is pinned, because setThemes takes the pair; the locale and font go
    // into the build along with the palette.
    void applyTheme(bool animate)
    {
        const QLocale locale(m_settings.locale);
        auto build = [&](OxBrightness b, const OxThemePalette& p) {
            return UxThemeFactory::build(b, m_settings.font, locale, p, OxTargetPlatform::linuxDesktop);
        };
        // High contrast has a single palette, so it serves both brightnesses and the mode is
        // pinned to light. The return leaves the variant out of it: while this theme is on, a
        // chosen variant is stored but has no effect on the palette.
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
        // A named theme wins over the variant. With no theme named, a dark variant gives dark,
        // another non-standard one gives light, and the standard variant follows the desktop. A
        // theme name that is none of the known ones is treated like no name.
        if (m_settings.theme == QLatin1String("light")) {
            mode = OxThemeMode::light;
        } else if (m_settings.theme == QLatin1String("dark")) {
            mode = OxThemeMode::dark;
        } else if (m_settings.variant != OxThemeVariant::standard) {
            mode = isDarkVariant(m_settings.variant) ? OxThemeMode::dark : OxThemeMode::light;
        }
        m_host->setThemes(build(OxBrightness::light, light), build(OxBrightness::dark, dark), mode, animate);
    }

    // Holds the plain tiles in their states (primary, secondary, text, unavailable, selected,
    // double-click) and the two openers, one for a popup menu and one for a dialog.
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
        // Made without a press handler, so a click on it should print nothing but focus events.
        grid->addWidget(tile(page, QStringLiteral("unavailable"), QStringLiteral("Unavailable"), TileLook::secondary,
                             reporting(QStringLiteral("unavailable"), false)), 1, 0);
        auto selected = reporting(QStringLiteral("selected"));
        selected.selected = true;
        grid->addWidget(tile(page, QStringLiteral("selected"), QStringLiteral("Selected"), TileLook::secondary,
                             selected), 1, 1);
        // Keeps the press handler next to the double-tap one, so the output shows which of the two
        // the control reports for a double click and in what order.
        auto twice = reporting(QStringLiteral("twice"));
        twice.onDoubleTap = [] { report(QStringLiteral("twice"), QStringLiteral("onDoubleTap")); };
        grid->addWidget(tile(page, QStringLiteral("twice"), QStringLiteral("Double-click me"), TileLook::secondary,
                             twice), 1, 2);

        auto menuProps = reporting(QStringLiteral("menu-owner"), true, false);
        auto* owner = tile(page, QStringLiteral("menu-owner"), QStringLiteral("Right-click me"), TileLook::secondary,
                           {}, QSize(140, 32));
        // The menu callback needs the tile's pointer, so the tile is made first with empty props.
        // setProps then replaces the whole set, and the paint function that tile() installed has
        // to be carried over or the tile would be blank.
        menuProps.paint = owner->props().paint;
        menuProps.semanticLabel = QStringLiteral("Right-click me");
        menuProps.onContextMenu = [this, owner](QPointF at) {
            report(QStringLiteral("menu-owner"), QStringLiteral("onContextMenu"),
                   QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
            // The point arrives in global coordinates and is also reported that way; openMenu
            // places its route in the window, so it is mapped first.
            openMenu(owner, owner->window()->mapFromGlobal(at.toPoint()));
        };
        owner->setProps(menuProps);
        grid->addWidget(owner, 2, 0);
        UxInteractive::Props dialog = reporting(QStringLiteral("open-dialog"));
        // Overwrites the handler from reporting, which only prints, and therefore repeats the
        // print before opening the dialog. The focus report stays in place.
        dialog.onPressed = [this] {
            report(QStringLiteral("open-dialog"), QStringLiteral("onPressed"));
            openDialog();
        };
        grid->addWidget(tile(page, QStringLiteral("open-dialog"), QStringLiteral("Open dialog…"), TileLook::primary,
                             dialog, QSize(140, 32)), 2, 1);
        // The empty fourth row and column take all spare room, which keeps the tiles together at
        // the top left.
        grid->setRowStretch(3, 1);
        grid->setColumnStretch(3, 1);
        return page;
    }

    QWidget* iconsPage()
    {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("page-icons-body"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* page = new Surface(nullptr, false);
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(4);
        constexpr int columns = 7;
        // Casts the counter to the enum, so the icon values have to run from 0 to kOxIconCount - 1
        // without gaps. With 7 columns, icon 16 lands in row 2, column 2.
        for (int i = 0; i < kOxIconCount; ++i) {
            grid->addWidget(new IconTile(page, static_cast<OxIcons>(i)), i / columns, i % columns);
        }
        grid->setColumnStretch(columns, 1);
        scroll->setWidget(page);
        return scroll;
    }

    QWidget* buttonsPage()
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-buttons-body"));
        auto* grid = new QGridLayout(page);
        grid->setSpacing(12);
        grid->setContentsMargins(24, 24, 24, 24);
        // Makes, names and places one button. A button without a handler gets one that reports,
        // except "button-disabled", whose missing handler is the point of the sample.
        auto button = [&](const QString& name, UxButton::Props props, int row, int column) {
            if (!props.onPressed && name != QLatin1String("button-disabled")) {
                props.onPressed = [name] { report(name, QStringLiteral("onPressed")); };
            }
            auto* b = new UxButton(std::move(props), page);
            b->setObjectName(name);
            grid->addWidget(b, row, column);
            return b;
        };
        button(QStringLiteral("button-primary"), {.label = QStringLiteral("Save")}, 0, 0);
        button(QStringLiteral("button-secondary"), {.label = QStringLiteral("Cancel"), .kind = UxButtonKind::secondary},
               0, 1);
        button(QStringLiteral("button-text"), {.label = QStringLiteral("Details"), .kind = UxButtonKind::text}, 0, 2);
        button(QStringLiteral("button-default"),
               {.label = QStringLiteral("Default"), .kind = UxButtonKind::secondary, .isDefault = true}, 1, 0);
        button(QStringLiteral("button-disabled"), {.label = QStringLiteral("Unavailable")}, 1, 1);
        button(QStringLiteral("button-icon"),
               {.label = QStringLiteral("Export"), .kind = UxButtonKind::secondary, .icon = OxIcons::exportImage}, 1,
               2);
        auto* narrow = button(QStringLiteral("button-long"),
                              {.label = QStringLiteral("Export the whole presentation as a PDF document"),
                               .kind = UxButtonKind::secondary},
                              2, 0);
        // Fixed at the kit's minimum width so that the long label cannot widen the button and has
        // to be fitted into it.
        narrow->setFixedWidth(UxButton::kMinWidth);

        auto* icons = new QHBoxLayout;
        icons->setSpacing(4);
        const std::tuple<const char*, OxIcons, bool, bool> iconButtons[] = {
            {"iconbutton-bold", OxIcons::textBold, true, true},
            {"iconbutton-italic", OxIcons::textItalic, false, true},
            {"iconbutton-undo", OxIcons::undo, false, true},
            {"iconbutton-disabled", OxIcons::redo, false, false},
        };
        for (const auto& [name, icon, selected, enabled] : iconButtons) {
            UxIconButton::Props props;
            props.icon = icon;
            props.tooltip = nameOf(icon);
            props.selected = selected;
            // Whether an icon button is enabled is expressed by its handler alone:
            // "iconbutton-disabled" simply gets none.
            if (enabled) {
                props.onPressed = [n = QString::fromLatin1(name)] { report(n, QStringLiteral("onPressed")); };
            }
            // Only the undo button carries a shortcut, which gives the page one icon button with a
            // shortcut next to others without.
            if (icon == OxIcons::undo) {
                props.shortcut = UxActivator::character(QStringLiteral("z"));
            }
            auto* b = new UxIconButton(std::move(props), page);
            b->setObjectName(QString::fromLatin1(name));
            icons->addWidget(b);
        }
        icons->addStretch(1);
        grid->addLayout(icons, 2, 1, 1, 2);

        auto* confirm = button(QStringLiteral("open-confirm"), {.label = QStringLiteral("Delete slide…")}, 3, 0);
        // button() has already made this one with a handler that only reports. setButtonProps
        // replaces all props, so the label is repeated here, and the new handler prints its own
        // event before it asks the question. The answer follows later as a "confirm" event.
        confirm->setButtonProps({.label = QStringLiteral("Delete slide…"), .onPressed = [this] {
                                     report(QStringLiteral("open-confirm"), QStringLiteral("onPressed"));
                                     UxConfirmDialog::show(this, QStringLiteral("Delete the slide?"),
                                                           QStringLiteral("The slide and its notes are removed."),
                                                           QStringLiteral("Delete"))
                                         .then(this, [](bool yes) {
                                             report(QStringLiteral("confirm"), QStringLiteral("result"),
                                                    yes ? QStringLiteral("true") : QStringLiteral("false"));
                                         });
                                 }});
        auto* form = button(QStringLiteral("open-form"), {.label = QStringLiteral("Rename…"),
                                                           .kind = UxButtonKind::secondary}, 3, 1);
        form->setButtonProps({.label = QStringLiteral("Rename…"), .onPressed = [this] {
                                  report(QStringLiteral("open-form"), QStringLiteral("onPressed"));
                                  auto* field = new QLineEdit;
                                  field->setObjectName(QStringLiteral("form-name"));
                                  field->setText(QStringLiteral("Slide 3"));
                                  // The button callback may outlive the field, which goes away
                                  // with its dialog. The QPointer turns null in that case, and an
                                  // empty value is returned in place of a read through a dead
                                  // pointer.
                                  QPointer<QLineEdit> read(field);
                                  // The two actions differ in what they pop: Cancel passes no
                                  // result and is reported as "none", while Rename passes the text
                                  // of the field at the moment of the press.
                                  showUxDialog(this, QStringLiteral("Rename slide"),
                                               {{QStringLiteral("Cancel"), [this] { uxPopRoute(this, std::nullopt); },
                                                 UxButtonKind::secondary, false},
                                                {QStringLiteral("Rename"), [this, read] {
                                                     uxPopRoute(this, read ? QVariant(read->text()) : QVariant());
                                                 }, UxButtonKind::primary, true}},
                                               QStringLiteral("The name shows in the slide panel."), field,
                                               UxDialogSize::small)
                                      .then(this, [](const RouteResult& r) {
                                          report(QStringLiteral("form"), QStringLiteral("result"),
                                                 r ? r->toString() : QStringLiteral("none"));
                                      });
                              }, .kind = UxButtonKind::secondary});
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(3, 1);
        return page;
    }

    // Opens a popup menu with its corner at a point given in window coordinates. The chosen item
    // pops the route with its key, and the result is printed once the route has closed.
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
            // Starts with the top left corner at the click and moves the menu back when it would
            // leave the area. With an area whose right edge is 1279, a click at x = 1200 and a
            // content 148 wide, the right edge would be 1347, so the menu moves to 1279 and starts
            // at 1132.
            QRect r(at, content.sizeHint());
            r.moveRight(std::min(r.right(), area.right()));
            r.moveBottom(std::min(r.bottom(), area.bottom()));
            return r;
        };
        auto* route = new OverlayRoute(menu, props);
        route->setObjectName(QStringLiteral("menu-route"));
        using Label = QString (DesktopOxLocalizations::*)() const;
        // Holds the getters and not the texts, so each rebuild asks the catalogue of the current
        // language again and an open menu changes its language too.
        const std::pair<const char*, Label> items[] = {
            {"cut", &DesktopOxLocalizations::editCut},
            {"copy", &DesktopOxLocalizations::editCopy},
            {"paste", &DesktopOxLocalizations::editPaste},
        };
        for (const auto& [item, label] : items) {
            const QString key = QString::fromLatin1(item);
            const QString name = QStringLiteral("menu-") + key;
            UxInteractive::Props p;
            // Route, name and key are captured by value because the loop variables are gone when
            // the item is pressed. The press is printed before the pop, so it precedes the route's
            // result.
            p.onPressed = [name, route, key] {
                report(name, QStringLiteral("onPressed"));
                route->popWith(key);
            };
            layout->addWidget(catalogueTile(
                menu, name, [label = label](const QWidget* w) { return (*kitTexts(w).*label)(); }, TileLook::text, p,
                QSize(140, 28)));
        }
        // A menu closed without a choice gives no value and is reported as "none".
        host->pushFor<QString>(route).then(this, [](const std::optional<QString>& r) {
            report(QStringLiteral("menu-route"), QStringLiteral("result"), r ? *r : QStringLiteral("none"));
        });
        // Has to follow the push: only then are the items in the window, where they can find the
        // localizations scope for their labels.
        Rebuilt::applyAll(route);
    }

    // Opens a modal question with catalogue texts and two buttons. Both buttons report the press
    // and then pop the route with a word, so the output shows a button event followed by the
    // route's result.
    void openDialog()
    {
        auto* body = new Surface(nullptr, false);
        body->setObjectName(QStringLiteral("dialog"));
        body->setMinimumSize(320, 150);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(20, 20, 20, 20);
        // Raises the minimum width of 320 set above to 420; the minimum height of 150 stays.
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
        // Made before the buttons, whose callbacks capture it. The rest of the body is still added
        // to the layout afterwards, since the route is only pushed at the end.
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
        // Run after the push for the labels' sake: outside the window they would find no scope and
        // no text style.
        Rebuilt::applyAll(route);
    }

    // A dialog 400 px wide: the longest title, the three longest texts and the
    // kit's buttons, each text wrapping onto as many lines as it needs.
    void openLongTextsDialog()
    {
        auto* body = new Surface(nullptr, false);
        body->setObjectName(QStringLiteral("long-dialog"));
        body->setFixedWidth(400);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(6);
        // Makes a text source for the label at rank n of the longest texts, giving either the key
        // or the message. It looks the list up at each call, so a new language picks new texts,
        // and it gives an empty string when there are fewer than n + 1.
        auto keyed = [](bool titles, size_t n, bool key) {
            return [titles, n, key](const QWidget* w) {
                const auto& texts = longestTexts(w, titles);
                return n < texts.size() ? (key ? texts[n].key : texts[n].text) : QString();
            };
        };
        layout->addWidget(catalogueText(body, QStringLiteral("long-title-key"), keyed(true, 0, true),
                                        &UxTextStyles::caption));
        layout->addWidget(catalogueText(body, QStringLiteral("long-title"), keyed(true, 0, false), &UxTextStyles::title,
                                        false, 0));
        // Each of the three texts gets its key above it in caption style, so someone who sees a
        // bad wrap knows which message to look for.
        for (size_t n = 0; n < 3; ++n) {
            const QString suffix = QString::number(n);
            layout->addWidget(catalogueText(body, QStringLiteral("long-key-") + suffix, keyed(false, n, true),
                                            &UxTextStyles::caption));
            layout->addWidget(catalogueText(body, QStringLiteral("long-text-") + suffix, keyed(false, n, false),
                                            &UxTextStyles::body, false, 0));
        }
        // Centred at the height its wrapped lines need: the route's own placement
        // asks only for the one-line size hint.
        OverlayRoute::Props props;
        props.place = [](const QRect& area, const QWidget& content) {
            const int width = content.width() > 0 ? content.width() : 400;
            // Asks the content for its height at the real width, which counts the wrapped lines,
            // and caps it at the area: a text block that needs 700 px in an area 600 high gets
            // 600. The width falls back to 400 while the content has none.
            QRect r(QPoint(0, 0), QSize(width, std::min(content.heightForWidth(width), area.height())));
            r.moveCenter(area.center());
            return r;
        };
        auto* route = new OverlayRoute(body, props);
        route->setObjectName(QStringLiteral("long-dialog-route"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        UxInteractive::Props cancel;
        cancel.onPressed = [route] { route->popWith(QStringLiteral("cancel")); };
        UxInteractive::Props ok;
        ok.onPressed = [route] { route->popWith(QStringLiteral("ok")); };
        row->addWidget(catalogueTile(body, QStringLiteral("long-dialog-cancel"),
                                     [](const QWidget* w) { return kitTexts(w)->cancel(); }, TileLook::secondary,
                                     cancel, QSize(96, 32)));
        row->addWidget(catalogueTile(body, QStringLiteral("long-dialog-ok"),
                                     [](const QWidget* w) { return kitTexts(w)->ok(); }, TileLook::primary, ok,
                                     QSize(96, 32)));
        layout->addLayout(row);
        OverlayHost::of(this)->pushFor<QString>(route).then(this, [](const std::optional<QString>& r) {
            report(QStringLiteral("long-dialog-route"), QStringLiteral("result"), r ? *r : QStringLiteral("none"));
        });
        Rebuilt::applyAll(route);
        // The texts arrive after the route placed its content; a resize places it again.
        const QSize size = route->size();
        // A QWidget ignores a resize to the size it already has, so the height goes down by one
        // pixel and back, which gives two real resizes and ends at the original size.
        route->resize(size - QSize(0, 1));
        route->resize(size);
    }

    // Draws one swatch for each slot the palette lists, so a slot added there appears here without
    // a change. The name and hex value under each swatch make it possible to compare the page with
    // the output of --palette.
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
            // Copies the pointer to the palette member out of the loop variable, because the paint
            // function runs long after the loop. It names a field, not a colour, so one function
            // works for whatever palette is active.
            auto member = slot.member;
            p.semanticLabel = name;
            p.paint = [name, member](QPainter& painter, const UxInteractive& self, UxStates s) {
                // Reads the palette of the widget's context at each paint, so the swatch and the
                // printed hex value follow a new theme.
                const auto palette = OxThemePalette::of(&self);
                const OxColor c = palette.*member;
                // Keeps 22 px free at the bottom of the tile; the caption is drawn in the last 20
                // of them.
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
        // i is now the number of slots, so this is a row below the last one used: 10 slots fill
        // rows 0 to 2, and row 3 takes the spare height.
        grid->setRowStretch(i / 4 + 1, 1);
        return page;
    }

    // Shows one line in each style preset and below them two pairs of figures. The presets are
    // passed as functions, so the samples look their style up again when the theme or font
    // changes.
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
            // Ones are usually the narrowest figures and eights among the widest, so two lines of
            // equal length in these digits show at once whether the columns line up.
            for (const char* digits : {"11:11 1.111 111 %", "88:88 8.888 888 %"}) {
                const QString text = QString::fromLatin1(digits);
                auto* sample = new KitText(page);
                // Both lines of a pair share one object name. A script step that uses it reaches
                // the second line, since named() takes the last visible match.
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
        // Turns a getter of the kit's catalogue into a function of a widget, which is what
        // catalogueText expects. The texts object is looked up at each call, not captured.
        auto kit = [](QString (DesktopOxLocalizations::*m)() const) -> Text {
            return [m](const QWidget* w) { return (*kitTexts(w).*m)(); };
        };
        auto component = [](const QWidget* w) { return ComponentOxLocalizations::of(localizationsScopeOf(w)); };
        auto app = [](const QWidget* w) { return desktop::AppLocalizations::of(localizationsScopeOf(w)); };
        auto core = [](const QWidget* w) { return core::PellavoCoreLocalizations::of(localizationsScopeOf(w)); };
        // One line of the table: the message key, shown at the left and used in the object names
        // "key-" and "msg-", and how its text is drawn. maxLines 0 lets the text wrap, and live
        // makes the label a live region.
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
                 // Uses "en" when the widget has no scope yet, so the date service gets a usable
                 // name. The moment itself is fixed and in UTC, so the printed date depends on the
                 // language alone.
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
            // The key is not translated, yet it goes through a helper as well, because its caption
            // style comes from the context and has to be read again after a theme change.
            new Rebuilt(caption, [key](QWidget* w) {
                auto p = uxTextProps(UxTextStyles::caption(w), key);
                p.alignment = Qt::AlignLeading | Qt::AlignTop;
                static_cast<KitText*>(w)->setProps(p);
            });
            auto* text = catalogueText(page, QStringLiteral("msg-") + key, row.text, &UxTextStyles::body, row.tabular,
                                       row.maxLines, row.live);
            text->setMinimumWidth(480);
            // Remembers the one live row, the percentage, for the button below. That row's text
            // function reads m_percent through this, so it shows whatever value is current when it
            // is rebuilt.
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
            // Grows by 10 from the initial 40 and stops at 100, so the sixth press reaches the end
            // and further ones change nothing.
            m_percent = std::min(100, m_percent + 10);
            // Refreshes only the percentage. The label is set during the construction of the page,
            // before this button can be pressed, so the pointer is not null here.
            Rebuilt::applyAll(m_percentText);
        };
        grid->addWidget(tile(page, QStringLiteral("progress-more"), QStringLiteral("+10"), TileLook::secondary, more,
                             QSize(64, 28)),
                        r, 1, Qt::AlignLeading);
        UxInteractive::Props longTexts = reporting(QStringLiteral("long-texts"));
        longTexts.onPressed = [this] {
            report(QStringLiteral("long-texts"), QStringLiteral("onPressed"));
            openLongTextsDialog();
        };
        // The loop left r at the first row after the messages, which the "+10" button took; this
        // moves on by one so the second button gets a row of its own.
        ++r;
        grid->addWidget(tile(page, QStringLiteral("long-texts"), QStringLiteral("Longest texts…"), TileLook::secondary,
                             longTexts, QSize(140, 28)),
                        r, 1, Qt::AlignLeading);
        grid->setRowStretch(r + 1, 1);
        grid->setColumnStretch(2, 1);
        return page;
    }

    // Shows each theme variant as a small card in its own colours; pressing a card applies that
    // variant to the whole window through set(), with the same animation as a script step.
    QWidget* variantsPage()
    {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setSpacing(8);
        grid->setContentsMargins(24, 24, 24, 24);
        // Casts the counter to the enum, so the variants have to run from 0 to
        // kOxThemeVariantCount - 1. They are laid out six to a row: variant 8 goes to row 1,
        // column 2.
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
                // Two palettes are in use: sample colours the card as the variant looks, in the
                // variant's own brightness, while here belongs to the window and colours the focus
                // ring and the name, which must stay readable on the page.
                const auto& sample = OxThemeVariantPalettes::resolve(
                    isDarkVariant(variant) ? OxBrightness::dark : OxBrightness::light, variant);
                painter.setRenderHint(QPainter::Antialiasing);
                const QRectF card = QRectF(0, 0, 104, 68).adjusted(1, 1, -1, -1);
                QPainterPath path;
                path.addRoundedRect(card, 8, 8);
                painter.fillPath(path, sample.surface.toQColor());
                // Focus wins over hover, and only focus gets the 2 px line. The hover and idle
                // lines come from the card's own palette.
                painter.setPen(QPen((s.focused ? here.accent : s.hovered ? sample.textMuted : sample.configTileDivider)
                                        .toQColor(),
                                    s.focused ? 2 : 1));
                painter.drawPath(path);
                painter.fillRect(QRectF(9, 9, 48, 7), sample.foreground.toQColor());
                painter.fillRect(QRectF(9, 20, 66, 18), sample.surfaceMuted.toQColor());
                const OxColor dots[] = {sample.textMuted, sample.accent, sample.textMuted, sample.textMuted};
                // The four squares start at x = 12, 26, 40 and 54 and the last ends at 66, inside
                // the muted bar that runs from 9 to 75. The second one carries the accent colour.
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
            // The card takes the upper 68 px and the name the strip from 72 to 92, which together
            // give the fixed height of 94.
            w->setFixedSize(104, 94);
            w->setProps(p);
            grid->addWidget(w, i / 6, i % 6);
        }
        grid->setRowStretch(kOxThemeVariantCount / 6 + 1, 1);
        grid->setColumnStretch(6, 1);
        return page;
    }

    // Transient messages: one button per kind of toast; the queue prints as it changes.
    QWidget* toastsPage()
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-toasts-body"));
        auto* column = new QVBoxLayout(page);
        column->setSpacing(12);
        column->setContentsMargins(24, 24, 24, 24);
        // Listens to the service and not to this page's buttons, so toasts raised by the inspector
        // or the settings page are printed as well. The line lists the ids of the whole queue,
        // such as "toast-3 toast-4", and is empty when the last one has gone.
        connect(&m_toasts, &UxToastService::toastsChanged, this, [this] {
            QStringList ids;
            for (const auto& t : m_toasts.toasts()) {
                ids << QStringLiteral("toast-%1").arg(t.id);
            }
            report(QStringLiteral("toasts"), QStringLiteral("shown"), ids.join(u' '));
        });
        // Makes a button that reports its press and then runs show. Both are captured by value
        // because the handler outlives this call.
        auto button = [&](const QString& name, const QString& label, std::function<void()> show) {
            auto* b = new UxButton({.label = label, .onPressed = [name, show] {
                                        report(name, QStringLiteral("onPressed"));
                                        show();
                                    },
                                    .kind = UxButtonKind::secondary},
                                   page);
            b->setObjectName(name);
            column->addWidget(b, 0, Qt::AlignLeft);
        };
        using namespace std::chrono_literals;
        button(QStringLiteral("toast-info"), QStringLiteral("Info toast (5 s)"), [this] {
            m_toasts.show(this, UxToastKind::info, QStringLiteral("Slide duplicated."), {.duration = 5s});
        });
        button(QStringLiteral("toast-error"), QStringLiteral("Error toast"), [this] {
            m_toasts.show(this, UxToastKind::error,
                          QStringLiteral("The presentation could not be saved. The disk is full."));
        });
        button(QStringLiteral("toast-sticky"), QStringLiteral("Sticky toast"), [this] {
            // A duration of zero asks for a toast that stays until it is dismissed; the error
            // toast above passes no duration and takes the service's default.
            m_toasts.show(this, UxToastKind::success, QStringLiteral("Export finished."), {.duration = 0s});
        });
        button(QStringLiteral("toast-undo"), QStringLiteral("Toast with Undo"), [this] {
            m_toasts.show(this, UxToastKind::info, QStringLiteral("3 slides deleted."),
                          {.onUndo = [] { report(QStringLiteral("toast-undo"), QStringLiteral("onUndo")); }});
        });
        column->addStretch(1);
        return page;
    }

    // Two anchors in opposite corners, each opening a 300 x 200 popover.
    QWidget* popoversPage()
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-popovers-body"));
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(8, 8, 8, 8);
        // The handler needs the button it belongs to as the popover's anchor, so the button is
        // made first and gets its handler through a second set of props, in which label and kind
        // are repeated.
        auto anchor = [&](const QString& name, int row, int column, Qt::Alignment align) {
            auto* b = new UxButton({.label = name, .kind = UxButtonKind::secondary}, page);
            b->setObjectName(name);
            b->setButtonProps({.label = name, .onPressed = [name, b] {
                                   report(name, QStringLiteral("onPressed"));
                                   showUxPopover(
                                       b,
                                       [](QWidget* parent) {
                                           auto* content = new QWidget(parent);
                                           content->setObjectName(QStringLiteral("popover-content"));
                                           // A fixed size makes the placement predictable: the
                                           // popover has to find room for 300 by 200 from each
                                           // corner of the page.
                                           content->setFixedSize(300, 200);
                                           auto* inside = new QVBoxLayout(content);
                                           auto* choose = new UxButton(
                                               {.label = QStringLiteral("Choose"),
                                                .onPressed = [content] { uxPopRoute(content, QVariant(QStringLiteral("chosen"))); }},
                                               content);
                                           choose->setObjectName(QStringLiteral("popover-choose"));
                                           inside->addWidget(choose, 0, Qt::AlignCenter);
                                           return content;
                                       },
                                       QStringLiteral("Popover"), std::nullopt)
                                       .then(b, [name](const RouteResult& r) {
                                           report(name, QStringLiteral("result"),
                                                  r ? r->toString() : QStringLiteral("none"));
                                       });
                               },
                               .kind = UxButtonKind::secondary});
            grid->addWidget(b, row, column, align);
        };
        anchor(QStringLiteral("pop-top-left"), 0, 0, Qt::AlignLeft | Qt::AlignTop);
        anchor(QStringLiteral("pop-bottom-right"), 1, 1, Qt::AlignRight | Qt::AlignBottom);
        // Both rows and both columns share the room equally, so each anchor has a quarter of the
        // page as its cell and its alignment pushes it into the outer corner.
        grid->setRowStretch(0, 1);
        grid->setRowStretch(1, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        return page;
    }

    // An indeterminate and a stepped bar, a skeleton, the check-box glyphs and the
    // drop-zone and colour-strip painters.
    QWidget* progressPage()
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-progress-body"));
        auto* column = new QVBoxLayout(page);
        column->setSpacing(16);
        column->setContentsMargins(24, 24, 24, 24);
        // No value at all, as opposed to 0.0, makes the bar indeterminate; the bar below starts at
        // 0.0 and is stepped.
        auto* loading = new OxProgressBar({.value = std::nullopt, .height = 4, .label = QStringLiteral("Loading")}, page);
        loading->setObjectName(QStringLiteral("progress-indeterminate"));
        column->addWidget(loading);
        auto* stepped = new OxProgressBar({.value = 0.0, .height = 4, .label = QStringLiteral("Export")}, page);
        stepped->setObjectName(QStringLiteral("progress-determinate"));
        column->addWidget(stepped);
        auto* step = new UxButton({.label = QStringLiteral("Step"), .onPressed = [stepped] {
                                       auto props = stepped->props();
                                       // Runs 0, 0.25, 0.5, 0.75, 1 and then back to 0. Quarters
                                       // are exact in binary, so the bar reaches 1 without
                                       // rounding. The value is read without a check because this
                                       // bar starts with one and only this handler changes it.
                                       const double next = *props.value >= 1 ? 0.0 : *props.value + 0.25;
                                       props.value = next;
                                       stepped->setProps(props);
                                       // Reported after setProps, so the event carries the
                                       // percentage now shown and not the one before the press.
                                       report(QStringLiteral("progress-step"), QStringLiteral("onPressed"),
                                              stepped->percentText());
                                   },
                                   .kind = UxButtonKind::secondary},
                                  page);
        step->setObjectName(QStringLiteral("progress-step"));
        column->addWidget(step, 0, Qt::AlignLeft);
        column->addWidget(bench::galleryProgressStarter(page, report));

        auto* skeleton = new OxSkeleton(QStringLiteral("Loading slides"), page);
        skeleton->setObjectName(QStringLiteral("skeleton"));
        auto* bones = new QVBoxLayout(skeleton);
        bones->setContentsMargins(0, 0, 0, 0);
        bones->setSpacing(8);
        // Uneven fractions of the 320 px column, giving bones of about 230, 160, 275 and 192 px,
        // which look like lines of text of different length.
        for (const double fraction : {0.72, 0.5, 0.86, 0.6}) {
            auto* bone = new OxSkeletonBone(320 * fraction, 12);
            bones->addWidget(bone, 0, Qt::AlignLeft);
        }
        skeleton->setFixedWidth(320);
        column->addWidget(skeleton);

        auto* checks = new QHBoxLayout;
        checks->setSpacing(12);
        const std::tuple<const char*, OxCheckBox::Props> glyphs[] = {
            {"check-off", {}},
            {"check-on", {.value = true}},
            {"check-mixed", {.mixed = true}},
            {"check-disabled", {.value = true, .enabled = false}},
        };
        // The glyphs are shown without handlers: off, on, mixed, and on but disabled.
        for (const auto& [name, props] : glyphs) {
            auto* box = new OxCheckBox(props, page);
            box->setObjectName(QString::fromLatin1(name));
            checks->addWidget(box);
        }
        checks->addStretch(1);
        column->addLayout(checks);

        auto* painters = new PainterTile(page);
        painters->setObjectName(QStringLiteral("painters"));
        column->addWidget(painters);
        column->addStretch(1);
        return page;
    }

    // Text fields: plain, with an error, disabled, three lines of notes; and
    // three generated placeholder rows.
    QWidget* fieldsPage()
    {
        // Each field on this page holds its text in a controller and reports changes and
        // submissions under its own name.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-fields-body"));
        auto* column = new QVBoxLayout(page);
        column->setSpacing(16);
        column->setContentsMargins(24, 24, 24, 24);
        auto field = [&](const QString& name, const QString& text, UxTextField::Props props) {
            // The controller is a child of the page, so it lives as long as the field that uses
            // it. The handlers below are installed for all fields, including the disabled one,
            // which should then never report.
            props.controller = new UxTextController(text, page);
            // Line breaks print as a backslash and n, keeping one event a line.
            auto line = [](QString t) { return t.replace(QLatin1Char('\n'), QStringLiteral("\\n")); };
            props.onChanged = [name, line](const QString& t) { report(name, QStringLiteral("onChanged"), line(t)); };
            props.onSubmitted = [name, line](const QString& t) {
                report(name, QStringLiteral("onSubmitted"), line(t));
            };
            auto* f = new UxTextField(std::move(props), page);
            f->setObjectName(name);
            f->setMaximumWidth(420);
            column->addWidget(f);
            return f;
        };
        field(QStringLiteral("field-name"), QString(),
              {.semanticLabel = QStringLiteral("Slide title"), .hint = QStringLiteral("Slide title")});
        // The error text is fixed, not the result of a check: it stays when the value is
        // corrected, because nothing on this page validates it.
        field(QStringLiteral("field-error"), QStringLiteral("250"),
              {.semanticLabel = QStringLiteral("Repeat count"),
               .errorText = QStringLiteral("Enter a whole number from 1 to 100.")});
        field(QStringLiteral("field-disabled"), QStringLiteral("Locked by the master slide"),
              {.semanticLabel = QStringLiteral("Layout"), .enabled = false});
        field(QStringLiteral("field-notes"), QString(),
              {.semanticLabel = QStringLiteral("Notes"), .hint = QStringLiteral("Speaker notes"), .maxLines = 3,
               .minLines = 2});
        auto* loading = new UxSkeleton({.rows = 3, .rowHeight = 32}, page);
        loading->setObjectName(QStringLiteral("skeleton-rows"));
        loading->setMaximumWidth(420);
        column->addWidget(loading);
        column->addStretch(1);
        return page;
    }

    // Dropdowns (a chosen value, a mixed one, a disabled one), a search field, a
    // dialog with a search field, and a name renamed in place.
    QWidget* menusPage()
    {
        // Gathers the controls that keep no value by themselves. Their handlers here play the
        // owner: they print the new value and hand it back through the props.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page-menus-body"));
        auto* column = new QVBoxLayout(page);
        column->setSpacing(16);
        column->setContentsMargins(24, 24, 24, 24);
        const std::vector<UxDropdownItem> autofit{
            {QStringLiteral("none"), QStringLiteral("Do not autofit")},
            {QStringLiteral("shrink"), QStringLiteral("Shrink text on overflow")},
            {QStringLiteral("fit"), QStringLiteral("Resize shape to fit text"), OxIcons::scale},
        };
        // enabled only decides whether an onChanged handler is installed; a dropdown without one
        // is the disabled sample.
        auto dropdown = [&](const QString& name, QVariant value, bool enabled) {
            auto* d = new UxDropdown({.value = std::move(value), .items = autofit,
                                      .placeholder = QStringLiteral("Mixed"),
                                      .semanticLabel = QStringLiteral("Autofit")},
                                     page);
            d->setObjectName(name);
            if (enabled) {
                // The owner keeps the value and gives it back, as the application does.
                auto props = d->dropdownProps();
                props.onChanged = [name, d](const QVariant& v) {
                    report(name, QStringLiteral("onChanged"), v.toString());
                    // Reads the props again at the moment of the choice and changes only the
                    // value, so the handler itself and the item list stay in place. Without this
                    // step the dropdown would go on showing the old choice.
                    auto next = d->dropdownProps();
                    next.value = v;
                    d->setDropdownProps(next);
                };
                d->setDropdownProps(props);
            }
            column->addWidget(d, 0, Qt::AlignLeft);
        };
        dropdown(QStringLiteral("dropdown-autofit"), QStringLiteral("shrink"), true);
        // An empty QVariant matches none of the items, so the dropdown shows its placeholder,
        // "Mixed".
        dropdown(QStringLiteral("dropdown-mixed"), QVariant(), true);
        dropdown(QStringLiteral("dropdown-disabled"), QStringLiteral("none"), false);

        // Builds the props anew for each use, so the field on the page and the one in the dialog
        // report under different names.
        auto searchProps = [](const QString& name) {
            return UxSearchField::Props{
                .hint = QStringLiteral("Search shortcuts"),
                .onChanged = [name](const QString& t) { report(name, QStringLiteral("onChanged"), t); },
                .onSubmitted = [name](const QString& t) { report(name, QStringLiteral("onSubmitted"), t); }};
        };
        auto* search = new UxSearchField(searchProps(QStringLiteral("search")), page);
        search->setObjectName(QStringLiteral("search"));
        search->setMaximumWidth(420);
        column->addWidget(search);

        auto* open = new UxButton({.label = QStringLiteral("Search in a dialog…"), .kind = UxButtonKind::secondary},
                                  page);
        open->setObjectName(QStringLiteral("search-dialog"));
        open->setButtonProps({.label = QStringLiteral("Search in a dialog…"),
                              .onPressed = [this, searchProps] {
                                  report(QStringLiteral("search-dialog"), QStringLiteral("onPressed"));
                                  // Made in the window, so it is measured in the window's font
                                  // before the dialog places it.
                                  auto* inner = new UxSearchField(searchProps(QStringLiteral("dialog-search")), this);
                                  inner->setObjectName(QStringLiteral("dialog-search"));
                                  // The dialog has no buttons and no message, only the field, so
                                  // it can be left only by dismissing it, which is reported as
                                  // "none" unless a result comes with it.
                                  showUxDialog(this, QStringLiteral("Keyboard shortcuts"), {}, std::nullopt, inner)
                                      .then(this, [](const RouteResult& r) {
                                          report(QStringLiteral("search-dialog"), QStringLiteral("result"),
                                                 r ? r->toString() : QStringLiteral("none"));
                                      });
                              },
                              .kind = UxButtonKind::secondary});
        column->addWidget(open, 0, Qt::AlignLeft);

        auto* rename = new UxInlineEditable({.text = QStringLiteral("Title 1")}, page);
        rename->setObjectName(QStringLiteral("rename"));
        // Set in a second step because onSubmitted refers to the control itself. The submitted
        // text is written back into the props there; as with the dropdowns, the owner has to
        // accept the new name for it to stay.
        rename->setProps({.text = QStringLiteral("Title 1"),
                          .onSubmitted =
                              [rename](const QString& t) {
                                  report(QStringLiteral("rename"), QStringLiteral("onSubmitted"), t);
                                  auto next = rename->props();
                                  next.text = t;
                                  rename->setProps(next);
                              },
                          .onTap = [] { report(QStringLiteral("rename"), QStringLiteral("onTap")); },
                          .semanticLabel = QStringLiteral("Object name")});
        // Names the two inner parts, so a script can click the displayed name to begin a rename
        // and then address the field that takes its place.
        rename->display()->setObjectName(QStringLiteral("rename-name"));
        rename->field()->setObjectName(QStringLiteral("rename-field"));
        rename->setMaximumWidth(240);
        column->addWidget(rename, 0, Qt::AlignLeft);
        column->addStretch(1);
        return page;
    }

    // The drop-zone border and three colour strips (a colour, a transparent one, none).
    class PainterTile : public QWidget {
    public:
        // The size fits what is painted: the border takes 200 by 100 on the left, and the strips,
        // 24 wide, start at x = 220.
        explicit PainterTile(QWidget* parent) : QWidget(parent) { setFixedSize(360, 100); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            const auto palette = OxThemePalette::of(this);
            // On a high-contrast palette the dashes use the foreground colour in place of the
            // accent.
            const UxDashedBorderPainter border{palette.highContrast ? palette.foreground : palette.accent,
                                               palette.surfaceMuted};
            border.paint(p, QSizeF(200, 100));
            const std::optional<OxColor> strips[] = {OxColor::fromArgb(0xFFE53935), OxColor::fromArgb(0x00000000),
                                                     std::nullopt};
            // The strips start at y = 20, 44 and 68. Painter state is saved and restored around
            // each, because translate adds to what is already set and the second strip would
            // otherwise be shifted twice.
            for (int i = 0; i < 3; ++i) {
                p.save();
                p.translate(220, 20 + i * 24);
                UxColorStripPainter::forButton(palette, strips[i], true).paint(p, QSizeF(24, 6));
                p.restore();
            }
        }
    };

    UxToastService m_toasts;
    Settings m_settings;
    int m_percent = 40;
    // The live percentage label of the messages page, owned by that page. It is set while the
    // constructor builds the page.
    KitText* m_percentText = nullptr;
    UxThemeHost* m_host;
    std::unique_ptr<bench::JsonFilePrefsStorage> m_storage;
    UxWindowPrefs* m_prefs = nullptr;
    UxWindow* m_window = nullptr;
    UxCloseGuard* m_guard = nullptr;
    // Stays null on the other pages and until the stored layout has loaded; attachWindow creates
    // it.
    UxWindowLayoutController* m_layout = nullptr;
    bool m_quitting = false;
    QStackedWidget* m_pages;
    QWidget* m_side = nullptr;
    std::map<QString, int> m_pageIndex;
    // The buttons are kept so that showPage can move the selected mark; they belong to the page
    // list.
    std::map<QString, UxInteractive*> m_pageButtons;
};

// Gives the name of the enum value as Qt spells it, or the bare number for a role the meta-enum
// has no key for, so the dump never loses the information.
QString roleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

// Position and size relative to the window, so moving the window does not change the figures; a
// script can compare dumps from different runs.
Json geometryIn(QWidget* w)
{
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return Json::array({at.x(), at.y(), w->width(), w->height()});
}

// Collects the state of the window as one JSON object. The ordered JSON type keeps the fields in
// the order they are assigned here, which makes two dumps comparable line by line. It only reads:
// callers settle the event loop first, or the geometry may be from before the last step.
Json dump(QWidget* window)
{
    Json out;
    out["windows"] = Json::array();
    Json win;
    win["title"] = window->windowTitle().toStdString();
    win["geometry"] = Json::array({window->x(), window->y(), window->width(), window->height()});
    win["active"] = window->isActiveWindow();
    // Judges by the red channel of the surface colour, which runs from 0 to 1: a surface with red
    // 0.1 counts as dark, one with 0.95 as light. This also covers themes that follow the desktop,
    // where no setting names the brightness.
    win["brightness"] = OxThemePalette::of(window, false).surface.r < 0.5 ? "dark" : "light";
    out["windows"].push_back(win);
    auto* host = OverlayHost::of(window);
    out["routes"] = Json::array();
    for (auto* r : host->routes()) {
        Json route;
        route["name"] = r->objectName().toStdString();
        route["kind"] = r->props().kind == OverlayRoute::Kind::modal ? "modal" : "popup";
        route["dismissible"] = r->props().dismissible;
        // The geometry is that of the content, the dialog or menu itself, and not of the route
        // around it.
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
        // Leaves out widgets a script could not address in a useful way: those without a name,
        // Qt's own inner parts and the tiles that carry only the class name.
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
        if (const QVariant placeholder = w->property("placeholder"); placeholder.isValid()) {
            item["placeholder"] = placeholder.toBool();
        }
        // Stays a JSON null when the widget has no accessible interface, so "accessible" is
        // present for each listed widget but may be null.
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
            // Lists only the states that are on; an enabled, unfocused label may end up with an
            // empty list.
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
    // The outer dump is the JSON library's serializer. Without an indent argument it writes
    // everything on one line, so a reader can tell the object from the event lines around it.
    std::printf("%s\n", dump(window).dump().c_str());
    std::fflush(stdout);
}

bool shot(QWidget* window, const QString& file)
{
    // Renders the widget tree into a pixmap and does not read the screen, so it also works
    // offscreen or when another window lies on top. The file format follows the suffix, and false
    // comes back when the file cannot be written.
    const QPixmap pixmap = window->grab();
    return pixmap.save(file);
}

// Lets everything the last step set in motion come to rest before the next one or before a dump.
// It does not advance the kit clock, so with a script, animations stay where the last wait left
// them.
void settle()
{
    // Futures answer through queued continuations: a quit question's chain takes
    // several turns of the loop.
    for (int i = 0; i < 12; ++i) {
        QApplication::processEvents();
    }
    // Outside a running event loop closed menus would wait for deletion forever.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a widget by object name. The window itself is tested first because findChildren does not
// include it.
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
    // With no visible match the last hidden one is returned, so a step may act on a widget of a
    // page that is not on show; null means the name does not exist at all.
    return found.isEmpty() ? nullptr : found.back();
}

// The pointer is moved for real and its crossing comes back from the platform in
// its own time (an X server answers later than one turn of the loop, and a window
// manager may still be placing the window): the step moves the pointer again to
// where the widget is now until the widget has seen it enter, so the manual clock
// never runs on before the hover has started and a script gives the same answer
// every run.
bool hoverOver(QWidget* w)
{
    // With the pointer already inside, no Enter event would come and the wait below would run out.
    // The pointer is only moved to the centre, which counts as success.
    if (w->underMouse()) {
        QTest::mouseMove(w, w->rect().center());
        return true;
    }
    // Watches without interfering: it notes the Enter event and lets it pass on to the widget.
    struct EnterWatch : QObject {
        bool entered = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            entered = entered || event->type() == QEvent::Enter;
            return false;
        }
    } watch;
    w->installEventFilter(&watch);
    // Bounds the whole wait to 5 seconds. Each round moves the pointer again and waits up to 200
    // ms, which makes roughly 25 tries before giving up.
    QDeadlineTimer deadline(5000);
    while (!watch.entered && !deadline.hasExpired()) {
        QTest::mouseMove(w, w->rect().center());
        if (QTest::qWaitFor([&] { return watch.entered; }, 200))
            break;
    }
    // The watch lives on this stack frame, so it is detached before the function returns. A false
    // result makes runScript print a message and go on.
    w->removeEventFilter(&watch);
    return watch.entered;
}

// Carries out the steps of a script line by line. It returns 2 for an unreadable file or an
// unknown verb, and 0 at the end, at "quit" or when the window has gone. A missing widget, a
// failed hover or an unwritten picture is only reported on stderr, and the script goes on.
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
        // Blank lines and lines that start with # are skipped, but they have been counted, so the
        // numbers in messages match the file.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Splits at the first space only. For "drag slider 40 0" the verb is "drag", rest is
        // "slider 40 0" and args has three parts. Steps such as type, key and shot use rest, so
        // their text may contain spaces, though not at its end, since the line was trimmed.
        const int space = line.indexOf(QLatin1Char(' '));
        const QString verb = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1);
        const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Looks the widget up anew for each step, since a page switch or a new route may have
        // changed which one is on top. Without a match it prints the line number and returns null,
        // and the step does nothing.
        auto target = [&]() -> QWidget* {
            QWidget* w = args.isEmpty() ? nullptr : named(&gallery, args[0]);
            if (!w) {
                std::fprintf(stderr, "kit_gallery: line %d: no widget named %s\n", lineNumber,
                             qPrintable(args.value(0)));
            }
            return w;
        };
        // Keys go to whatever has the focus, as they would from a keyboard; with no focus widget
        // the window takes them.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &gallery;
        if (verb == QLatin1String("click") || verb == QLatin1String("rightclick")) {
            if (auto* w = target()) {
                QTest::mouseClick(w, verb == QLatin1String("click") ? Qt::LeftButton : Qt::RightButton, {},
                                  w->rect().center());
            }
        } else if (verb == QLatin1String("hover")) {
            if (auto* w = target(); w && !hoverOver(w)) {
                std::fprintf(stderr, "kit_gallery: line %d: the pointer never entered %s\n", lineNumber,
                             qPrintable(args.value(0)));
            }
        } else if (verb == QLatin1String("focus")) {
            if (auto* w = target()) {
                w->setFocus(Qt::TabFocusReason);
            }
        } else if (verb == QLatin1String("drag")) {
            if (auto* w = target()) {
                const QPoint from = w->rect().center();
                // The offsets count from the centre of the widget. A missing or unreadable number
                // becomes 0, so "drag NAME 40" moves 40 px to the right. There is a single move
                // between press and release.
                const QPoint to = from + QPoint(args.value(1).toInt(), args.value(2).toInt());
                QTest::mousePress(w, Qt::LeftButton, {}, from);
                QTest::mouseMove(w, to);
                QTest::mouseRelease(w, Qt::LeftButton, {}, to);
            }
        } else if (verb == QLatin1String("key")) {
            const QKeySequence seq(rest);
            for (int i = 0; i < seq.count(); ++i) {
                const QKeyCombination k = seq[i];
                // The focus is read again for each key of the sequence, because the one before it,
                // Tab for instance, may have moved it.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &gallery, k.key(),
                                k.keyboardModifiers());
            }
        } else if (verb == QLatin1String("type")) {
            QTest::keyClicks(focus, rest);
        } else if (verb == QLatin1String("wait")) {
            // The only step that moves kit time. A wait without a readable number advances by 0
            // ms.
            clock.advance(rest.toLongLong());
        } else if (verb == QLatin1String("set")) {
            // Only the first word after the name is passed as the value; a value with spaces would
            // be cut there.
            gallery.set(args.value(0), args.value(1));
        } else if (verb == QLatin1String("dump")) {
            settle();
            printDump(&gallery);
        } else if (verb == QLatin1String("shot")) {
            settle();
            if (!shot(&gallery, rest)) {
                std::fprintf(stderr, "kit_gallery: cannot write %s\n", qPrintable(rest));
            }
        } else if (verb == QLatin1String("close")) {
            // The path a window manager's close takes: through the platform window.
            if (auto* handle = gallery.windowHandle()) {
                handle->close();
            }
        } else if (verb == QLatin1String("move")) {
            gallery.move(args.value(0).toInt(), args.value(1).toInt());
        } else if (verb == QLatin1String("quit")) {
            return 0;
        } else {
            std::fprintf(stderr, "kit_gallery: line %d: unknown step %s\n", lineNumber, qPrintable(verb));
            return 2;
        }
        // Runs after each step, so a click's callbacks, route results and deletions are done
        // before the next line looks for its widget.
        settle();
        // Stops when a quit was accepted or the window was closed or hidden; the steps that follow
        // would act on a window that is no longer there. This counts as a normal end.
        if (gallery.quitting() || !gallery.isVisible()) {
            return 0;
        }
    }
    return 0;
}

// Prints the resolved palette as text, one slot a line, with the alpha channel ahead of red, green
// and blue. Any brightness other than "dark" is taken as light. It touches no window or
// application object, which is why main can call it first.
int printPalette(const QString& variantName, const QString& brightness)
{
    const auto& p = OxThemeVariantPalettes::resolve(
        brightness == QLatin1String("dark") ? OxBrightness::dark : OxBrightness::light,
        oxThemeVariantFromString(variantName));
    for (const auto& slot : OxThemePalette::colorSlots()) {
        // slot.member is a pointer to a palette field, so the same list that fills the palette
        // page drives this output and the two cannot differ in their slots.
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
    const pellavo::model::ProcessThreads processThreads;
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
        // Text that is not valid JSON gives an empty object, so it is treated like a file without
        // keys. Theme, locale and page then keep the defaults they have in Settings.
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
        // Moves the loop index on and returns the option's value. At the end of the list value()
        // gives an empty string, so a missing value does not read past the arguments.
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
        } else if (a == QLatin1String("--tabs")) {
            settings.tabs = next().toInt();
        } else if (a == QLatin1String("--size")) {
            size = next();
        } else if (a == QLatin1String("--prefs")) {
            // The file has been read above; this only steps over its name, which would otherwise
            // be refused as an unknown option.
            next();
        } else if (a == QLatin1String("--screenshot")) {
            screenshot = next();
        } else if (a == QLatin1String("--dump")) {
            doDump = true;
        } else if (a == QLatin1String("--script")) {
            script = next();
        } else if (a == QLatin1String("--rows")) {
            // A negative or unreadable count becomes 0, which shows the table without rows.
            settings.tableRows = std::max(0, next().toInt());
        } else if (a == QLatin1String("--fail-save")) {
            settings.failSave = true;
        } else if (a == QLatin1String("--palette")) {
            next();  // answered before the application starts
            next();
        } else {
            std::fprintf(stderr, "kit_gallery: unknown option %s\n", qPrintable(a));
            return 2;
        }
    }
    // The fonts are loaded before the first widget is made, so sizes measured while the pages are
    // built already use them.
    OxFonts::ensureLoaded();
    desktop::prepareDateFormatting();
    // Prints what a live region announces, so a script can check it without a screen reader. A
    // change of name and one of value get different callback names, and a region without an
    // accessible interface is reported with an empty text.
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
    // On this page the stored layout decides size and place, so --size is not used and show() is
    // not called here; attachWindow hands the window over. It gets the path of the preferences, or
    // an empty one without --prefs. Settling lets the load finish before the script begins.
    if (settings.page == QLatin1String("window")) {
        gallery.attachWindow(prefsAt >= 0 ? args.value(prefsAt + 1) : QString());
        settle();
    } else {
        const QStringList wh = size.split(QLatin1Char('x'));
        // Each part falls back on its own when it is missing, unreadable or not positive: "900"
        // gives 900 by 820, and "x600" gives 1280 by 600.
        gallery.resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 1280,
                       wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 820);
        gallery.show();
    }
    // Under a bare X server no window manager activates it.
    gallery.activateWindow();
    QApplication::setActiveWindow(&gallery);
    settle();
    int rc = 0;
    if (!script.isEmpty()) {
        rc = runScript(gallery, script);
    }
    // Follows the script, so the dump shows the state the script has left, even when the script
    // ended early with an error.
    if (doDump) {
        settle();
        printDump(&gallery);
    }
    if (!screenshot.isEmpty()) {
        settle();
        if (!shot(&gallery, screenshot)) {
            std::fprintf(stderr, "kit_gallery: cannot write %s\n", qPrintable(screenshot));
            // A picture that cannot be written makes the run fail with 1 and replaces the script's
            // own result.
            rc = 1;
        }
    }
    // With a script, a dump or a picture the program ends here without entering the event loop;
    // only a plain start stays open for someone to use.
    if (!script.isEmpty() || doDump || !screenshot.isEmpty()) {
        return rc;
    }
    return app.exec();
}
