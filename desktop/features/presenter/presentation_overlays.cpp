/*
 * Shows the widgets that lie over a running show and turns presses on them into session calls.
 * State flows down: PresentationOverlayLayer::setState creates or drops the grid and the help card
 * as the state's overlay asks, then hands the state to the grid and the go-to badge, while the
 * controls bar takes it through a setState of its own. Input flows up: a button sends an intent
 * and a grid cell a slide number to the run's session, and what the widgets show follows from the
 * next state they receive. The layer, the bar and the grid hold a reference to the PresenterRun,
 * which must outlive them.
 */
#include "desktop/features/presenter/presentation_overlays.h"

#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/presenter_help.h"
#include "engine/stage/presentation_session.h"
#include "model/document/document_root.h"
#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/slide/slide_renderer.h"
#include "render/thumbnails/slide_thumbnails.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessible>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace {

constexpr double kCardRadius = 12;
constexpr int kGridMargin = 24;
constexpr int kGridGap = 16;
// In logical pixels. With the 16 px gap it makes the 256 px column step used by
// presentationGridColumns.
constexpr int kGridThumbWidth = 240;

// Multiplies the colour's own alpha instead of replacing it: a colour at 0.5 drawn with opacity
// 0.96 ends at 0.48.
QColor overlayColor(const ox::OxColor& color, double opacity = 1)
{
    QColor c = color.toQColor();
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The label belongs to parent. With live set it is a live region, for words that change or appear
// while the show runs.
ox::KitText* overlayText(QWidget* parent, const ux::UxTextStyle& style, const QString& words, bool live = false)
{
    auto* label = new ox::KitText(parent);
    ox::KitText::Props props = ux::uxTextProps(style, words);
    props.liveRegion = live;
    label->setProps(props);
    return label;
}

// Width over height, always above zero because the grid divides by it. A deck without a root or
// with an empty size counts as 16:9. The casts avoid integer division, which would turn 1280 by
// 720 into 1 instead of 1.78.
double gridSlideRatio(const model::Presentation& document)
{
    const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root || root->slideSize().width <= 0 || root->slideSize().height <= 0)
        return 16.0 / 9.0;
    return double(root->slideSize().width) / double(root->slideSize().height);
}

} // namespace

// Each column takes 256 px, a 240 px thumbnail and its gap, after one margin is set aside. A width
// of 1280 gives 1256 / 256 = 4.9, so 4 columns, and 1304 gives exactly 5. Narrow windows still get
// 2, with smaller cells.
int presentationGridColumns(double width)
{
    return std::max(2, int(std::floor((width - kGridMargin) / 256.0)));
}

