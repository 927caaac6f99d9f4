/*
 * Implements the editor's value types and the overlay that publishes transient marks. The
 * overlay's setters share one pattern: compare with the stored mark, return if equal, otherwise
 * store and then notify, so listeners read the new state. clear resets several marks together, and
 * the two snap helpers decide when a snap result counts as a change.
 */
#include "engine/editor/editor_values.h"

#include "model/document/slide.h"

#include <algorithm>

namespace pellavo::engine {

std::optional<QString> EditorSelection::single() const
{
    // Both an empty and a multiple selection give no id.
    if (ids.size() != 1)
        return std::nullopt;
    return ids.first();
}

QString EditorSelection::toString() const
{
    QString text = QStringLiteral("EditorSelection(");
    if (scopeId)
        text += QStringLiteral("em ") + *scopeId + QStringLiteral(": ");
    text += ids.join(QStringLiteral(", "));
    text += u')';
    return text;
}

EditorViewOptions EditorViewOptions::copyWith(const Changes& changes) const
{
    EditorViewOptions copy = *this;
    copy.alignToSlide = changes.alignToSlide.value_or(alignToSlide);
    copy.grid = changes.grid.value_or(grid);
    // The clamp also covers a spacing that was not changed, so a copy repairs an out-of-range
    // original: 10000 becomes 36000. For the other fields an unset optional keeps the old value,
    // while an explicit false replaces it.
    copy.gridSpacing = std::clamp(changes.gridSpacing.value_or(gridSpacing), kMinGridSpacing, kMaxGridSpacing);
    copy.rulerUnit = changes.rulerUnit.value_or(rulerUnit);
    copy.rulers = changes.rulers.value_or(rulers);
    copy.snapToGrid = changes.snapToGrid.value_or(snapToGrid);
    copy.snapToGuides = changes.snapToGuides.value_or(snapToGuides);
    copy.userGuides = changes.userGuides.value_or(userGuides);
    return copy;
}

EditorGuides EditorGuides::of(const std::vector<model::SlideGuide>& guides)
{
    EditorGuides result;
    for (const auto& guide : guides)
        (guide.vertical ? result.vertical : result.horizontal).push_back(guide.position);
    return result;
}

QString EditorFragmentStore::nextFragmentId()
{
    ++counter;
    // The store's address keeps ids of stores that exist at the same time apart, and the counter,
    // raised first, keeps ids within one store apart.
    return QStringLiteral("pellavo-fragment-") + QString::number(quintptr(this), 16) + u'-'
        + QString::number(counter);
}

bool isEmptySnap(const model::SnapResult& result)
{
    return result.guides.empty() && result.marks.empty();
}

bool sameSnap(const model::SnapResult& a, const model::SnapResult& b)
{
    // Offsets are compared exactly, without a tolerance, so the smallest move of a visible snap
    // counts as a change.
    return a.dx == b.dx && a.dy == b.dy && a.guides == b.guides && a.marks == b.marks;
}

void EditorOverlay::mark(const std::optional<QString>& id)
{
    if (m_marked == id)
        return;
    m_marked = id;
    notifyListeners();
}

void EditorOverlay::setMarquee(const std::optional<model::Box>& box, const QStringList& hits)
{
    // The box and its hits are compared together, so a marquee that grows without reaching new
    // objects still redraws.
    if (m_marquee == box && m_marqueeHits == hits)
        return;
    m_marquee = box;
    m_marqueeHits = hits;
    notifyListeners();
}

void EditorOverlay::setSnap(const model::SnapResult& result)
{
    // Passing the overlay's own result back is a no-op. When neither result has anything to draw,
    // differing offsets are not stored either, so snap() keeps its earlier dx and dy.
    if (&result == &m_snap || (isEmptySnap(result) && isEmptySnap(m_snap)) || sameSnap(result, m_snap))
        return;
    m_snap = result;
    notifyListeners();
}

void EditorOverlay::setRotation(std::optional<double> degrees)
{
    if (m_rotation == degrees)
        return;
    m_rotation = degrees;
    notifyListeners();
}

void EditorOverlay::setSite(const std::optional<model::Vec2>& site)
{
    if (m_site == site)
        return;
    m_site = site;
    notifyListeners();
}

void EditorOverlay::setCropMarks(const std::optional<std::vector<model::Vec2>>& marks)
{
    if (m_cropMarks == marks)
        return;
    m_cropMarks = marks;
    notifyListeners();
}

void EditorOverlay::setCellMarks(const std::optional<std::vector<std::vector<model::Vec2>>>& marks)
{
    if (m_cellMarks == marks)
        return;
    m_cellMarks = marks;
    notifyListeners();
}

void EditorOverlay::setTableMark(const std::optional<std::pair<model::Vec2, model::Vec2>>& line)
{
    if (m_tableMark == line)
        return;
    m_tableMark = line;
    notifyListeners();
}

void EditorOverlay::setEditMarks(const std::optional<ShapeEditMarks>& marks)
{
    if (m_editMarks == marks)
        return;
    m_editMarks = marks;
    notifyListeners();
}

void EditorOverlay::clear()
{
    if (!m_marquee && m_marqueeHits.isEmpty() && m_snap.guides.empty() && !m_rotation && !m_site)
        return;
    // The fields are reset directly, because going through the setters would wake the listeners
    // once per mark and show them half-cleared states.
    m_marquee.reset();
    m_marqueeHits.clear();
    m_snap = model::SnapResult{};
    m_rotation.reset();
    m_site.reset();
    notifyListeners();
}

} // namespace pellavo::engine
