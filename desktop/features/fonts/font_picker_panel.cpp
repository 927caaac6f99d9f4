/*
 * Turns the built-in and installed font families into one flat list of entries and shows it as
 * rows of equal height under a search field. The FontPickerList functions work out the entries,
 * the highlight and the scroll offset from their arguments alone, while the panel keeps the state
 * and makes the widgets. Typing and the arrival of the system catalog both lead to rebuild, and a
 * tap or Enter ends in choose, which answers through onSelected. Font rows ask for their preview
 * faces themselves and draw through the shared FontPreviewCache.
 */
#include "desktop/features/fonts/font_picker_panel.h"

#include "desktop/features/fonts/font_preview_cache.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/system_fonts.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace pellavo::desktop {

namespace {

std::atomic<render::SystemFonts*> g_systemFonts{nullptr};

FontPickerEntry heading(const QString& text)
{
    return {.kind = FontPickerEntry::Kind::header, .text = text};
}

FontPickerEntry status(const QString& text, bool busy = false)
{
    return {.kind = FontPickerEntry::Kind::status, .text = text, .busy = busy};
}

} // namespace

render::SystemFonts* processSystemFonts()
{
    return g_systemFonts.load();
}

// Null takes the service away. Panels keep the pointer they were made with, so a change reaches
// only pickers opened later.
void setProcessSystemFonts(render::SystemFonts* fonts)
{
    g_systemFonts.store(fonts);
}

// --- The list ------------------------------------------------------------------------

std::vector<FontPickerEntry> FontPickerList::entries(const Inputs& inputs, const AppLocalizations& texts)
{
    // The trimmed text keeps its case for the no-match message; the lower-case copy is what names
    // are matched against. An empty query is contained in every name, so it keeps all families.
    const QString trimmed = inputs.search.trimmed();
    const QString query = trimmed.toLower();
    std::vector<FontPickerEntry> out;
    if (inputs.automaticLabel && query.isEmpty())
        out.push_back({.text = *inputs.automaticLabel, .automatic = true});

    std::vector<render::FontFamilyHandle> builtIn;
    for (const auto& family : render::BundledFonts::all())
        if (family->name.toLower().contains(query))
            builtIn.push_back(family);
    std::sort(builtIn.begin(), builtIn.end(),
              [](const auto& a, const auto& b) { return a->name.toLower() < b->name.toLower(); });
    if (!builtIn.empty()) {
        out.push_back(heading(texts.fontPickerAppFontsHeader()));
        for (const auto& family : builtIn)
            out.push_back({.text = family->name, .builtIn = family});
    }

    if (inputs.hasService) {
        if (!inputs.catalog) {
            if (inputs.failed) {
                out.push_back(heading(texts.onThisComputer()));
                out.push_back(status(texts.fontPickerSystemFontsFailed()));
            } else {
                out.push_back(heading(texts.onThisComputer()));
                out.push_back(status(texts.fontPickerSearchingSystemFonts(), true));
            }
        } else if (inputs.failed) {
            // A failure wins over a catalog that is there: its families are not listed.
            out.push_back(heading(texts.onThisComputer()));
            out.push_back(status(texts.fontPickerSystemFontsFailed()));
        } else if (inputs.catalog->families.empty()) {
            out.push_back(heading(texts.onThisComputer()));
            out.push_back(status(texts.fontPickerNoSystemFonts()));
        } else {
            // The heading waits for the first match, so a search that fits no installed family
            // leaves no heading with nothing under it.
            bool first = true;
            for (const auto& family : inputs.catalog->families) {
                if (!family.name.toLower().contains(query))
                    continue;
                if (first)
                    out.push_back(heading(texts.onThisComputer()));
                first = false;
                out.push_back({.text = family.name, .system = family});
            }
        }
    }
    // Added after any section status, so both can show: a search for "zzz" during the scan gives
    // the heading, the searching row and this one.
    if (std::none_of(out.begin(), out.end(), [](const auto& e) { return e.isFont(); }))
        out.push_back(status(texts.fontPickerNoMatch(trimmed)));
    return out;
}

