/*
 * Builds the page shown with no document open and keeps it in step with the recents store, the
 * language and the theme. `rebuild` is the one place that makes content: it empties `m_column` and
 * fills it again from `m_size`, `m_recents` and the current texts, so a change alters that state
 * first and rebuilds after. Pin and remove write through the store, while creating and opening go
 * out through the callbacks in `m_actions`. Rebuilds asked for by a control inside the column wait
 * for the next turn of the event loop, because that control's own callback is still running.
 */
#include "desktop/app/start_view.h"

#include "core/documents/recents_store.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "l10n/date_formats.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

// The last non-empty part of a slash-separated path: "/decks/sales.pptx" gives "sales.pptx" and
// "/decks/" gives "decks". A path with no such part, "/" or an empty one, comes back unchanged.
QString fileNameOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

} // namespace

StartView::StartView(core::RecentsStore* recents, StartActions actions, QWidget* parent)
    : QWidget(parent)
    , m_recents(recents)
    , m_actions(std::move(actions))
    , m_size(*model::SlideSize::ofPreset(model::SlideSizePreset::widescreen))
{
    setObjectName(QStringLiteral("start-view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The buttons and rows take the focus; the area scrolls to them. As a stop of its
    // own it would take a Tab and show nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 48, 24, 24);
    m_column = new QWidget(holder);
    m_column->setMaximumWidth(kMaxWidth);
    // The stretch factors 1, 100 and 1 give the column nearly the whole width until it reaches
    // `kMaxWidth`; what is left over then goes to the two sides and keeps it centred.
    centre->addStretch(1);
    centre->addWidget(m_column, 100);
    centre->addStretch(1);
    // `rebuild` casts this layout to QVBoxLayout without a check, so it must exist, with this
    // type, before the first call below.
    new QVBoxLayout(m_column);
    scroll->setWidget(holder);
    rebuild();
}

StartView::~StartView() = default;

void StartView::refresh()
{
    rebuild();
}

void StartView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The size starts at 16:9 each time the view comes back.
    m_size = *model::SlideSize::ofPreset(model::SlideSizePreset::widescreen);
    rebuild();
}

void StartView::paintEvent(QPaintEvent*)
{
    // The scroll area, its viewport and the holder leave their backgrounds unpainted, so this fill
    // is what shows behind the content.
    QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surface.toQColor());
}

bool StartView::event(QEvent* e)
{
    // While `rebuild` runs, context changes pass on to QWidget: the pass in progress already reads
    // the context, and a nested one would clear the column under it.
    if (e->type() == ox::ContextChangedEvent::eventType() && !m_rebuilding
        && static_cast<ox::ContextChangedEvent*>(e)->is<l10n::LocalizationsScope>()) {
        // A new language shows in the same frame as the settings that chose it.
        rebuild();
        return true;
    }
    if (e->type() == ox::ContextChangedEvent::eventType() && !m_rebuilding) {
        // The theme changed: read the texts again after this event.
        QTimer::singleShot(0, this, [this] { rebuild(); });
        update();
        return true;
    }
    return QWidget::event(e);
}

void StartView::rebuild()
{
    m_rebuilding = true;
    auto* layout = static_cast<QVBoxLayout*>(m_column->layout());
    // takeAt hands over the item but not its widget, so both are released here; the stretch at the
    // end of the column is an item with no widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Hidden at once: until it is deleted (later, and not from inside a
        // nested wait) the old content would still paint under the new one.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    (void)ox::localizationsScopeOf(this);
    const auto texts = appTextsOf(this);
    layout->setSpacing(12);

    // The callback reads `m_size` when pressed, not when built, so it passes on the proportions in
    // force at that moment. An action left empty in StartActions makes the button do nothing.
    auto* newButton = new ux::UxButton({.label = texts->startNewPresentation(),
                                        .onPressed = [this] { if (m_actions.newPresentation) m_actions.newPresentation(m_size); },
                                        .kind = ux::UxButtonKind::primary,
                                        .icon = ox::OxIcons::plus});
    newButton->setObjectName(QStringLiteral("start-new"));
    auto* openButton = new ux::UxButton({.label = texts->startOpen(),
                                         .onPressed = [this] { if (m_actions.open) m_actions.open(); },
                                         .kind = ux::UxButtonKind::secondary,
                                         .icon = ox::OxIcons::folder});
    openButton->setObjectName(QStringLiteral("start-open"));
    auto* empty = new ux::UxEmptyState({.title = texts->startEmptyTitle(), .message = texts->startEmptyText(),
                                        .icon = ox::OxIcons::slides},
                                       {newButton, openButton});
    empty->setObjectName(QStringLiteral("start-empty"));
    layout->addWidget(empty);

    using Preset = model::SlideSizePreset;
    const Preset chosen = m_size.preset();
    auto* sizes = new ux::UxSegmentedControl<Preset>(
        {.segments = {{Preset::widescreen, texts->slideSizeWide(), std::nullopt, true},
                      {Preset::standard, texts->slideSizeStandard(), std::nullopt, true}},
         .selected = {chosen},
         .onChanged =
             [this](std::set<Preset> picked) {
                 if (picked.empty())
                     return;
                 m_size = *model::SlideSize::ofPreset(*picked.begin());
                 QTimer::singleShot(0, this, [this] { rebuild(); });
             },
         .label = texts->aspectRatio()});
    sizes->setObjectName(QStringLiteral("start-size"));
    layout->addWidget(sizes, 0, Qt::AlignHCenter);

    auto* header = new ux::UxSectionHeader({.title = texts->recentHeader()});
    header->setObjectName(QStringLiteral("start-recent-header"));
    layout->addWidget(header);

    // A null store counts as an empty list, so no row is made for it, and `setPinned` and
    // `remove`, reached from rows alone, can use `m_recents` unchecked.
    const QList<core::RecentDocument> entries = m_recents ? m_recents->entries() : QList<core::RecentDocument>();
    if (entries.isEmpty()) {
        auto* none = new ox::KitText;
        none->setObjectName(QStringLiteral("start-recents-empty"));
        const auto style = ux::UxTextStyles::body(this);
        ox::KitText::Props props;
        props.text = texts->recentsEmpty();
        props.font = style.font;
        props.color = ox::OxThemePalette::of(this).textMuted;
        props.maxLines = 0;
        none->setProps(props);
        layout->addWidget(none);
    } else {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("start-recents"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const core::RecentDocument& recent : entries)
            rows->addWidget(recentRow(recent));
        layout->addWidget(list);
    }
    layout->addStretch(1);
    m_rebuilding = false;
}

