/*
 * Shows the masters and layouts of a deck as a column of previews, and a bar that says which of
 * them is being edited. A change in the controller, and for the panel also in the images, leads to
 * a rebuild, as does a change of language; it reads the current document and replaces the widgets.
 * The tile data is computed first as plain records, then turned into widgets. Clicks, menus and
 * keys select through the controller, which can lead back into a rebuild while their handler is
 * still running.
 */
#include "desktop/features/master/master_panel.h"

#include "core/app/document_images.h"
#include "core/app/workspace_tab_parts.h"
#include "core/themes/slide_preview.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace {

// A deck without a document root gives an empty list, so the panel then shows no tiles.
QStringList masterIdsOf(const model::Presentation& deck)
{
    const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
    return root ? root->masterIds() : QStringList{};
}

// Slide numbers as runs: "1–3, 12".
QString numberRuns(const QList<int>& numbers)
{
    QStringList runs;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype end = i;
        // Extends the run while the next number is exactly one higher. For 1, 2, 3, 12 the first
        // run ends at index 2 and gives "1–3"; the next starts at index 3 and gives "12". The
        // numbers must come in ascending order.
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1)
            ++end;
        runs << (end == i ? QString::number(numbers[i])
                          : QString::number(numbers[i]) + QChar(0x2013) + QString::number(numbers[end]));
        i = end + 1;
    }
    return runs.join(QStringLiteral(", "));
}

} // namespace

// A layout's own name wins. Without one the name is made of the master's name and the layout's
// place in it, counted from 1: index 2 gives 3. If the master or the place cannot be found, 1 is
// used.
QString layoutShownName(const AppLocalizations& texts, const model::Presentation& deck, const model::Layout& layout)
{
    if (!layout.name().isEmpty())
        return layout.name();
    const auto master = deck.find<model::Master>(layout.masterId());
    const QString masterName = !master || master->name().isEmpty() ? texts.slideMaster() : master->name();
    const qsizetype place = master ? master->layoutIds().indexOf(layout.id()) : -1;
    return texts.layoutNameOfMaster(masterName, QString::number(place < 0 ? 1 : place + 1));
}

// Goes through the slides once to count them, then lists each master followed by its layouts in
// document order. Ids that lead to no object are left out.
std::vector<MasterPanelTile> masterPanelTiles(const AppLocalizations& texts, const model::Presentation& deck,
                                              const std::optional<QString>& selected)
{
    std::map<QString, int> usage;
    // Masters often share a name: each says its place and the slides on it.
    std::map<QString, QList<int>> slidesOfMaster;
    if (const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId()))
        for (qsizetype i = 0; i < root->slideIds().size(); ++i)
            if (const auto slide = deck.find<model::Slide>(root->slideIds()[i])) {
                // Counted by the slide's layout id even if that layout cannot be found; only the
                // master's list below needs the layout itself, to learn its master.
                ++usage[slide->layoutId()];
                // The number is the slide's place in the root's list plus 1. As the loop runs in
                // that order, each master's list is ascending, which numberRuns() relies on.
                if (const auto layout = deck.find<model::Layout>(slide->layoutId()))
                    slidesOfMaster[layout->masterId()].push_back(int(i) + 1);
            }
    std::vector<MasterPanelTile> tiles;
    int number = 0;
    for (const QString& masterId : masterIdsOf(deck)) {
        const auto master = deck.find<model::Master>(masterId);
        if (!master)
            continue;
        // Counts only the masters that were found, so the places shown have no gaps: with the
        // second of three ids missing, the third master is number 2.
        ++number;
        // The lookup adds an empty list for a master without slides, and that is the case the
        // unused text is for. References into a std::map stay valid when more entries are added.
        const QList<int>& slides = slidesOfMaster[masterId];
        const QString use = slides.isEmpty() ? texts.masterPanelMasterUnused(number)
                                             : texts.masterPanelMasterUse(number, numberRuns(slides));
        // Indent 0 marks a master for the widget code, which allows it a second subtitle line.
        // Layouts are indented by 16 and have a preview 120 wide instead of 150.
        tiles.push_back({masterId, master->name().isEmpty() ? texts.slideMaster() : master->name(), use,
                         texts.masterItemLabel(master->name()) + QStringLiteral(", ") + use, 0, 150,
                         selected == masterId});
        for (const QString& layoutId : master->layoutIds()) {
            const auto layout = deck.find<model::Layout>(layoutId);
            if (!layout)
                continue;
            const QString count = texts.masterPanelSlideCount(usage[layoutId]);
            const QString name = layoutShownName(texts, deck, *layout);
            tiles.push_back({layoutId, name, count, texts.masterPanelLayoutLabel(name, count), 16, 120,
                             selected == layoutId});
        }
    }
    return tiles;
}