// Paints the picture, or a muted ground while there is none, then its outline. The selection ring
// lies wholly outside the slide rectangle, so the caller must leave kGridTileRing free on each
// side; the plain border lies inside it.
void paintPresentationGridTile(QPainter& p, const QRectF& slide, const QImage& picture, bool selected, bool hidden,
                               const ox::OxThemePalette& palette)
{
    p.save();
    p.setOpacity(hidden ? 0.4 : 1.0);
    if (picture.isNull())
        p.fillRect(slide, overlayColor(palette.surfaceMuted));
    else
        p.drawImage(slide, picture);
    // Only the picture of a hidden slide is dimmed; its ring or border is drawn at full strength.
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);
    if (selected) {
        // The inner line keeps the accent apart from a slide of the accent's own
        // lightness (a white slide under a white accent).
        constexpr double inner = 2;
        constexpr double outer = kGridTileRing - inner;
        p.setPen(QPen(overlayColor(palette.accent), outer, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // A pen paints half its width to each side of its line. Centred here, the outer stroke
        // covers the distance from 2 px to kGridTileRing off the slide, and the inner one, centred
        // 1 px off, covers 0 to 2, so the two meet without a gap or an overlap.
        const double middle = inner + outer / 2;
        p.drawRect(slide.adjusted(-middle, -middle, middle, middle));
        p.setPen(QPen(overlayColor(palette.onAccent), inner, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(slide.adjusted(-inner / 2, -inner / 2, inner / 2, inner / 2));
    } else {
        p.setPen(QPen(overlayColor(palette.border), 1));
        p.drawRect(slide.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.restore();
}

// ---- the card ----

PresentationCard::PresentationCard(double opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity) {}

void PresentationCard::paintEvent(QPaintEvent*)
{
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(overlayColor(palette.border), 1));
    // The card's opacity applies to the ground alone; the border keeps the palette's own alpha.
    p.setBrush(overlayColor(palette.surfaceMuted, m_opacity));
    // Translucent over the slide, and as tall as the help card or the grid.
    ox::paintInBands(p, QRectF(rect()), [&](const QRectF&) {
        // The whole card is drawn for every band, whatever band is passed in. The half pixel inset
        // centres the 1 px border on the pixel row, which keeps it sharp and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    });
}

// ---- the go-to badge ----

PresentationGoToBadge::PresentationGoToBadge(QWidget* parent) : PresentationCard(0.92, parent)
{
    setObjectName(QStringLiteral("presentation-goto"));
    // The badge is display only: presses go through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    m_warning = new ox::OxIcon(ox::OxIcons::warning, 16, std::nullopt, this);
    // Tabular figures give all digits one width, so the number does not jitter while it is typed.
    m_text = overlayText(this, ux::UxTextStyles::strong(this).withTabularFigures(), QString(), true);
    row->addWidget(m_warning);
    row->addWidget(m_text);
    m_warning->hide();
    hide();
}

// A rejected number wins over typed digits and brings the warning icon with it. With neither, the
// words are empty and the badge hides. Typed text that does not fit an int reads as 0.
void PresentationGoToBadge::setState(const engine::PresentationState& state)
{
    const auto texts = appTextsOf(this);
    QString words;
    const bool rejected = state.rejectedNumber.has_value();
    if (rejected)
        words = texts->slideshowNoSuchSlide(*state.rejectedNumber);
    else if (!state.typed.isEmpty())
        words = texts->slideshowGoToSlide(state.typed.toInt());
    m_warning->setVisible(rejected);
    // Unchanged words leave the live label and the accessible name alone, so a state that differs
    // elsewhere does not set them again.
    if (words != m_text->props().text) {
        ox::KitText::Props props = m_text->props();
        props.text = words;
        m_text->setProps(props);
        setAccessibleName(words);
    }
    setVisible(!words.isEmpty());
    if (isVisible())
        adjustSize();
}

QString PresentationGoToBadge::text() const
{
    return m_text->props().text;
}

bool PresentationGoToBadge::warns() const
{
    // Asks for the icon's own hidden flag. isVisible() would also be false whenever the badge or a
    // parent is not on screen.
    return !m_warning->isHidden();
}

// ---- the end screen ----

PresentationEndScreen::PresentationEndScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("presentation-end"));
    // Presses pass through to the widget beneath, so the screen takes no input of its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto texts = appTextsOf(parent);
    setAccessibleName(texts->endOfSlideshow());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    // This stretch and the equal one after the hint share the spare height and keep both lines in
    // the vertical centre.
    column->addStretch();
    ox::KitText* title = overlayText(this, ux::UxTextStyles::title(this), texts->endOfSlideshow(), true);
    ox::KitText* hint = overlayText(this, ux::UxTextStyles::caption(this), texts->slideshowEndHint());
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch();
}

// ---- the help card ----

PresentationHelp::PresentationHelp(ox::OxTargetPlatform platform, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("presentation-help"));
    const auto texts = appTextsOf(parent);
    m_card = new PresentationCard(0.96, this);
    auto* scroll = new QScrollArea(m_card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Created without a parent; scroll->setWidget() takes ownership below.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    ox::KitText* title = overlayText(content, ux::UxTextStyles::header(parent), texts->slideshowShortcuts());
    title->setAccessibleName(texts->slideshowShortcuts());
    column->addWidget(title);
    column->addSpacing(4); // 12 with the column's spacing
    for (const ux::UxShortcutsHelpEntry& entry : presenterHelpEntries(*texts, platform)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        ox::KitText* label = overlayText(content, ux::UxTextStyles::body(parent), entry.label);
        row->addWidget(label, 1);
        auto* keys = new QHBoxLayout;
        keys->setSpacing(8);
        keys->addWidget(new ux::UxShortcutLabel(entry.activator, content));
        for (const ux::UxActivator& more : entry.alternatives)
            keys->addWidget(new ux::UxShortcutLabel(more, content));
        row->addLayout(keys);
        column->addLayout(row);
        m_labels << entry.label;
    }
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the scroll area turns it on
    ux::UxScrollbar::attach(scroll);
    auto* inside = new QVBoxLayout(m_card);
    // One pixel on each side keeps the scroll area off the card's border. resizeEvent adds these 2
    // px back to the content's height.
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addWidget(scroll);
    // A press anywhere closes the card, the card itself included.
    for (QWidget* w : {static_cast<QWidget*>(scroll->viewport()), content})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QStringList PresentationHelp::labels() const
{
    return m_labels;
}

void PresentationHelp::mousePressEvent(QMouseEvent* event)
{
    // Accepted, so the press does not travel on to the parent and act on the show as well.
    event->accept();
    if (m_onTap)
        m_onTap();
}

// Centres the card, at most 620 px wide and with at least 16 px free on each side. In an 800 by
// 600 window it is 620 wide at x = 90, and no taller than 568; beyond that the content scrolls.
void PresentationHelp::resizeEvent(QResizeEvent*)
{
    const int width = std::min(620, std::max(0, this->width() - 32));
    const int wanted = m_card->layout()->sizeHint().height();
    QWidget* content = m_card->findChild<QScrollArea*>()->widget();
    // A scroll area limits its own size hint, so the layout's hint alone could cut a long list
    // short; the content's full hint is taken into account too. The outer max keeps the height
    // from going negative in a tiny window.
    const int height = std::min(std::max(wanted, content->sizeHint().height() + 2), std::max(0, this->height() - 32));
    m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// ---- the controls bar ----

PresentationControlsBar::PresentationControlsBar(PresenterRun& run, bool presenter, QWidget* parent)
    : PresentationCard(0.92, parent), m_run(run), m_presenter(presenter)
{
    setObjectName(QStringLiteral("presentation-controls"));
    const auto texts = appTextsOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    using engine::PresentationIntent;
    // The lambda captures by reference and is used only inside this constructor. The press handler
    // outlives it, so that one captures this and the intent by value.
    const auto add = [&](const char* key, ox::OxIcons icon, const QString& tip, PresentationIntent intent) {
        ux::UxIconButton::Props props;
        props.icon = icon;
        props.tooltip = tip;
        props.skipTraversal = true; // the keys stay the show's
        props.onPressed = [this, intent] { m_run.session().handle(intent); };
        auto* button = new ux::UxIconButton(props, this);
        button->setObjectName(QString::fromLatin1(key));
        button->setFocusPolicy(Qt::NoFocus);
        m_buttons.push_back(button);
        row->addWidget(button);
    };
    add("ctl-prev", ox::OxIcons::chevronLeft, texts->slideshowControlPrevious(), PresentationIntent::previous);
    m_counter = overlayText(this, ux::UxTextStyles::label(parent).withTabularFigures(), QString());
    m_counter->setObjectName(QStringLiteral("ctl-counter"));
    row->addWidget(m_counter);
    add("ctl-next", ox::OxIcons::chevronRight, texts->slideshowControlNext(), PresentationIntent::next);
    row->addSpacing(8);
    add("ctl-grid", ox::OxIcons::grid, texts->menuAllSlides(), PresentationIntent::grid);
    add("ctl-black", ox::OxIcons::moon, texts->slideshowControlBlack(), PresentationIntent::black);
    add("ctl-laser", ox::OxIcons::target, texts->slideshowControlLaser(), PresentationIntent::laser);
    // One intent, two faces: in the presenter view the button offers the audience's picture,
    // elsewhere it offers the presenter view.
    add("ctl-swap", presenter ? ox::OxIcons::fitScreen : ox::OxIcons::notes,
        presenter ? texts->slideshowControlShowAudience() : texts->presenterView(), PresentationIntent::swap);
    add("ctl-help", ox::OxIcons::helpCircle, texts->slideshowShortcuts(), PresentationIntent::help);
    add("ctl-end", ox::OxIcons::close, texts->slideshowControlEnd(), PresentationIntent::end);
    // Comes last, because setState reads the counter and looks the buttons up by name.
    setState(run.session().state());
}

void PresentationControlsBar::setState(const engine::PresentationState& state)
{
    const auto texts = appTextsOf(this);
    const int count = state.slideCount();
    // The index counts from 0, so index 2 of 10 slides reads as 3 of 10. An empty show reads as 0
    // of 0, not 1 of 0.
    const QString counter = texts->slideOfTotal(count == 0 ? 0 : state.index + 1, count);
    if (counter != m_counter->props().text) {
        ox::KitText::Props props = m_counter->props();
        props.text = counter;
        m_counter->setProps(props);
    }
    // Touches a button only when its selected flag really changes, so repeated states cost no new
    // props. The focus policy is set again after the props to keep the keyboard with the show.
    const auto on = [&](const char* key, bool selected) {
        ux::UxIconButton* b = button(QString::fromLatin1(key));
        if (b && b->buttonProps().selected != selected) {
            ux::UxIconButton::Props props = b->buttonProps();
            props.selected = selected;
            b->setButtonProps(props);
            b->setFocusPolicy(Qt::NoFocus);
        }
    };
    on("ctl-grid", state.overlay == engine::PresentationOverlay::grid);
    on("ctl-black", state.curtain == engine::StageCurtain::black);
    on("ctl-laser", state.laser);
    on("ctl-help", state.overlay == engine::PresentationOverlay::help);
}

// Finds a button by the key given to add(), or null for an unknown key, which setState checks for.
ux::UxIconButton* PresentationControlsBar::button(const QString& key) const
{
    for (ux::UxIconButton* b : m_buttons) {
        if (b->objectName() == key)
            return b;
    }
    return nullptr;
}

QString PresentationControlsBar::counterText() const
{
    return m_counter->props().text;
}

// ---- the slide grid ----

class PresentationGrid::Cell final : public QWidget {
public:
    // A child of the grid's scrolled content, which deletes it. It keeps a reference to the grid
    // for the ratio, the thumbnails and the session, so it must not outlive it. The index counts
    // from 0, while the name, the painted number and the jump use index + 1.
    Cell(PresentationGrid& grid, int index, QString slideId, bool hidden, QWidget* parent)
        : QWidget(parent), m_grid(grid), m_index(index), m_slideId(std::move(slideId)), m_hidden(hidden)
    {
        setObjectName(QStringLiteral("grid-%1").arg(index));
        const auto texts = appTextsOf(&grid);
        setAccessibleName(hidden ? texts->slideGridHiddenSlide(index + 1) : texts->slideGridSlide(index + 1));
        setCursor(Qt::PointingHandCursor);
    }

    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        QAccessible::State changed;
        // The event carries which flag changed, not its new value, so this is true for deselecting
        // as well.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        event->accept();
        // The jump closes the grid, which deletes this cell later.
        m_grid.m_run.session().controller().goToNumber(m_index + 1);
    }

    void paintEvent(QPaintEvent*) override
    {
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const ux::UxTextStyle style = ux::UxTextStyles::label(this).withTabularFigures();
        const QFontMetricsF metrics(style.font);
        const double numberHeight = metrics.height();
        // Leaves out the number's line and a 4 px gap at the bottom, then the ring's width on all
        // four sides, so that a selected tile's ring is not clipped by the cell.
        const QRectF room = QRectF(0, 0, width(), std::max(0.0, height() - numberHeight - 4))
                                .adjusted(kGridTileRing, kGridTileRing, -kGridTileRing, -kGridTileRing);
        // Fits the slide inside the room at its own ratio, by width first. At 16:9 a room of 230
        // by 120 would need a height of 129, so the height decides and the box becomes 213 by 120.
        QRectF box(0, 0, room.width(), room.width() / m_grid.m_ratio);
        if (box.height() > room.height())
            box = QRectF(0, 0, room.height() * m_grid.m_ratio, room.height());
        box.moveCenter(QPointF(room.center().x(), room.center().y()));
        // A null image is normal while a thumbnail is not ready: the tile shows its muted ground,
        // and thumbnailsChanged repaints the cell later.
        const QImage image = m_grid.m_thumbnails ? m_grid.m_thumbnails->imageFor(m_slideId) : QImage();
        paintPresentationGridTile(p, box, image, m_selected, m_hidden, palette);
        QFont font = style.font;
        font.setStrikeOut(m_hidden);
        p.setFont(font);
        p.setPen(overlayColor(style.color));
        // Placed under the fitted box rather than at the cell's bottom edge, so the number stays
        // next to its slide when the box is lower than the room.
        p.drawText(QRectF(0, box.bottom() + 4, width(), numberHeight), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(m_index + 1));
    }

private:
    PresentationGrid& m_grid;
    int m_index;
    QString m_slideId;
    bool m_hidden;
    bool m_selected = false;
};

// Sets up the thumbnails first, then one cell for each slide in the session's order, then the
// selection. The cells have no geometry yet; they get it from layoutCells on the first resize.
PresentationGrid::PresentationGrid(PresenterRun& run, std::function<void(int)> onColumns, QWidget* parent)
    : QWidget(parent), m_run(run), m_onColumns(std::move(onColumns))
{
    setObjectName(QStringLiteral("presentation-grid"));
    const auto texts = appTextsOf(parent);
    setAccessibleName(texts->menuAllSlides());
    m_ratio = gridSlideRatio(run.document());

    const double dpr = parent ? parent->devicePixelRatioF() : 1.0;
    render::SlideRenderer& renderer = run.renderer();
    // The drawing callbacks keep a reference to the run's renderer, which must therefore outlive
    // the grid. Pictures are made in device pixels: at a ratio of 1.5 the 240 px thumbnail is 360
    // pixels wide.
    m_thumbnails = std::make_unique<render::SlideThumbnails>(
        run.pictureLookup(),
        [&renderer](const model::Presentation& document, const QString& slideId) {
            return renderer.renderSlide(document, slideId);
        },
        [](QPainter& painter, const render::DrawList& list, double pixelScale,
           const render::SlideThumbnails::ImageLookup& images) {
            render::Canvas canvas(painter);
            render::DrawListPainter(images).paintList(canvas, list, true, pixelScale);
        },
        int(std::lround(kGridThumbWidth * dpr)));
    m_thumbnails->bind(run.document());
    m_thumbnailListener = m_thumbnails->addListener([this] { thumbnailsChanged(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    const engine::PresentationState& state = run.session().state();
    QStringList ids;
    // A state without a list gives a grid with no cells; the layout and the selection both cope
    // with that.
    if (state.slideIds)
        ids = *state.slideIds;
    // The content widget owns the cells and m_cells only points at them. Without a list of hidden
    // ids no cell is marked hidden.
    for (int i = 0; i < ids.size(); ++i)
        m_cells.push_back(new Cell(*this, i, ids[i], state.hiddenIds && state.hiddenIds->contains(ids[i]), m_content));
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // the scroll area turns it on
    ux::UxScrollbar::attach(m_scroll);
    // Every slide is named as visible at once, not just those scrolled into view.
    m_thumbnails->setVisible(ids);
    setState(state);
}

PresentationGrid::~PresentationGrid()
{
    // The listener captures this, so it is removed before the thumbnails are disposed of and can
    // no longer call into a grid that is going away.
    m_thumbnails->removeListener(m_thumbnailListener);
    m_thumbnails->dispose();
}

QWidget* PresentationGrid::cell(int index) const
{
    // Null outside the range, so a selected index that matches no slide simply selects nothing.
    return index >= 0 && index < int(m_cells.size()) ? m_cells[size_t(index)] : nullptr;
}

// Moves the selection from the old cell to the new one and scrolls it into view. The early return
// means that a view scrolled by hand is not pulled back by states that keep the same grid index.
void PresentationGrid::setState(const engine::PresentationState& state)
{
    if (state.gridIndex == m_selected)
        return;
    if (QWidget* old = cell(m_selected))
        static_cast<Cell*>(old)->setSelected(false);
    m_selected = state.gridIndex;
    if (QWidget* now = cell(m_selected)) {
        static_cast<Cell*>(now)->setSelected(true);
        m_scroll->ensureWidgetVisible(now, 0, kGridGap);
    }
}

void PresentationGrid::thumbnailsChanged()
{
    for (Cell* c : m_cells)
        c->update();
}

void PresentationGrid::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), overlayColor(ox::OxThemePalette::of(this).surface, 0.96));
}

void PresentationGrid::resizeEvent(QResizeEvent*)
{
    // The scroll area is sized first, because layoutCells reads the width of its viewport.
    m_scroll->setGeometry(rect());
    layoutCells();
}

// Shares the viewport's width among the columns. 1304 px gives 5 columns; less two margins and
// four gaps that leaves 1192, so cells are 238.4 wide and, at 16:9, 155.9 high. Placement uses the
// fractional sizes and truncates each result, so rounding errors do not add up along a row.
void PresentationGrid::layoutCells()
{
    m_columns = presentationGridColumns(width());
    const double inner = std::max(0, m_scroll->viewport()->width() - 2 * kGridMargin);
    const double cellWidth = std::max(1.0, (inner - (m_columns - 1) * kGridGap) / m_columns);
    // Dividing by 0.86 makes the cell about 16 percent taller than a slide of its width, which
    // leaves space for the number beneath.
    const double cellHeight = cellWidth / (0.86 * m_ratio);
    // Rounds up: 13 slides in 5 columns take (13 + 4) / 5 = 3 rows, and none take 0.
    const int rows = (int(m_cells.size()) + m_columns - 1) / m_columns;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const int column = int(i) % m_columns;
        const int row = int(i) / m_columns;
        m_cells[i]->setGeometry(int(kGridMargin + column * (cellWidth + kGridGap)),
                                int(kGridMargin + row * (cellHeight + kGridGap)), int(cellWidth), int(cellHeight));
    }
    // The scroll area is not set to resize its widget, so the content gets its full size here;
    // with no rows that is just the two margins.
    m_content->setFixedSize(m_scroll->viewport()->width(),
                            int(2 * kGridMargin + rows * cellHeight + std::max(0, rows - 1) * kGridGap));
    // Repeated after each layout, since moved cells can leave the selection out of view and the
    // constructor's own call came before any cell had a place.
    if (QWidget* selected = cell(m_selected))
        m_scroll->ensureWidgetVisible(selected, 0, kGridGap);
    // Reported after every layout, even when the number of columns is the same as before.
    if (m_onColumns)
        m_onColumns(m_columns);
}

// ---- the layer ----

PresentationOverlayLayer::PresentationOverlayLayer(PresenterRun& run, ox::OxTargetPlatform platform,
                                                   std::function<void(int)> onColumns, QWidget* parent)
    : QWidget(parent), m_run(run), m_platform(platform), m_onColumns(std::move(onColumns))
{
    setObjectName(QStringLiteral("presentation-overlays"));
    m_badge = new PresentationGoToBadge(this);
    setState(run.session().state());
}

// Brings the children in line with the state and can be called repeatedly: a grid or help card
// that is already right is kept, with its scroll position. Clearing the pointer at once lets a
// later state create a new one while the old still waits for deletion.
void PresentationOverlayLayer::setState(const engine::PresentationState& state)
{
    const bool wantsGrid = state.overlay == engine::PresentationOverlay::grid;
    const bool wantsHelp = state.overlay == engine::PresentationOverlay::help;
    if (wantsGrid && !m_grid) {
        m_grid = new PresentationGrid(m_run, m_onColumns, this);
        m_grid->show();
    } else if (!wantsGrid && m_grid) {
        // Deferred: a tap on one of its cells is what closes it.
        m_grid->hide();
        m_grid->deleteLater();
        m_grid = nullptr;
    }
    if (wantsHelp && !m_help) {
        // A press sends the help intent instead of closing the card directly. The card goes when a
        // state without the help overlay arrives, possibly inside this very callback, which is why
        // its deletion is deferred too.
        m_help = new PresentationHelp(m_platform, [this] { m_run.session().handle(engine::PresentationIntent::help); },
                                      this);
        m_help->show();
    } else if (!wantsHelp && m_help) {
        m_help->hide();
        m_help->deleteLater();
        m_help = nullptr;
    }
    if (m_grid)
        m_grid->setState(state);
    m_badge->setState(state);
    // With neither grid nor help open, presses fall through the layer to the stage beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_grid && !m_help);
    place();
    // A grid or help card created above lands on top of its older siblings, so the badge is lifted
    // over it again.
    m_badge->raise();
}

void PresentationOverlayLayer::resizeEvent(QResizeEvent*)
{
    place();
}

void PresentationOverlayLayer::place()
{
    if (m_grid)
        m_grid->setGeometry(rect());
    if (m_help)
        m_help->setGeometry(rect());
    // isHidden() reads the badge's own flag, so it is placed correctly even while the layer itself
    // is not shown yet. It sits 24 px from the top, centred, at the size its present words need.
    if (!m_badge->isHidden()) {
        const QSize size = m_badge->sizeHint();
        m_badge->setGeometry((width() - size.width()) / 2, 24, size.width(), size.height());
    }
}

} // namespace pellavo::desktop