QWidget* StartView::recentRow(const core::RecentDocument& recent)
{
    const auto texts = appTextsOf(this);
    // An entry that carries a bookmark counts as present whatever its path says. For the others
    // the disk is asked during the rebuild, so a file deleted later shows as missing after the
    // next one.
    const bool missing = !recent.bookmark && !QFileInfo::exists(recent.path);
    QString subtitle;
    if (missing) {
        subtitle = texts->recentNotFound();
    } else {
        const QString locale = texts->localeName();
        subtitle = l10n::formatDate(locale, QStringLiteral("yMMMd"), recent.opened) + QLatin1Char(' ')
            + l10n::formatDate(locale, QStringLiteral("Hm"), recent.opened) + QStringLiteral(" · ")
            + QFileInfo(recent.path).absolutePath();
    }
    auto* icon = new ox::OxIcon(recent.pinned ? ox::OxIcons::pin : ox::OxIcons::slides, 16);
    auto* trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    // The callbacks outlive `recent`, which refers into a list local to `rebuild`, so they capture
    // copies of its values.
    const QString path = recent.path;
    const bool pinned = recent.pinned;
    auto* pin = new ux::UxIconButton({.icon = ox::OxIcons::pin,
                                      .tooltip = pinned ? texts->unpinRecent() : texts->pinRecent(),
                                      .onPressed = [this, path, pinned] { setPinned(path, !pinned); },
                                      .selected = pinned});
    pin->setObjectName(QStringLiteral("recent-pin-") + path);
    // `this->` is needed: inside the initialiser the name `remove` already means the local button,
    // which hides the method.
    auto* remove = new ux::UxIconButton({.icon = ox::OxIcons::close, .tooltip = texts->removeFromList(),
                                         .onPressed = [this, path] { this->remove(path); }});
    remove->setObjectName(QStringLiteral("recent-remove-") + path);
    buttons->addWidget(pin);
    buttons->addWidget(remove);
    // Stays empty for a missing file, so its row has nothing to open, while its pin and remove
    // buttons still work.
    std::function<void()> tap;
    if (!missing) {
        tap = [this, recent] { if (m_actions.openRecent) m_actions.openRecent(recent); };
    }
    auto* row = new ux::UxListRow({.title = fileNameOf(recent.path), .subtitle = subtitle, .onTap = tap}, icon,
                                  trailing);
    row->setObjectName(QStringLiteral("recent-") + path);
    return row;
}

// Works on a copy of the store's list, sets the flag on the entries with this path and saves the
// whole list, its order unchanged here.
void StartView::setPinned(const QString& path, bool pinned)
{
    QList<core::RecentDocument> list = m_recents->entries();
    for (core::RecentDocument& entry : list) {
        if (entry.path == path)
            entry.pinned = pinned;
    }
    try {
        m_recents->save(list);
    } catch (const std::exception&) {
        // The list in memory changed; the file follows at the next save.
    }
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Drops the entries with this path from the list; the document on disk is not touched. A save that
// throws is passed over as in `setPinned`, and the rebuild shows what the store then holds.
void StartView::remove(const QString& path)
{
    QList<core::RecentDocument> list = m_recents->entries();
    list.removeIf([&](const core::RecentDocument& e) { return e.path == path; });
    try {
        m_recents->save(list);
    } catch (const std::exception&) {
    }
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

} // namespace pellavo::desktop