// The current family counts only while nothing is searched; otherwise, or when it is not listed,
// the first font row is taken. Letter case is ignored, so a current "lora" finds "Lora". The
// answer is -1 when no row can be chosen.
int FontPickerList::defaultIndex(const std::vector<FontPickerEntry>& entries, const QString& search,
                                 const std::optional<QString>& current)
{
    if (search.trimmed().isEmpty() && current && !current->isEmpty()) {
        const QString wanted = current->toLower();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].isFont() && !entries[i].automatic && entries[i].text.toLower() == wanted)
                return int(i);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].isFont())
            return int(i);
    return -1;
}

// Steps over headings and status rows and wraps at both ends. Adding n before the second remainder
// keeps the index from going negative: with n = 5, from 0 by -1, (-1 + 5) % 5 gives 4. After n
// steps without a font row the old index is returned.
int FontPickerList::move(const std::vector<FontPickerEntry>& entries, int h, int delta)
{
    const int n = int(entries.size());
    if (n == 0)
        return h;
    int at = h;
    for (int step = 0; step < n; ++step) {
        at = ((at + delta) % n + n) % n;
        if (entries[size_t(at)].isFont())
            return at;
    }
    return h;
}

bool FontPickerList::isCurrent(const FontPickerEntry& entry, const std::optional<QString>& current)
{
    if (!entry.isFont())
        return false;
    if (entry.automatic)
        return !current || current->isEmpty();
    return current && entry.text.toLower() == current->toLower();
}

// Gives the smallest scroll that shows the whole row. With 32 px rows and a viewport of 300, row
// 10 spans 320 to 352, so an offset of 0 becomes 52; row 1 at an offset of 100 moves it back to
// 32.
int FontPickerList::revealOffset(int index, int offset, int viewport)
{
    const int top = index * kRowHeight;
    if (top < offset)
        return top;
    if (top + kRowHeight > offset + viewport)
        return top + kRowHeight - viewport;
    return offset;
}

// --- Rows ----------------------------------------------------------------------------

namespace {

// Headings and status rows: one text of at most two lines, 32 px high.
class FontPickerTextRow : public QWidget {
public:
    FontPickerTextRow(const FontPickerEntry& entry, QWidget* parent) : QWidget(parent), m_entry(entry)
    {
        setFixedHeight(FontPickerList::kRowHeight);
        setAccessibleName(entry.text);
        setObjectName(entry.kind == FontPickerEntry::Kind::header ? QStringLiteral("font-heading")
                                                                  : QStringLiteral("font-status"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto palette = ox::OxThemePalette::of(this);
        QFont font = this->font();
        QRect area = rect().adjusted(12, 0, -12, 0);
        if (m_entry.kind == FontPickerEntry::Kind::header) {
            font.setBold(true);
        } else {
            font.setPointSizeF(font.pointSizeF() * 0.9);
            if (m_entry.busy) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(palette.accent.toQColor(), 2));
                painter.drawArc(QRect(area.left(), height() / 2 - 6, 12, 12), 90 * 16, 270 * 16);
                area.setLeft(area.left() + 20);
            }
        }
        // A copy of a picture drawn once: drawing the text itself would reopen the
        // interface face after every registration of a previewed face.
        const QImage picture = FontPreviewCache::shared().picture(
            {.font = font,
             .text = m_entry.text,
             .size = area.size(),
             .colour = (m_entry.kind == FontPickerEntry::Kind::header ? palette.textMuted : palette.foreground)
                           .toQColor(),
             .ratio = devicePixelRatioF(),
             .wrap = true});
        painter.drawImage(area.topLeft(), picture);
    }

private:
    FontPickerEntry m_entry;
};

} // namespace

