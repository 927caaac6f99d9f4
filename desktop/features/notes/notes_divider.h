// The height rules of the speaker-notes strip under the editor: a wanted height is
// kept between 56 and the largest the editor column allows, the divider's keys
// step it by 16, and a drag upward makes the notes taller. Each resize hands the
// clamped height to onChanged (the view options, which store "notes_height").
#pragma once

#include <functional>
#include <optional>

namespace pellavo::desktop {

class NotesDivider {
public:
    static constexpr double minHeight = 56;
    static constexpr double keyStep = 16;

    // The height shown for a wanted one; with a tiny column the minimum wins.
    [[nodiscard]] static double shownHeight(double wanted, double maxHeight);

    NotesDivider(double height, double maxHeight, std::function<void(double)> onChanged);

    [[nodiscard]] double height() const { return m_height; }
    void resize(double wanted);
    // Arrow Up (+1) and Arrow Down (-1).
    void stepBy(int direction) { resize(m_height + direction * keyStep); }

    void beginDrag();
    // dy is the pointer's movement since the last update, downwards positive.
    void dragBy(double dy);
    void endDrag() { m_dragStart.reset(); }

private:
    double m_height;
    double m_maxHeight;
    std::function<void(double)> m_onChanged;
    std::optional<double> m_dragStart;
    double m_dragOffset = 0;
};

} // namespace pellavo::desktop
