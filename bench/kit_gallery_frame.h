// The gallery's pages of the window frame: "tabs" (a document tab strip of
// --tabs N tabs named tab-<i>), "scaffold" (sidebar and content), "toolbar"
// (items tb-<i>, the separator tb-sep and the button toolbar-overflow), "shortcuts"
// (a field and a button under a scope binding Ctrl+A) and "workspace", all of them
// together. Each page owns the state its controls report and passes it back, as
// the application does, and prints every callback.
#pragma once

#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"
#include "ux_kit/shortcuts/ux_shortcuts.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/tabs/ux_tab_bar.h"
#include "ux_kit/tabs/ux_tab_strip.h"
#include "ux_kit/toolbar/ux_toolbar.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace pellavo::bench {

using FrameReport = std::function<void(const QString& control, const QString& callback, const QString& value)>;

// The tabs of a strip, kept by their owner.
class GalleryTabs : public QObject {
public:
    // The strip becomes the parent of this object, so the two are deleted together and the raw
    // m_strip pointer stays valid for as long as the callbacks can use it.
    GalleryTabs(ux::UxTabStrip* strip, int count, FrameReport report) : QObject(strip), m_strip(strip), m_report(std::move(report))
    {
        for (int i = 0; i < count; ++i) {
            add();
        }
        // A count of zero is allowed: the list and m_active stay empty, and apply() still runs so
        // that the strip gets its callbacks and its new-tab shortcut.
        if (!m_tabs.empty()) {
            m_active = m_tabs.front().id;
        }
        apply();
    }

private:
    void add()
    {
        // The number comes from a counter that only grows, not from the size of the list. After
        // closing tab-1 of tab-0 to tab-2, the next new tab is tab-3, so an id is not handed out
        // twice, and scripts and m_active can rely on it.
        const QString id = QStringLiteral("tab-%1").arg(m_next);
        // The last field is true for every third tab, starting with the second: tab-1, tab-4,
        // tab-7 and so on.
        m_tabs.push_back({id, QStringLiteral("Presentation %1").arg(m_next), QStringLiteral("/home/me/decks/%1.pptx").arg(id),
                          m_next % 3 == 1});
        ++m_next;
    }
    // Hands the whole state to the strip as fresh props, callbacks included. Each callback first
    // changes m_tabs or m_active and then calls this again; a change that is not followed by
    // apply() does not reach the strip from here.
    void apply()
    {
        ux::UxTabStrip::Props p;
        p.tabs = m_tabs;
        p.activeId = m_active;
        p.onSelect = [this](const QString& id) {
            m_report(QStringLiteral("tabs"), QStringLiteral("onSelect"), id);
            m_active = id;
            apply();
        };
        p.onClose = [this](const QString& id) {
            m_report(QStringLiteral("tabs"), QStringLiteral("onClose"), id);
            // Tabs are removed by id, so an id that is not in the list leaves it unchanged.
            std::erase_if(m_tabs, [&](const ux::UxTabStripTab& t) { return t.id == id; });
            if (m_active == id) {
                // Closing the active tab moves the selection to the first one left, or to an empty
                // id when none is left. Closing another tab keeps the selection.
                m_active = m_tabs.empty() ? QString() : m_tabs.front().id;
            }
            apply();
        };
        p.onReorder = [this](int from, int to) {
            m_report(QStringLiteral("tabs"), QStringLiteral("onReorder"), QStringLiteral("%1 %2").arg(from).arg(to));
            // The tab is copied out before the erase, which would otherwise destroy it. Both
            // indexes are used unchecked, so from must name an existing tab.
            auto moved = m_tabs[static_cast<size_t>(from)];
            m_tabs.erase(m_tabs.begin() + from);
            // The position is counted after the removal, so it is the index where the tab ends up.
            // With tabs A B C D, from 0 and to 2, the erase leaves B C D and the insert gives B C
            // A D.
            m_tabs.insert(m_tabs.begin() + to, moved);
            apply();
        };
        p.onNew = [this] {
            // Here the report comes after the change, unlike in the other callbacks, because the
            // value it reports is the id that add() has just made.
            add();
            m_active = m_tabs.back().id;
            m_report(QStringLiteral("tabs"), QStringLiteral("onNew"), m_active);
            apply();
        };
        // Each shortcut is a pair of key combinations: the first is the Command form for Apple
        // platforms, the second the Ctrl form for the others.
        p.newTabShortcut = ux::UxActivator(ux::UxKeyCombo{'n', false, false, false, true}, ux::UxKeyCombo{'n', true});
        p.closeShortcut = ux::UxActivator(ux::UxKeyCombo{'w', false, false, false, true}, ux::UxKeyCombo{'w', true});
        m_strip->setStripProps(std::move(p));
        // Scripts reach a tab by its id.
        for (const auto& t : m_tabs) {
            // The names are set after the props have gone in, and again on every apply(), so that
            // a tab added by onNew gets its name too. A tab for which the strip returns null is
            // passed over.
            if (auto* tab = m_strip->tabOf(t.id)) {
                tab->surface()->setObjectName(t.id);
            }
        }
    }

