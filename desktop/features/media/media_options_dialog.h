// The dialog of one audio or video object's playback: when it starts, whether it
// loops and how loud it plays. It answers a choice; the object actions turn it
// into the "editMedia" change (or nothing when nothing differs).
#pragma once

#include "desktop/features/properties/object_actions.h"
#include "model/base/future.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace pellavo::model {
class MediaObject;
}

namespace pellavo::ux {
class UxCheckbox;
class UxDropdown;
} // namespace pellavo::ux

namespace pellavo::desktop {

// The volume list: 0, 10, ... 100 with the current percentage among them, once, in
// ascending order.
[[nodiscard]] std::vector<int> mediaVolumeItems(int current);
// A volume 0..1 as the dialog's whole percentage, halves away from zero, 0..100.
[[nodiscard]] int mediaVolumePercent(double volume);

class MediaOptionsDialogState final : public QWidget {
    Q_OBJECT
public:
    explicit MediaOptionsDialogState(const model::MediaObject& media, QWidget* parent = nullptr);
    ~MediaOptionsDialogState() override;

    // The open dialog's state, for the developer mode's automation.
    [[nodiscard]] static MediaOptionsDialogState* current();

    [[nodiscard]] model::MediaStart start() const { return m_start; }
    [[nodiscard]] bool loop() const { return m_loop; }
    [[nodiscard]] int volume() const { return m_volume; }
    [[nodiscard]] MediaOptionsChoice choice() const;

    // Changes the given fields; a volume is limited to 0..100.
    void update(std::optional<model::MediaStart> start, std::optional<bool> loop, std::optional<int> volume);
    // Closes the dialog with the choice.
    void apply();

    [[nodiscard]] ux::UxDropdown* startField() const { return m_startField; }
    [[nodiscard]] ux::UxCheckbox* loopBox() const { return m_loopBox; }
    [[nodiscard]] ux::UxDropdown* volumeField() const { return m_volumeField; }

    std::function<void(const MediaOptionsChoice&)> onApply;

private:
    void rebuild();

    model::MediaStart m_start;
    bool m_loop;
    int m_volume;
    ux::UxDropdown* m_startField;
    ux::UxCheckbox* m_loopBox;
    ux::UxDropdown* m_volumeField;
};

// The modal dialog; none when cancelled or dismissed.
model::Future<std::optional<MediaOptionsChoice>> showMediaOptionsDialog(QWidget* context,
                                                                        const model::MediaObject& media);

} // namespace pellavo::desktop