// The highlight and the check mark are fixed for the life of a row, so a change of either needs a
// new row. A built-in family has its preview face at once, an installed one asks for it when
// painted, and the automatic entry has none and stays in the interface font.
FontRow::FontRow(const FontPickerEntry& entry, bool highlighted, bool current, render::SystemFonts* fonts,
                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_family(entry.text), m_highlighted(highlighted), m_current(current), m_onTap(std::move(onTap))
{
    setFixedHeight(FontPickerList::kRowHeight);
    setObjectName(entry.automatic ? QStringLiteral("font-row:") : QStringLiteral("font-row:") + entry.text);
    setAccessibleName(entry.text);
    setMouseTracking(true);
    if (entry.builtIn) {
        m_preview = render::FontRegistry::runtimeFamily(*entry.builtIn, render::FontFaceStyle::regular);
    } else if (entry.system) {
        m_marked = !render::isPdfEmbeddable(*entry.system);
        if (m_marked)
            setToolTip(appTextsOf(parent)->fontPickerNotEmbeddable());
        m_fonts = fonts;
        m_system = entry.system;
    }
}

void FontRow::requestPreview()
{
    // Asked when the row is first painted: a list of a thousand families reads only
    // the faces in view, and the answers come in as the list scrolls.
    if (m_asked || !m_fonts || !m_system)
        return;
    // Set before the call, so neither a repaint nor an answer given at once asks again. A family
    // that yields no preview is not asked for a second time by this row.
    m_asked = true;
    // Rebuilding the list and moving the highlight delete rows, so an answer may find its row
    // gone.
    QPointer<FontRow> row = this;
    m_fonts->preview(*m_system, [row](std::optional<QString> family) {
        if (row && family) {
            row->m_preview = family;
            row->update();
        }
    });
}

void FontRow::paintEvent(QPaintEvent*)
{
    // Put off until the paint is over, as the answer changes what is drawn. Several paints may
    // queue this before it runs; requestPreview lets only the first through.
    if (!m_asked && m_fonts && m_system)
        QTimer::singleShot(0, this, [this] { requestPreview(); });
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    if (m_highlighted)
        painter.fillRect(rect(), ox::OxThemePalette::selectionFill(palette).toQColor());
    else if (m_hover)
        painter.fillRect(rect(), ox::OxThemePalette::hoverOverlay(palette).toQColor());
    painter.setPen(QPen(palette.foreground.toQColor(), 1.6));
    if (m_current) {
        const double y = height() / 2.0;
        painter.drawPolyline(QPolygonF{QPointF(12, y), QPointF(16, y + 4), QPointF(23, y - 4)});
    }
    // The text starts at 32 to clear the check mark, which ends at 23, and a marked row gives up
    // 32 on the right for its icon.
    const QRect text = rect().adjusted(32, 0, m_marked ? -32 : -12, 0);
    FontPreviewCache::Text label{.font = this->font(),
                                 .text = m_family,
                                 .size = text.size(),
                                 .colour = palette.foreground.toQColor(),
                                 .ratio = devicePixelRatioF()};
    FontPreviewCache& cache = FontPreviewCache::shared();
    std::optional<QImage> picture;
    if (m_preview) {
        FontPreviewCache::Text own = label;
        own.font = QFont(*m_preview);
        own.font.setFamilies({*m_preview});
        own.font.setPixelSize(15);
        // Characters the face lacks are not borrowed from other families, so the preview shows
        // only what this family can draw.
        own.font.setStyleStrategy(QFont::NoFontMerging);
        picture = cache.budgeted(own);
        // One timer per row at a time, however often the row is painted while it waits.
        if (!picture && !m_retrying) {
            // This frame's new faces are spent: the interface font until the next.
            m_retrying = true;
            QTimer::singleShot(FontPreviewCache::kFrameMs, this, [this] {
                m_retrying = false;
                update();
            });
        }
    }
    if (!picture)
        picture = cache.picture(label);
    painter.drawImage(text.topLeft(), *picture);
    if (m_marked) {
        // A small picture: a frame with a mountain.
        const QRectF icon(width() - 26, height() / 2.0 - 6, 14, 12);
        painter.setPen(QPen(palette.textMuted.toQColor(), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(icon, 2, 2);
        painter.drawPolyline(QPolygonF{icon.bottomLeft() + QPointF(2, -2), icon.center() + QPointF(-1, 1),
                                       icon.bottomRight() + QPointF(-2, -2)});
    }
}

// Taken (the event comes accepted), so the release comes to the row.
void FontRow::mousePressEvent(QMouseEvent*) {}

void FontRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void FontRow::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void FontRow::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

// --- The panel -----------------------------------------------------------------------

FontPickerPanel::FontPickerPanel(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("font-picker"));
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_search = new ux::UxTextController(QString(), this);
    m_field = new ux::UxTextField({.controller = m_search,
                                   .semanticLabel = t->searchFonts(),
                                   .hint = t->searchFonts(),
                                   .onChanged = [this](const QString&) { rebuild(true); },
                                   .onSubmitted = [this](const QString&) { chooseHighlighted(); },
                                   .autofocus = true,
                                   .maxLines = 1},
                                  this);
    m_field->setObjectName(QStringLiteral("font-picker-search"));
    // Up, Down and Enter reach the list while the focus stays in the field.
    m_field->installEventFilter(this);
    // Key presses go to the widget inside the field that has the focus, so the filter is needed on
    // its children as well as on the field.
    for (QWidget* child : m_field->findChildren<QWidget*>())
        child->installEventFilter(this);
    layout->addWidget(m_field);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("font-picker-list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The search field keeps the focus and its arrows move through the rows.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(m_scroll);
    m_content->installEventFilter(this);
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ensureVisibleRows(); });

    if (m_props.fonts && m_props.fonts->catalog()) {
        m_catalog = *m_props.fonts->catalog();
    } else if (m_props.fonts) {
        // The scan may end after the panel is closed. m_alive goes with the panel, so the callback
        // then returns before touching any member.
        const std::weak_ptr<bool> alive = m_alive;
        m_props.fonts->whenScanned([this, alive](const render::SystemFontCatalog& catalog) {
            if (alive.expired())
                return;
            m_catalog = catalog;
            catalogArrived();
        });
    }
    // Runs whether or not the catalog is there, so the built-in families can be used while the
    // scan goes on.
    rebuild(true);
}

FontPickerPanel::~FontPickerPanel() = default;

void FontPickerPanel::catalogArrived()
{
    // The highlighted row keeps its family: the system rows come below it.
    rebuild(false);
}

void FontPickerPanel::setSearch(const QString& text)
{
    m_search->setText(text);
    rebuild(true);
}

// Replaces entries and rows together, as m_rows runs parallel to m_entries, with null for rows not
// made yet.
void FontPickerPanel::rebuild(bool resetHighlight)
{
    const auto t = appTextsOf(this);
    const bool failed = m_props.fonts && m_props.fonts->state() == render::SystemFontsState::failed;
    m_entries = FontPickerList::entries({.search = m_search->text(),
                                         .automaticLabel = m_props.automaticLabel,
                                         .hasService = m_props.fonts != nullptr,
                                         .catalog = m_catalog ? &*m_catalog : nullptr,
                                         .failed = failed},
                                        *t);
    // Even a rebuild meant to keep the highlight picks a new one when the old index no longer
    // names a font row. With -1 from a search without matches, a catalog that brings one at row 1
    // moves the highlight there.
    const bool outside = m_highlighted < 0 || m_highlighted >= int(m_entries.size())
                         || !m_entries[size_t(m_highlighted)].isFont();
    const bool reset = resetHighlight || outside;
    if (reset)
        m_highlighted = FontPickerList::defaultIndex(m_entries, m_search->text(), m_props.current);
    // Deleted before control goes back to the event loop, because a row's tap handler looks up its
    // entry by index and the entries are already new.
    for (QWidget* row : m_rows)
        delete row;
    // Rows are made as they come into view: a thousand installed families cost
    // only the rows on screen when the picker opens.
    m_rows.assign(m_entries.size(), nullptr);
    // The full height is set although few rows exist, so that the scroll bar is right: 1000
    // entries take 32000 px.
    m_content->setFixedHeight(int(m_entries.size()) * FontPickerList::kRowHeight);
    ensureVisibleRows();
    const int height = int(m_entries.size()) * FontPickerList::kRowHeight;
    // Short lists ask only for their own height, 5 rows for 160 px; from 12 rows on the minimum
    // stays at 360.
    m_scroll->setMinimumHeight(std::min(height, 360));
    if (reset && m_highlighted >= 0) {
        const std::weak_ptr<bool> alive = m_alive;
        const int index = m_highlighted;
        // Left to the next turn of the event loop, when the new content height can have reached
        // the scroll bar; before that the offset could be cut to the old range.
        QTimer::singleShot(0, this, [this, alive, index] {
            if (!alive.expired())
                reveal(index);
        });
    }
}

QWidget* FontPickerPanel::makeRow(size_t i)
{
    const FontPickerEntry& entry = m_entries[i];
    QWidget* row = nullptr;
    if (entry.isFont())
        row = new FontRow(entry, int(i) == m_highlighted, FontPickerList::isCurrent(entry, m_props.current),
                          m_props.fonts, [this, i] { choose(m_entries[i]); }, m_content);
    else
        row = new FontPickerTextRow(entry, m_content);
    row->setGeometry(0, int(i) * FontPickerList::kRowHeight, m_content->width(), FontPickerList::kRowHeight);
    row->show();
    return row;
}

// Makes the row if it does not exist yet, even one far out of view; an index outside the list
// gives null.
QWidget* FontPickerPanel::row(int index)
{
    if (index < 0 || index >= int(m_rows.size()))
        return nullptr;
    if (!m_rows[size_t(index)])
        m_rows[size_t(index)] = makeRow(size_t(index));
    return m_rows[size_t(index)];
}

void FontPickerPanel::ensureVisibleRows()
{
    const int top = m_scroll->verticalScrollBar()->value();
    // A height of 440 px stands in while the viewport is smaller, as it may be before its first
    // layout. At the top that makes rows 0 to 20 (660 / 32); scrolled to 3200 it is rows 93 to
    // 120. Rows once made stay when they scroll out of view, until a rebuild.
    const int height = std::max(m_scroll->viewport()->height(), 440);
    // The page in view and half a page on either side.
    const int first = std::max(0, (top - height / 2) / FontPickerList::kRowHeight);
    const int last = std::min(int(m_rows.size()) - 1, (top + height + height / 2) / FontPickerList::kRowHeight);
    for (int i = first; i <= last; ++i)
        (void)row(i);
}

void FontPickerPanel::reveal(int index)
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    bar->setValue(FontPickerList::revealOffset(index, bar->value(), m_scroll->viewport()->height()));
}

