// What presses, pointer moves and keys on the slide thumbnails mean, apart from
// any widget: selection on press and release, the drag of the selected slides to
// a drop gap, and the keyboard map of the panel (one column) and the sorter (a
// grid). Every effect goes through the tab's SlidePanelController; the view asks
// for the drop gap to draw the marker and carries out what a key answers.
#pragma once

#include "desktop/features/slide_panel/slide_collection_geometry.h"
#include "ox_kit/theme/ox_theme.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

namespace pellavo::desktop {

class SlidePanelController;

// What a handled key asks of the view beyond the controller's command.
struct SlideKeyAnswer {
    bool handled = false;
    // "A presentation needs at least one slide."
    bool keepOneNotice = false;
    std::optional<QString> reveal;
    std::optional<QString> open;
    bool openMenu = false;
    bool endDrag = false;
};

class SlideCollectionInput {
public:
    static constexpr double dragThreshold = 4;

    explicit SlideCollectionInput(SlidePanelController& controller) : m_controller(controller) {}

    // content: the position in list coordinates (scroll offset added).
    void press(QPointF content, const SlideCollectionGeometry& geometry, bool shift, bool primary);
    // True when a drag runs afterwards.
    bool move(QPointF content, const SlideCollectionGeometry& geometry);
    void release();
    void cancel();

    [[nodiscard]] bool dragging() const { return m_dropGap.has_value(); }
    [[nodiscard]] const std::optional<int>& dropGap() const { return m_dropGap; }
    [[nodiscard]] const QStringList& draggedIds() const { return m_dragged; }

    // opensSlides: the sorter, whose Enter opens the current slide. The
    // platform says which key is the command key.
    SlideKeyAnswer key(int key, Qt::KeyboardModifiers modifiers, const SlideCollectionGeometry& geometry,
                       double viewport, bool opensSlides,
                       ox::OxTargetPlatform platform = ox::OxTargetPlatform::linuxDesktop);

private:
    SlidePanelController& m_controller;
    std::optional<QPointF> m_pressAt;
    std::optional<QString> m_pressed;
    bool m_selectedOnPress = false;
    QStringList m_dragged;
    std::optional<int> m_dropGap;
};

} // namespace pellavo::desktop