    ux::UxTabStrip* m_strip;
    FrameReport m_report;
    std::vector<ux::UxTabStripTab> m_tabs;
    // The selection is held as an id and not as an index, so a reorder needs no correction here.
    QString m_active;
    int m_next = 0;
};

inline ux::UxTabStrip* galleryTabStrip(QWidget* parent, int count, const FrameReport& report)
{
    auto* strip = new ux::UxTabStrip({}, parent);
    strip->setObjectName(QStringLiteral("tabs"));
    // The pointer is not kept because the strip owns the new object, which fills in the props that
    // were left empty above.
    new GalleryTabs(strip, count, report);
    return strip;
}

inline QWidget* galleryTabsPage(int count, const FrameReport& report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-tabs-body"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(galleryTabStrip(page, count, report));
    // The bar starts with empty props because its callback has to capture the finished bar
    // pointer; the real props follow below.
    auto* bar = new ux::UxTabBar({}, page);
    bar->setObjectName(QStringLiteral("tab-bar"));
    // The bar keeps its props; a choice writes the index back into them.
    const auto selectBar = [bar, report](int i) {
        report(QStringLiteral("tab-bar"), QStringLiteral("onChanged"), QString::number(i));
        // Working on a copy of the current props carries the tabs, the callback and the collapse
        // setting over unchanged, so that just the index differs.
        ux::UxTabBar::Props next = bar->barProps();
        next.selectedIndex = i;
        bar->setBarProps(std::move(next));
    };
    bar->setBarProps({.tabs = {{QStringLiteral("Slide"), ox::OxIcons::chevronDown},
                               {QStringLiteral("Transitions"), ox::OxIcons::chevronRight},
                               {QStringLiteral("Animations"), ox::OxIcons::chevronUp},
                               {QStringLiteral("Notes"), ox::OxIcons::plus}},
                      .selectedIndex = 0,
                      .onChanged = selectBar,
                      .collapseToIcons = true});
    // The cap holds however wide the window is, so collapseToIcons has at most 260 px to work
    // with.
    bar->setMaximumWidth(260);
    layout->addSpacing(16);
    layout->addWidget(bar);
    layout->addStretch(1);
    return page;
}