void FontPickerPanel::moveHighlight(int delta)
{
    const int next = FontPickerList::move(m_entries, m_highlighted, delta);
    if (next == m_highlighted || next < 0)
        return;
    const int before = m_highlighted;
    // Set before the rows are remade, since makeRow reads it. Rows not made yet are passed over
    // and come out right when they are.
    m_highlighted = next;
    for (int i : {before, next})
        if (i >= 0 && i < int(m_rows.size()) && m_rows[size_t(i)]) {
            delete m_rows[size_t(i)];
            m_rows[size_t(i)] = makeRow(size_t(i));
        }
    reveal(next);
}

void FontPickerPanel::chooseHighlighted()
{
    if (m_highlighted >= 0 && m_highlighted < int(m_entries.size()) && m_entries[size_t(m_highlighted)].isFont())
        choose(m_entries[size_t(m_highlighted)]);
}

void FontPickerPanel::choose(const FontPickerEntry& entry)
{
    if (m_chosen || !entry.isFont())
        return;
    // Set before the handler runs, so a second tap or Enter, even one from within it, cannot
    // answer twice.
    m_chosen = true;
    if (m_props.onSelected)
        m_props.onSelected(entry.automatic ? QString() : entry.text);
}

bool FontPickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The content has no layout, so the rows are given its new width by hand. The event is only
    // watched and still goes on to the content.
    if (watched == m_content && event->type() == QEvent::Resize) {
        for (QWidget* row : m_rows)
            if (row)
                row->resize(m_content->width(), FontPickerList::kRowHeight);
        ensureVisibleRows();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps these keys from the field, so Up and Down move no cursor there and
        // Enter is handled once.
        switch (key->key()) {
        case Qt::Key_Down: moveHighlight(1); return true;
        case Qt::Key_Up: moveHighlight(-1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: chooseHighlighted(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellavo::desktop
