/*
 * Shows a dialog for one media object's start, loop and volume and answers the chosen values,
 * leaving the object itself unchanged. MediaOptionsDialogState holds the values; each control's
 * handler goes through update, which stores the change and refills the controls from the stored
 * values. The confirm button calls apply, whose onApply callback stores the choice and closes the
 * route, and the future then answers that choice, or nothing if none was stored.
 */
#include "desktop/features/media/media_options_dialog.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/objects/media_object.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo::desktop {

using model::MediaStart;

namespace {

// The open dialog's state; a later one replaces it, and only the state it names
// clears it.
QPointer<MediaOptionsDialogState>& currentSlot()
{
    static QPointer<MediaOptionsDialogState> slot;
    return slot;
}

} // namespace

std::vector<int> mediaVolumeItems(int current)
{
    std::vector<int> items;
    for (int v = 0; v <= 100; v += 10)
        items.push_back(v);
    // A volume between the steps gets an item of its own, so the dropdown has one for its value:
    // 35 gives 0, 10, 20, 30, 35, 40 and on to 100, while 40 adds nothing.
    if (std::find(items.begin(), items.end(), current) == items.end()) {
        items.push_back(current);
        std::sort(items.begin(), items.end());
    }
    return items;
}

int mediaVolumePercent(double volume)
{
    // NaN passes through clamp unchanged and converting it to int is undefined, so it is answered
    // first, as full volume. Otherwise 0.456 gives 45.6 and so 46, 1.3 is held at 100 and -0.2 at
    // 0.
    if (std::isnan(volume))
        return 100;
    return int(std::clamp<double>(std::round(volume * 100), 0, 100));
}

MediaOptionsDialogState::MediaOptionsDialogState(const model::MediaObject& media, QWidget* parent)
    : QWidget(parent), m_start(media.start()), m_loop(media.loop()), m_volume(mediaVolumePercent(media.volume()))
{
    setObjectName(QStringLiteral("media-options"));
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_startField = new ux::UxDropdown({}, nullptr);
    m_startField->setObjectName(QStringLiteral("media-start"));
    layout->addWidget(new ux::UxFormRow({.label = t->mediaStart()}, m_startField, this));
    layout->addSpacing(4);
    auto* help = new ox::KitText(this);
    ox::KitText::Props p;
    p.text = t->mediaStartHelp();
    p.font = ux::UxTextStyles::small(parent).font;
    p.color = ox::OxThemePalette::of(parent).textMuted;
    p.maxLines = 0;
    p.ellipsis = false;
    help->setProps(p);
    help->setObjectName(QStringLiteral("media-start-help"));
    layout->addWidget(help);
    layout->addSpacing(12);
    m_loopBox = new ux::UxCheckbox({}, this);
    m_loopBox->setObjectName(QStringLiteral("media-loop"));
    layout->addWidget(m_loopBox);
    layout->addSpacing(12);
    m_volumeField = new ux::UxDropdown({}, nullptr);
    m_volumeField->setObjectName(QStringLiteral("media-volume"));
    layout->addWidget(new ux::UxFormRow({.label = t->volume()}, m_volumeField, this));
    // The three controls were made with empty props and are filled here, so this must come after
    // the last one is created. The slot is set afterwards, so current() gives a state whose
    // controls are filled.
    rebuild();
    currentSlot() = this;
}

MediaOptionsDialogState::~MediaOptionsDialogState()
{
    if (currentSlot() == this)
        currentSlot() = nullptr;
}

MediaOptionsDialogState* MediaOptionsDialogState::current()
{
    return currentSlot().data();
}

MediaOptionsChoice MediaOptionsDialogState::choice() const
{
    return {m_start, m_loop, double(m_volume) / 100.0};
}

void MediaOptionsDialogState::update(std::optional<MediaStart> start, std::optional<bool> loop, std::optional<int> volume)
{
    // An empty optional leaves its value as it is, so each handler passes only its own field.
    if (start)
        m_start = *start;
    if (loop)
        m_loop = *loop;
    if (volume)
        m_volume = std::clamp(*volume, 0, 100);
    rebuild();
}

void MediaOptionsDialogState::apply()
{
    if (onApply)
        onApply(choice());
}

void MediaOptionsDialogState::rebuild()
{
    const auto t = appTextsOf(this);
    // The enum travels through the dropdown as an int in a QVariant and the handler casts it back,
    // so the item values and the cast must stay in step.
    m_startField->setDropdownProps(
        {.value = QVariant(int(m_start)),
         .items = {{QVariant(int(MediaStart::onEnter)), t->mediaStartOnEnter()},
                   {QVariant(int(MediaStart::onClick)), t->mediaStartOnClick()}},
         .onChanged = [this](const QVariant& v) { update(MediaStart(v.toInt()), std::nullopt, std::nullopt); },
         .semanticLabel = t->mediaStart()});
    m_loopBox->setCheckboxProps({.value = m_loop,
                                 .onChanged = [this](bool on) { update(std::nullopt, on, std::nullopt); },
                                 .label = t->mediaLoop()});
    std::vector<ux::UxDropdownItem> volumes;
    // The list is made anew around the current volume: after a change from 35 to 50 the extra 35
    // is gone.
    for (int v : mediaVolumeItems(m_volume))
        volumes.push_back({QVariant(v), v == 0 ? t->mediaVolumeMuted() : t->mediaVolumePercent(v)});
    m_volumeField->setDropdownProps(
        {.value = QVariant(m_volume),
         .items = std::move(volumes),
         .onChanged = [this](const QVariant& v) { update(std::nullopt, std::nullopt, v.toInt()); },
         .semanticLabel = t->volume()});
}

model::Future<std::optional<MediaOptionsChoice>> showMediaOptionsDialog(QWidget* context,
                                                                        const model::MediaObject& media)
{
    const auto t = appTextsOf(context);
    auto* state = new MediaOptionsDialogState(media, context);
    // The callbacks hold a QPointer, which turns null when the widget is destroyed, so a late call
    // does nothing to it.
    QPointer<MediaOptionsDialogState> shown = state;
    // Shared by onApply and the continuation below. It starts empty, so a dialog closed without
    // apply answers nothing.
    auto answer = std::make_shared<std::optional<MediaOptionsChoice>>();
    state->onApply = [shown, answer](const MediaOptionsChoice& choice) {
        *answer = choice;
        // The choice is stored before the route closes, because the continuation reads it once the
        // dialog has ended.
        if (shown)
            ux::uxPopRoute(shown, std::nullopt);
    };
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->mediaOptionsConfirm(),
         [shown] {
             if (shown)
                 shown->apply();
         },
         ux::UxButtonKind::primary, true},
    };
    return ux::showUxDialog(context, t->mediaOptionsTitle(), std::move(actions), std::nullopt, state,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