// Items of mixed widths: buttons, dropdowns, menu buttons, one separator.
inline std::vector<ux::UxToolbarEntry> galleryToolbarItems(const FrameReport& report)
{
    using namespace pellavo::ux;
    using ox::OxIcons;
    // Each entry holds a function that builds its widget, so no widget exists yet when this list
    // is returned. The functions capture by value, including copies of report and of the icons
    // array, because they run after the locals here are gone.
    std::vector<UxToolbarEntry> items;
    auto named = [](QWidget* w, const QString& name) {
        w->setObjectName(name);
        return w;
    };
    const OxIcons icons[] = {OxIcons::plus, OxIcons::close, OxIcons::chevronLeft, OxIcons::chevronRight, OxIcons::chevronUp};
    // About 770 px in all: the row overflows in a window narrower than that.
    for (int i = 0; i < 16; ++i) {
        const QString name = QStringLiteral("tb-%1").arg(i);
        if (i == 4) {
            auto sep = UxToolbar::separator();
            // The separator goes in ahead of tb-4 as an entry of its own, which makes 17 entries
            // for 16 numbered items. The true after the function marks it as a separator.
            items.push_back({[sep] {
                                 QWidget* w = sep.build();
                                 w->setObjectName(QStringLiteral("tb-sep"));
                                 return w;
                             },
                             true});
        }
        // The remainder of i by 4 picks the kind: 1 gives a dropdown (1, 5, 9, 13), 3 a menu
        // button (3, 7, 11, 15), and the even numbers plain buttons. The dropdown widths vary with
        // i % 3: tb-1 is 80 wide, tb-5 is 100 and tb-9 is 60.
        if (i % 4 == 1) {
            items.push_back({[=] {
                return named(new UxToolbarDropdown({.value = QVariant(18),
                                                    .items = {{QVariant(12), QStringLiteral("12 pt")},
                                                              {QVariant(18), QStringLiteral("18 pt")},
                                                              {QVariant(24), QStringLiteral("24 pt")}},
                                                    .onChanged = [=](const QVariant& v) {
                                                        report(name, QStringLiteral("onChanged"), v.toString());
                                                    },
                                                    .tooltip = QStringLiteral("Size"),
                                                    .width = 60.0 + 20 * (i % 3)}),
                             name);
            }});
        } else if (i % 4 == 3) {
            // Both forms of the menu button occur: tb-3 and tb-11 are split, tb-7 and tb-15 are
            // not.
            items.push_back({[=] {
                return named(new UxToolbarMenuButton({.items = {{QVariant(0), QStringLiteral("Left"), OxIcons::chevronLeft},
                                                                {QVariant(1), QStringLiteral("Right"), OxIcons::chevronRight}},
                                                      .value = QVariant(0),
                                                      .onSelected = [=](const QVariant& v) {
                                                          report(name, QStringLiteral("onSelected"), v.toString());
                                                      },
                                                      .split = i % 8 == 3,
                                                      .tooltip = QStringLiteral("Align")}),
                             name);
            }});
        } else {
            // The divisor 5 in the icon index is the length of the icons array and has to change
            // with it. For example, tb-6 takes entry 1, the close icon.
            items.push_back({[=] {
                return named(new UxToolbarButton({.icon = icons[i % 5],
                                                  .tooltip = QStringLiteral("Tool %1").arg(i),
                                                  .onPressed = [=] { report(name, QStringLiteral("onPressed"), QString()); }}),
                             name);
            }});
        }
    }
    return items;
}

inline ux::UxToolbar* galleryToolbar(QWidget* parent, const FrameReport& report, QMargins padding)
{
    auto* toolbar = new ux::UxToolbar(galleryToolbarItems(report), QStringLiteral("More tools"), padding, parent);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    // The overflow button is named once, straight after construction, so the toolbar must already
    // have created it by then.
    toolbar->overflowButton()->setObjectName(QStringLiteral("toolbar-overflow"));
    return toolbar;
}

inline QWidget* galleryToolbarPage(const FrameReport& report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-toolbar-body"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(galleryToolbar(page, report, QMargins()));
    layout->addStretch(1);
    return page;
}

// A plain panel with a title, standing for the sidebar or the content.
class GalleryPanel : public QWidget {
public:
    GalleryPanel(QString title, bool muted) : m_title(std::move(title)), m_muted(muted) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The palette is looked up on each paint and not stored, so a repaint after a theme change
        // uses the new colours.
        const auto palette = ox::OxThemePalette::of(this);
        p.fillRect(rect(), (m_muted ? palette.surfaceMuted : palette.surface).toQColor());
        p.setPen(palette.textMuted.toQColor());
        // The text is inset by 12 px on each side: a 200 by 100 panel draws its title in a 176 by
        // 76 area starting at 12, 12.
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignTop, m_title);
    }

private:
    QString m_title;
    bool m_muted;
};

