/*
 * Turns presses, moves and keys into controller commands, holding only the state of the running
 * gesture. A press remembers its position and slide, a move past the threshold fixes the dragged
 * slides and sets the drop gap, and a release either moves them or makes the selection that the
 * press put off. The drop gap doubles as the sign that a drag runs, so cancel() ends one by
 * clearing it. Keys are stateless apart from Escape, and work from the selection's focus, or the
 * current slide when there is no focus.
 */
#include "desktop/features/slide_panel/slide_collection_input.h"

#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "ox_kit/base/modifier_keys.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

void SlideCollectionInput::press(QPointF content, const SlideCollectionGeometry& geometry, bool shift, bool primary)
{
    const QStringList order = m_controller.slideIds();
    m_pressAt = content;
    m_selectedOnPress = false;
    const std::optional<int> index = geometry.indexAt(content, int(order.size()));
    m_pressed = index ? std::optional<QString>(order[*index]) : std::nullopt;
    if (!m_pressed)
        return;
    // A plain press on a selected slide waits for the release, so that the whole
    // selection can be dragged.
    if (!shift && !primary && m_controller.selection().isSelected(*m_pressed))
        return;
    m_controller.select(*m_pressed, shift, primary);
    // Tells release() that the selection is settled; a plain select there would override what
    // Shift or the command key just did.
    m_selectedOnPress = true;
}

bool SlideCollectionInput::move(QPointF content, const SlideCollectionGeometry& geometry)
{
    if (!m_pressAt || !m_pressed)
        return false;
    // The threshold counts only until the drag starts, so returning to the press point does not
    // end it. An offset of (3, 2) is 3.6 long and still a click, while (3, 3) is 4.2 and drags.
    if (!m_dropGap) {
        if (QLineF(*m_pressAt, content).length() < dragThreshold)
            return false;
        if (!m_controller.selection().isSelected(*m_pressed))
            m_controller.select(*m_pressed);
        const auto selected = m_controller.selection().selectedInOrder();
        // Taken once, at the start: the slides being dragged stay the same while the gap follows
        // the pointer.
        m_dragged = QStringList(selected.begin(), selected.end());
    }
    m_dropGap = geometry.dropGapAt(content, int(m_controller.slideIds().size()));
    return true;
}

void SlideCollectionInput::release()
{
    const QStringList dragged = m_dragged;
    const std::optional<int> gap = m_dropGap;
    const std::optional<QString> pressed = m_pressed;
    const bool settled = m_selectedOnPress;
    // Clears the gesture before the command runs, hence the copies above. Whatever the controller
    // calls back into then finds no drag in progress.
    cancel();
    if (!dragged.isEmpty() && gap)
        m_controller.moveToGap(dragged, *gap);
    else if (pressed && !settled)
        m_controller.select(*pressed);
}

void SlideCollectionInput::cancel()
{
    // The settled flag may stay as it is, since it is read only together with a pressed slide and
    // each press sets it anew.
    m_pressAt.reset();
    m_pressed.reset();
    m_dragged.clear();
    m_dropGap.reset();
}

SlideKeyAnswer SlideCollectionInput::key(int key, Qt::KeyboardModifiers modifiers,
                                         const SlideCollectionGeometry& geometry, double viewport, bool opensSlides,
                                         ox::OxTargetPlatform platform)
{
    SlideKeyAnswer answer;
    const QStringList order = m_controller.slideIds();
    const ox::OxModifierKeys keys = ox::OxModifierKeys::of(modifiers);
    // The other command key held leaves the key to whoever wants it.
    if (order.isEmpty() || keys.secondary(platform))
        return answer;
    const bool shift = keys.shift;
    const bool primary = keys.primary(platform);
    const bool alt = keys.alt;
    if (key == Qt::Key_Escape && dragging()) {
        cancel();
        answer.handled = answer.endDrag = true;
        return answer;
    }
    const int columns = std::max(1, geometry.columns);
    const auto& focus = m_controller.selection().focus();
    const std::optional<QString>& current = m_controller.currentSlideId();
    // A slide that is not in the order gives -1 as well. The clamps below turn that into a valid
    // index, so Down in one column starts at slide 0.
    const int at = focus ? int(order.indexOf(*focus)) : current ? int(order.indexOf(*current)) : -1;
    const auto handled = [&] {
        answer.handled = true;
        return answer;
    };
    const auto deleteOrNotice = [&](auto command) {
        if (m_controller.canDelete())
            command();
        else
            answer.keepOneNotice = true;
    };

    if (alt) {
        if (primary)
            return answer;
        // The column count decides, not the layout: a sorter narrow enough for one column moves
        // slides with Up and Down too.
        const bool strip = columns == 1;
        if ((strip && key == Qt::Key_Up) || (!strip && key == Qt::Key_Left))
            m_controller.moveBy(-1);
        else if ((strip && key == Qt::Key_Down) || (!strip && key == Qt::Key_Right))
            m_controller.moveBy(1);
        else
            return answer;
        return handled();
    }
    if (primary) {
        if (shift)
            return answer;
        switch (key) {
        case Qt::Key_D: m_controller.duplicate(); break;
        case Qt::Key_C: m_controller.copy(); break;
        case Qt::Key_X: deleteOrNotice([&] { m_controller.cut(); }); break;
        case Qt::Key_V: m_controller.paste(); break;
        case Qt::Key_A: m_controller.selectAll(); break;
        default: return answer;
        }
        return handled();
    }

    std::optional<int> target;
    // Whole rows that fit, at least one: a viewport of 500 with rows of 120 in 3 columns pages by
    // 4 * 3 = 12 slides. The stand-by sizes serve a list not laid out yet.
    const int page = columns * std::max(1, int(std::floor((viewport > 0 ? viewport : 400) /
                                                          (geometry.rowExtent > 0 ? geometry.rowExtent : 100))));
    switch (key) {
    case Qt::Key_Up: target = at - columns; break;
    case Qt::Key_Down: target = at + columns; break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (columns == 1)
            return answer;
        target = at + (key == Qt::Key_Left ? -1 : 1);
        break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = int(order.size()) - 1; break;
    case Qt::Key_PageUp: target = at - page; break;
    case Qt::Key_PageDown: target = at + page; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (opensSlides && current)
            answer.open = current;
        else
            m_controller.newSlide();
        return handled();
    case Qt::Key_Delete:
    case Qt::Key_Backspace: deleteOrNotice([&] { m_controller.deleteSlides(); }); return handled();
    case Qt::Key_Space:
        // Passes the command-key flag, so Space acts on the focused slide as a click with that key
        // held would.
        m_controller.select(order[std::clamp(at, 0, int(order.size()) - 1)], false, true);
        return handled();
    case Qt::Key_F10:
        if (!shift)
            return answer;
        answer.openMenu = true;
        return handled();
    case Qt::Key_Menu: answer.openMenu = true; return handled();
    default: return answer;
    }
    // Overshooting lands on the first or last slide: Down from index 6 of 8 in 3 columns aims at 9
    // and gets 7.
    const int index = std::clamp(*target, 0, int(order.size()) - 1);
    m_controller.selectIndex(index, shift);
    answer.reveal = order[index];
    return handled();
}

} // namespace pellavo::desktop