PagePreview::PagePreview(const model::Presentation& deck, QString pageId, render::SlidePainter& renderer,
                         core::DocumentImages* images, int width, QWidget* parent)
    : core::SlidePreview(deck, std::move(pageId), renderer, {}, parent)
{
    // The mouse goes through to the tile around the preview, which handles presses and the context
    // menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A layout's placeholders are empty: its prompts and outlines are what it shows.
    showPrompts(editorLabelsOf(parent));
    // The callback holds the plain pointer, so `images` must stay alive as long as the preview may
    // ask for pictures.
    if (images)
        showPictures([images](const QString& id, double w, double h) { return images->resolver()(id, w, h); });
    // The height follows from the page's proportions, rounded: at 16:9 a width of 150 gives 84.375
    // and so 84.
    setFixedSize(width, int(std::lround(double(width) / aspectRatio())));
}

MasterPanel::MasterPanel(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    // The panel itself takes the focus, and the scroll area below takes none, so that the arrow
    // keys reach keyPressEvent() and do not scroll.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(appTextsOf(this)->masterPanelLabel());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(0);
    scroll->setWidget(m_list);
    column->addWidget(scroll);
    if (m_props.focusNode)
        m_props.focusNode->attach(this);
    // The listeners capture `this`; their handles are kept so that the destructor can take them
    // off again.
    if (m_props.controller)
        m_controllerListener = m_props.controller->changed().addListener([this] { changed(); });
    if (m_props.images)
        m_imagesListener = m_props.images->addListener([this] { changed(); });
    followLanguage(this, [this] {
        setAccessibleName(appTextsOf(this)->masterPanelLabel());
        rebuild();
    });
    // The listeners only report later changes, so the first list has to be built here.
    rebuild();
}

MasterPanel::~MasterPanel()
{
    // Controller and images can outlive the panel, and a listener left behind would call into a
    // destroyed object.
    if (m_props.controller && m_controllerListener)
        m_props.controller->changed().removeListener(m_controllerListener);
    if (m_props.images && m_imagesListener)
        m_props.images->removeListener(m_imagesListener);
}

void MasterPanel::changed()
{
    rebuild();
}

// Null for a page without a tile. The pointer is good only until the next rebuild, which replaces
// each tile.
ux::UxInteractive* MasterPanel::tile(const QString& pageId) const
{
    const auto found = m_tileWidgets.find(pageId);
    return found == m_tileWidgets.end() ? nullptr : found->second;
}