// The sidebar's stored width and visibility, kept by their owner.
class GalleryScaffold : public QObject {
public:
    // Both this object and the scaffold are children of parent, so neither needs deleting by hand.
    // The content has to exist already, since the scaffold takes it in its constructor.
    GalleryScaffold(QWidget* content, QWidget* parent, const FrameReport& report) : QObject(parent), m_report(report)
    {
        auto* sidebar = new GalleryPanel(QStringLiteral("Sidebar"), true);
        sidebar->setObjectName(QStringLiteral("sidebar"));
        // props() runs here while m_scaffold is still null. That works because its callbacks
        // capture this and read the member when they are called, not when they are made. The width
        // and visibility already hold their initial values at this point.
        m_scaffold = new ux::UxWindowScaffold(sidebar, content, props(), parent);
        m_scaffold->setObjectName(QStringLiteral("scaffold"));
    }
    ux::UxWindowScaffold* scaffold() const { return m_scaffold; }
    // Changes the visibility from outside the scaffold, for the button in the content. It reports
    // nothing itself; the button has reported its own press before calling it.
    void toggle()
    {
        m_visible = !m_visible;
        m_scaffold->setScaffoldProps(props());
    }

private:
    // Builds the props from the stored width and visibility. Both callbacks must therefore store
    // the new value before they call this again, or the scaffold would be given the old one back.
    ux::UxWindowScaffold::Props props()
    {
        return {.sidebarWidth = m_width,
                .sidebarVisible = m_visible,
                .onSidebarWidthChanged =
                    [this](double w) {
                        // QString::number keeps six significant digits by default, so a width of
                        // 312.45678 is reported as 312.457 while the full value is stored.
                        m_report(QStringLiteral("scaffold"), QStringLiteral("onSidebarWidthChanged"), QString::number(w));
                        m_width = w;
                        m_scaffold->setScaffoldProps(props());
                    },
                .onSidebarVisibleChanged =
                    [this](bool v) {
                        m_report(QStringLiteral("scaffold"), QStringLiteral("onSidebarVisibleChanged"),
                                 v ? QStringLiteral("true") : QStringLiteral("false"));
                        m_visible = v;
                        m_scaffold->setScaffoldProps(props());
                    },
                .minContentWidth = 480};
    }

    FrameReport m_report;
    ux::UxWindowScaffold* m_scaffold = nullptr;
    double m_width = 400;
    bool m_visible = true;
};

// The button here has to reach a GalleryScaffold that can't exist yet, because that object needs
// this content first. The caller therefore passes the address of a pointer that it fills in
// afterwards, and the button reads it at the time of the press.
inline QWidget* galleryScaffoldContent(const FrameReport& report, GalleryScaffold** owner)
{
    auto* content = new GalleryPanel(QStringLiteral("Content (at least 480 px)"), false);
    content->setObjectName(QStringLiteral("content"));
    auto* layout = new QVBoxLayout(content);
    // The top margin of 40 leaves room for the title, which the panel paints itself from 12 px
    // down and which the layout knows nothing about.
    layout->setContentsMargins(12, 40, 12, 12);
    auto* toggle = new ux::UxButton({.label = QStringLiteral("Show or hide the sidebar"),
                                     .onPressed =
                                         [owner, report] {
                                             report(QStringLiteral("toggle-sidebar"), QStringLiteral("onPressed"), QString());
                                             // The pointer is null until the caller has created
                                             // the GalleryScaffold; a press before that is
                                             // reported and does nothing more.
                                             if (*owner) {
                                                 (*owner)->toggle();
                                             }
                                         },
                                     .kind = ux::UxButtonKind::secondary},
                                    content);
    toggle->setObjectName(QStringLiteral("toggle-sidebar"));
    // The toggle is item 0 and the stretch item 1. The workspace page inserts at index 1 and casts
    // this layout to QVBoxLayout, so both the order and the layout type matter to it.
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return content;
}

inline QWidget* galleryScaffoldPage(const FrameReport& report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-scaffold-body"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pointer lives on the heap because the button's callback keeps its address after this
    // function has returned; the address of a local variable would dangle.
    auto** owner = new GalleryScaffold*(nullptr);
    QWidget* content = galleryScaffoldContent(report, owner);
    *owner = new GalleryScaffold(content, page, report);
    // The GalleryScaffold goes away with the page, and its destroyed signal then frees the heap
    // pointer. The connection has to come after the assignment, since it needs the object itself
    // as the sender.
    QObject::connect(*owner, &QObject::destroyed, [owner] { delete owner; });
    layout->addWidget((*owner)->scaffold());
    return page;
}

// Ctrl+A (Command+A on Apple platforms) bound for the whole scope.
inline ux::UxShortcuts* galleryShortcuts(QWidget* child, QWidget* parent, const FrameReport& report)
{
    auto* scope = new ux::UxShortcuts(child, parent);
    scope->setObjectName(QStringLiteral("shortcuts"));
    // The first list ties keys to an intent name and the second ties that name to an action, so
    // the name must be spelled the same in both. QLineEdit has its own select all on these keys,
    // so the reported intent shows when the scope handled them instead.
    scope->setBindings({{QStringLiteral("selectAll"),
                         ux::UxActivator(ux::UxKeyCombo{'a', false, false, false, true}, ux::UxKeyCombo{'a', true})}},
                       {{QStringLiteral("selectAll"),
                         [report] { report(QStringLiteral("shortcuts"), QStringLiteral("intent"), QStringLiteral("selectAll")); }}});
    return scope;
}

inline QWidget* galleryFieldAndButton(const FrameReport& report)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    auto* field = new QLineEdit(QStringLiteral("Some text to select"), body);
    field->setObjectName(QStringLiteral("field"));
    field->setMaximumWidth(320);
    auto* plain = new ux::UxButton({.label = QStringLiteral("Plain"),
                                    .onPressed = [report] { report(QStringLiteral("plain"), QStringLiteral("onPressed"), QString()); },
                                    .kind = ux::UxButtonKind::secondary},
                                   body);
    plain->setObjectName(QStringLiteral("plain"));
    auto* help = new ux::UxButton({.label = QStringLiteral("Keyboard shortcuts…"), .kind = ux::UxButtonKind::text}, body);
    help->setObjectName(QStringLiteral("open-help"));
    // The callback needs the button as an argument for the dialog, so the button is made first and
    // gets its callback by reading the props, adding to them and setting them back.
    auto props = help->buttonProps();
    // The dialog's table is written out by hand and not read from any binding. Select all, New
    // presentation and Close repeat keys bound by the scope and the tab strip, so a change there
    // has to be made here as well.
    props.onPressed = [help, report] {
        report(QStringLiteral("open-help"), QStringLiteral("onPressed"), QString());
        // Makes the Command and Ctrl pair for one key, with Shift in both when asked. For example,
        // key('z', true) gives Command+Shift+Z and Ctrl+Shift+Z, which is listed as a further
        // shortcut for Redo.
        auto key = [](int k, bool shift = false) {
            return ux::UxActivator(ux::UxKeyCombo{k, false, shift, false, true}, ux::UxKeyCombo{k, true, shift});
        };
        (void)ux::showUxShortcutsHelpDialog(
            help, {{QStringLiteral("Edit"),
                    {{QStringLiteral("Undo"), key('z')},
                     {QStringLiteral("Redo"), key('y'), {key('z', true), ux::UxActivator(ux::UxKeyCombo{Qt::Key_F4, true})}},
                     {QStringLiteral("Select all"), key('a')},
                     {QStringLiteral("Undo history"), key('h', true)}}},
                   {QStringLiteral("View"),
                    {{QStringLiteral("Zoom in"), ux::UxActivator::character(QStringLiteral("="))},
                     {QStringLiteral("Zoom out"), ux::UxActivator::character(QStringLiteral("-"))}}},
                   {QStringLiteral("Window"), {{QStringLiteral("New presentation"), key('n')}, {QStringLiteral("Close"), key('w')}}}});
    };
    help->setButtonProps(std::move(props));
    layout->addWidget(field);
    layout->addWidget(plain, 0, Qt::AlignLeft);
    layout->addWidget(help, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return body;
}

inline QWidget* galleryShortcutsPage(const FrameReport& report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-shortcuts-body"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(galleryShortcuts(galleryFieldAndButton(report), page, report));
    return page;
}

// Everything together, as the main window's frame: the tabs, the toolbar and the
// scaffold, under one shortcut scope.
inline QWidget* galleryWorkspacePage(int count, const FrameReport& report)
{
    auto* page = new QWidget;
    // The controls inside have the same object names as on the other pages, such as tabs, toolbar
    // and field. The name of the page body is what tells them apart, so a search by name should
    // start from it.
    page->setObjectName(QStringLiteral("page-workspace-body"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(galleryTabStrip(body, count, report));
    column->addWidget(galleryToolbar(body, report, QMargins(2, 2, 2, 2)));
    // The same arrangement as on the scaffold page, but with body as the parent of the
    // GalleryScaffold, so the pointer is freed when body is destroyed.
    auto** owner = new GalleryScaffold*(nullptr);
    QWidget* content = galleryScaffoldContent(report, owner);
    // Under the toggle, above the content's stretch.
    static_cast<QVBoxLayout*>(content->layout())->insertWidget(1, galleryFieldAndButton(report));
    *owner = new GalleryScaffold(content, body, report);
    QObject::connect(*owner, &QObject::destroyed, [owner] { delete owner; });
    // The stretch factor of 1 gives the spare height to the scaffold; the tab strip and the
    // toolbar above were added with none.
    column->addWidget((*owner)->scaffold(), 1);
    // The scope wraps the whole column, so the tabs and the toolbar are inside it along with the
    // field and the buttons.
    layout->addWidget(galleryShortcuts(body, page, report));
    return page;
}

} // namespace pellavo::bench