void MasterPanel::rebuild()
{
    ++m_rebuilds;
    core::MasterViewController* controller = m_props.controller;
    // Without a controller or a renderer the tiles already there are left alone.
    if (!controller || !m_props.renderer)
        return;
    // One state of the deck serves the tile data and all previews of this pass.
    const model::Presentation deck = controller->document().current();
    const auto t = appTextsOf(this);
    // While the master view is not active no id is passed on, and so no tile is marked as
    // selected.
    m_tiles = masterPanelTiles(*t, deck, controller->active() ? controller->currentId() : std::nullopt);
    auto* rows = static_cast<QVBoxLayout*>(m_list->layout());
    // A tile may be the one whose click or menu led here: it goes once its
    // handler has returned.
    for (auto& entry : m_tileWidgets) {
        // As deletion waits, the old tiles are taken out of the layout and hidden at once;
        // otherwise they would show next to the new ones for a moment.
        rows->removeWidget(entry.second);
        entry.second->hide();
        entry.second->deleteLater();
    }
    // Emptied before the new tiles are made, so tile() cannot return one that is about to be
    // deleted.
    m_tileWidgets.clear();
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    QPointer<MasterPanel> self(this);
    for (const MasterPanelTile& tile : m_tiles) {
        auto* item = new ux::UxInteractive(m_list);
        item->setObjectName(QStringLiteral("master-page-") + tile.pageId);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(tile.indent + 12, 4, 12, 4);
        row->setSpacing(8);
        auto* preview = new PagePreview(deck, tile.pageId, *m_props.renderer, m_props.images, tile.previewWidth, item);
        row->addWidget(preview, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new ox::KitText(item);
        const ux::UxTextStyle body = ux::UxTextStyles::body(this);
        title->setProps({.text = tile.title, .font = body.font, .color = body.color, .maxLines = 2});
        auto* subtitle = new ox::KitText(item);
        const ux::UxTextStyle caption = ux::UxTextStyles::caption(this);
        // A master's line names its slides: two lines before it is cut.
        subtitle->setProps({.text = tile.subtitle, .font = caption.font, .color = palette.textMuted,
                            .maxLines = tile.indent == 0 ? 2 : 1});
        texts->addWidget(title);
        texts->addWidget(subtitle);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        const QString page = tile.pageId;
        // The preview's place inside the tile, from the same margins as the row above: x is 12 for
        // a master and 28 for a layout, y is 4. The two must change together, or the frame no
        // longer fits the preview.
        const QRect previewBox(tile.indent + 12, 4, preview->width(), preview->height());
        item->setProps({.paint =
                            [previewBox](QPainter& p, const ux::UxInteractive& w, ux::UxStates s) {
                                const ox::OxThemePalette pal = ox::OxThemePalette::of(&w);
                                const double width = s.selected ? 2 : 1;
                                const ox::OxColor color = s.selected || s.focused ? pal.accent : pal.border;
                                p.setRenderHint(QPainter::Antialiasing);
                                p.setPen(QPen(color.toQColor(), width));
                                p.setBrush(Qt::NoBrush);
                                // A pen is centred on its path, so the path is moved out by half
                                // the width. At width 2 it lies 1 pixel outside and the line
                                // covers the 2 pixels around the preview; the preview is a child,
                                // painted later, and would cover anything further in.
                                p.drawRoundedRect(QRectF(previewBox).adjusted(-width / 2, -width / 2, width / 2, width / 2), 4, 4);
                            },
                        .onPressed =
                            [self, page] {
                                if (!self || !self->m_props.controller)
                                    return;
                                // Selecting can rebuild the list and retire the tile this handler
                                // belongs to, so the panel is checked again before it is used
                                // below.
                                self->m_props.controller->select(page);
                                if (self)
                                    self->setFocus(Qt::MouseFocusReason);
                            },
                        .onContextMenu = [self, page](QPointF at) { if (self) self->openMenu(page, at); },
                        .selected = tile.selected,
                        .canRequestFocus = false,
                        .semanticLabel = tile.semanticLabel,
                        .excludeSemantics = true});
        rows->addWidget(item);
        // Kept by page id for tile(), which the menu key uses to find where to open.
        m_tileWidgets[tile.pageId] = item;
    }
}

// The id is taken by value, so it stays good even if selecting replaces the tile it came from.
void MasterPanel::openMenu(QString pageId, QPointF globalPosition)
{
    if (!m_props.controller)
        return;
    // Selected before the entries are asked for, so menuFor already meets the page as the current
    // one.
    m_props.controller->select(pageId);
    const auto entries = m_props.menuFor ? m_props.menuFor(pageId) : std::vector<ux::UxMenuEntry>{};
    if (!entries.empty())
        (void)ux::UxContextMenu::show(this, entries, globalPosition);
}

void MasterPanel::keyPressEvent(QKeyEvent* event)
{
    core::MasterViewController* controller = m_props.controller;
    if (!controller) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QStringList order = controller->pageOrder();
    // -1 stands for no current page, be it that the view is not active, has no id or has one that
    // is not in the order.
    const int index = controller->active() && controller->currentId() ? int(order.indexOf(*controller->currentId())) : -1;
    const int key = event->key();
    // From -1 this goes to the first page, since -1 is below size - 1 as soon as there is one
    // page. On the last of three pages 2 < 2 fails, and with no pages -1 < -1 fails, so the key is
    // passed on below.
    if (key == Qt::Key_Down && index < int(order.size()) - 1) {
        controller->select(order[index + 1]);
        event->accept();
        return;
    }
    // Needs an index of at least 1, so the first page and no page at all both leave the key
    // unused.
    if (key == Qt::Key_Up && index >= 1) {
        controller->select(order[index - 1]);
        event->accept();
        return;
    }
    if (key == Qt::Key_F2 && m_props.onRename) {
        // Runs a copy, so the function stays alive even if the call changes or destroys the panel;
        // afterwards only the event is touched.
        const auto call = m_props.onRename;
        call();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_props.onDelete) {
        const auto call = m_props.onDelete;
        call();
        event->accept();
        return;
    }
    const bool menuKey = key == Qt::Key_Menu || (key == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    if (menuKey && index >= 0) {
        // Opened from the keyboard there is no pointer position, so the middle of the tile is
        // used. Without a visible tile the key counts as unhandled.
        if (ux::UxInteractive* item = tile(order[index]); item && item->isVisible()) {
            openMenu(order[index], item->mapToGlobal(QPointF(item->rect().center())));
            event->accept();
            return;
        }
    }
    // Keys that were not used go on to the parent widget.
    event->ignore();
}

// Only a reference to the controller is kept, so the controller has to outlive the banner, whose
// destructor still calls it.
MasterBanner::MasterBanner(core::MasterViewController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("master-banner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    m_listener = m_controller.changed().addListener([this] { rebuild(); });
    followLanguage(this, [this] { rebuild(); });
    rebuild();
}

MasterBanner::~MasterBanner()
{
    m_controller.changed().removeListener(m_listener);
}

// The layout text needs an active view and an id that leads to a layout. In every other case, such
// as a selected master, the text for editing a master is used.
QString MasterBanner::textFor(const AppLocalizations& texts, const model::Presentation& deck,
                              const std::optional<QString>& pageId, bool open)
{
    if (open && pageId)
        if (const auto layout = deck.find<model::Layout>(*pageId))
            return texts.masterViewEditingLayout(layoutShownName(texts, deck, *layout));
    return texts.masterViewEditingMaster();
}

void MasterBanner::rebuild()
{
    // The texts are fetched on each pass, so the same function serves a change of page and a
    // change of language.
    const auto t = appTextsOf(this);
    delete m_bar;
    model::DocumentState& state = m_controller.document();
    core::MasterViewController* controller = &m_controller;
    m_bar = new ux::UxNoticeBar({.message = textFor(*t, state.current(), m_controller.currentId(), m_controller.active()),
                                 .icon = ox::OxIcons::layoutGrid,
                                 .actions = {{t->masterViewDone(), [controller] { controller->close(); },
                                              QStringLiteral("master-done")}}},
                                this);
    layout()->addWidget(m_bar);
}

} // namespace pellavo::desktop
