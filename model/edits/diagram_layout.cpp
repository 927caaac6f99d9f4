/*
 * Turns a tree of diagram items into positioned boxes and lines that fill a given width and
 * height, with the origin at the top left and y growing downwards. DiagramLayout::layout refuses
 * unusable input, turns the colour option into a function of an index, and hands both to the one
 * layout that fits the kind. The flat layouts put an item's descendants into its box as detail
 * lines, while the hierarchy gives them boxes of their own. The layouts divide by the item count
 * or leaf total, so they depend on layout having refused an empty list.
 */
#include "model/edits/diagram_layout.h"

#include "model/base/text_form.h"
#include "model/diagram/diagram_kinds.h"
#include "model/edits/diagram_ops.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace pellavo::model {

QString toString(DiagramTextTone tone)
{
    return tone == DiagramTextTone::light ? QStringLiteral("DiagramTextTone.light")
                                          : QStringLiteral("DiagramTextTone.dark");
}

QString toString(DiagramAnchor anchor)
{
    // The enum value is the index into this table, so the names must stay in the order of the
    // enum's values.
    static const char* const names[] = {"top", "middle", "bottom"};
    return QStringLiteral("DiagramAnchor.") + QString::fromLatin1(names[int(anchor)]);
}

QString DiagramBox::toString() const
{
    // The model:: prefix is needed because this member function hides the free toString functions
    // of the namespace. A missing title or colour is written as null.
    return QStringLiteral("DiagramBox(") + preset + QStringLiteral(", ") + doubleText(x) + QStringLiteral(", ") + doubleText(y) + QStringLiteral(", ")
        + doubleText(width) + QStringLiteral(", ") + doubleText(height) + QStringLiteral(", ") + doubleText(rotation) + QStringLiteral(", ")
        + title.value_or(QStringLiteral("null")) + QStringLiteral(", [") + details.join(QStringLiteral(", ")) + QStringLiteral("], ")
        + color.value_or(QStringLiteral("null")) + QStringLiteral(", ") + model::toString(tone) + QStringLiteral(", ") + intText(fontSize)
        + QStringLiteral(", ") + model::toString(anchor) + u')';
}

QString DiagramLine::toString() const
{
    return QStringLiteral("DiagramLine(") + doubleText(x1) + QStringLiteral(", ") + doubleText(y1) + QStringLiteral(", ") + doubleText(x2) + QStringLiteral(", ")
        + doubleText(y2) + QStringLiteral(", ") + color + QStringLiteral(", ") + doubleText(width) + QStringLiteral(", ")
        + (arrow ? QStringLiteral("true") : QStringLiteral("false")) + u')';
}

// The item's own text is left out and the nesting is flattened: children B, holding C, and D give
// [B, C, D].
QStringList DiagramLayout::detailsOf(const DiagramItem& item)
{
    // Iterative pre-order: the texts come in the order a reader meets them.
    QStringList out;
    struct Frame {
        const DiagramItems* list;
        size_t next;
    };
    std::vector<Frame> stack{{&item.children, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.list->size()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before the push below, because growing the stack may invalidate
        // top. child points into the item tree, not the stack, and stays valid.
        const DiagramItem& child = (*top.list)[top.next++];
        out.push_back(child.text);
        if (!child.children.empty())
            stack.push_back({&child.children, 0});
    }
    return out;
}

int DiagramLayout::fontSize(int64_t lines, double width, double height)
{
    // The height is shared among the lines plus some padding, the width allows one sixth, and the
    // smaller result wins. For 1 line, width 2540000 and height 1270000, a is about 43.5 and b
    // about 33.3; 33.3 rounds to the nearest half, 33.5, and returns 3350. The limits 8 and 40
    // keep results between 800 and 4000.
    const double a = height / 12700.0 / (double(lines) * 1.5 + 0.8);
    const double b = width / 12700.0 / 6.0;
    double s = std::min(a, b);
    if (!(s >= 8.0)) // NaN counts as too small
        s = 8.0;
    s = std::min(s, 40.0);
    return int(std::round(s * 2.0)) * 50;
}

namespace {

constexpr double kPi = std::numbers::pi;

using ColorOf = std::function<QString(int64_t)>;

// With "colorful" the index wraps after six, so index 6 gives accent1 again; any other setting is
// the colour for every index. The setting is captured by value, so the function does not depend on
// options afterwards.
ColorOf colorFunction(const DiagramOptions& options)
{
    const QString setting = DiagramOps::colorsOption(options);
    if (setting == u"colorful")
        return [](int64_t i) { return QStringLiteral("accent") + intText(i % 6 + 1); };
    return [setting](int64_t) { return setting; };
}

// A box with the common settings for an item.
DiagramBox itemBox(const DiagramItem& item, QString preset, double x, double y, double w, double h, QString color)
{
    DiagramBox box;
    box.preset = std::move(preset);
    box.x = x;
    box.y = y;
    box.width = w;
    box.height = h;
    box.title = item.text;
    box.details = DiagramLayout::detailsOf(item);
    box.color = std::move(color);
    // The extra line is the title, which shares the box with the details.
    box.fontSize = DiagramLayout::fontSize(box.details.size() + 1, w, h);
    return box;
}

// A box without text: process and cycle arrows, timeline markers.
DiagramBox bareBox(QString preset, double x, double y, double w, double h, QString color, double rotation = 0)
{
    DiagramBox box;
    box.preset = std::move(preset);
    box.x = x;
    box.y = y;
    box.width = w;
    box.height = h;
    box.rotation = rotation;
    box.color = std::move(color);
    // There is no text to fit, so the size is a constant instead of a call to fontSize.
    box.fontSize = 1800;
    return box;
}

DiagramParts listLayout(const DiagramItems& items, const ColorOf& color, double W, double H)
{
    const auto n = int64_t(items.size());
    // The second bound keeps all gaps together below a fifth of the height. With H = 1000, 4 items
    // get gaps of 40 and boxes of 220, while 10 items get gaps of 20 and boxes of 82.
    const double g = n == 1 ? 0.0 : std::min(0.04 * H, 0.2 * H / double(n));
    const double d = (H - double(n - 1) * g) / double(n);
    DiagramParts parts;
    for (int64_t i = 0; i < n; ++i)
        parts.emplace_back(itemBox(items[size_t(i)], QStringLiteral("roundRect"), 0, double(i) * (d + g), W, d, color(i)));
    return parts;
}

DiagramParts processLayout(const DiagramItems& items, const ColorOf& color, double W, double H)
{
    const auto n = int64_t(items.size());
    // n boxes of width a and n - 1 gaps of 0.46a fill W exactly. With W = 392 and 3 items, a is
    // 100 and the boxes start at 0, 146 and 292.
    const double a = W / (double(n) + double(n - 1) * 0.46);
    // Box height follows the width, but is at least 35% of H and at most H.
    const double c = std::min(H, std::max(0.9 * a, 0.35 * H));
    const double e = std::min(0.36 * c, 0.4 * a);
    DiagramParts parts;
    for (int64_t i = 0; i < n; ++i) {
        const double left = double(i) * 1.46 * a;
        parts.emplace_back(itemBox(items[size_t(i)], QStringLiteral("roundRect"), left, (H - c) / 2, a, c, color(i)));
        // The arrow leaves 0.08a free on both sides: with a = 100 it spans 108 to 138, and the
        // next box starts at 146. The last box has none.
        if (i + 1 < n)
            parts.emplace_back(bareBox(QStringLiteral("rightArrow"), left + 1.08 * a, (H - e) / 2, 0.3 * a, e, color(i)));
    }
    return parts;
}

DiagramParts cycleLayout(const DiagramItems& items, const ColorOf& color, double W, double H)
{
    const auto n = int64_t(items.size());
    const double c = std::min(W, H);
    DiagramParts parts;
    // One item has no neighbour and so no arrow. It needs its own case because sin(pi) in the
    // bound below would shrink the circle to almost nothing.
    if (n == 1) {
        const double d = c / 2;
        parts.emplace_back(itemBox(items[0], QStringLiteral("ellipse"), (W - d) / 2, (H - d) / 2, d, d, color(0)));
        return parts;
    }
    // Circle size and ring radius depend on each other, as R = (c - e) / 2. Neighbouring centres
    // lie (c - e) * sin(pi / n) apart, and capping e at 0.7 of that leaves room for the arrows.
    // With c = 1000, 3 items keep e = 360, while 8 items bring it down to about 171.
    double e = 0.36 * c;
    for (int k = 0; k < 4; ++k)
        e = std::min(e, 0.7 * (c - e) * std::sin(kPi / double(n)));
    const double R = (c - e) / 2;
    for (int64_t i = 0; i < n; ++i) {
        // Subtracting a quarter turn puts the first item at the top, and as y grows downwards the
        // rest follow clockwise: 4 items stand at top, right, bottom and left.
        const double theta = double(i) * 2 * kPi / double(n) - kPi / 2;
        const double cx = W / 2 + R * std::cos(theta);
        const double cy = H / 2 + R * std::sin(theta);
        parts.emplace_back(itemBox(items[size_t(i)], QStringLiteral("ellipse"), cx - e / 2, cy - e / 2, e, e, color(i)));
    }
    const double aw = 0.32 * e;
    const double ah = 0.22 * e;
    for (int64_t i = 0; i < n; ++i) {
        // The arrow sits half a step past item i, so the last one leads back to the first item.
        const double phi = (double(i) + 0.5) * 2 * kPi / double(n) - kPi / 2;
        const double cx = W / 2 + R * std::cos(phi);
        const double cy = H / 2 + R * std::sin(phi);
        // Adding 90 degrees turns the arrow from the radius to the direction of travel. For 4
        // items the first arrow lies at -45 degrees and is rotated by 45.
        double rotation = std::fmod(phi * 180.0 / kPi + 90.0, 360.0);
        if (rotation < 0)
            rotation += 360.0;
        parts.emplace_back(bareBox(QStringLiteral("rightArrow"), cx - aw / 2, cy - ah / 2, aw, ah, color(i), rotation));
    }
    return parts;
}

// Depth of a list (0 for an empty one), without recursion.
int64_t depthOf(const DiagramItems& items)
{
    int64_t depth = 0;
    // The outer list counts as level 1 and empty child lists are skipped, so A holding B holding C
    // has depth 3.
    std::vector<std::pair<const DiagramItems*, int64_t>> stack{{&items, 1}};
    while (!stack.empty()) {
        auto [list, level] = stack.back();
        stack.pop_back();
        if (list->empty())
            continue;
        depth = std::max(depth, level);
        for (const DiagramItem& item : *list)
            stack.push_back({&item.children, level + 1});
    }
    return depth;
}

// Leaves of every item of the tree, counted over whole subtrees, without recursion.
std::unordered_map<const DiagramItem*, int64_t> leavesOf(const DiagramItems& items)
{
    // Items are identified by address, so the tree must not be moved or changed while the map is
    // in use.
    std::unordered_map<const DiagramItem*, int64_t> leaves;
    struct Frame {
        const DiagramItem* item;
        bool expanded;
    };
    std::vector<Frame> stack;
    for (const DiagramItem& item : items)
        stack.push_back({&item, false});
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (f.item->children.empty()) {
            leaves[f.item] = 1;
            continue;
        }
        // An item with children is visited twice. The first visit puts it back beneath its
        // children, so by the second their counts are known and can be summed. A holding B and C,
        // where C holds D and E, counts 3.
        if (!f.expanded) {
            stack.push_back({f.item, true});
            for (const DiagramItem& child : f.item->children)
                stack.push_back({&child, false});
            continue;
        }
        int64_t sum = 0;
        for (const DiagramItem& child : f.item->children)
            sum += leaves[&child];
        leaves[f.item] = sum;
    }
    return leaves;
}

// Gives each item a horizontal slice in proportion to its leaves and each level a row. The
// constructor does all the placing. parts() moves the results out, so it gives them only once, and
// the colour function is kept by reference and must outlive the object.
class HierarchyLayout {
public:
    HierarchyLayout(const DiagramItems& items, const ColorOf& color, double W, double H)
        : m_color(color), m_leaves(leavesOf(items))
    {
        // At most five levels are drawn. Leaves below them still count towards the width of their
        // ancestors' slices.
        m_levels = std::min<int64_t>(depthOf(items), 5);
        int64_t total = 0;
        for (const DiagramItem& item : items)
            total += m_leaves[&item];
        // The rows and the gaps of 0.6 rows between them fill H exactly: with H = 420 and 3
        // levels, rows are 100 high and start at 0, 160 and 320.
        m_row = H / (double(m_levels) + double(m_levels - 1) * 0.6);
        m_gap = 0.6 * m_row;
        m_unit = W / double(total);
        // Every box has the same width, however many leaves lie below it. The remaining 12% of a
        // unit keeps neighbouring leaves apart.
        m_boxWidth = 0.88 * m_unit;
        int64_t before = 0;
        for (const DiagramItem& item : items) {
            place(item, 0, m_unit * double(before));
            before += m_leaves[&item];
        }
    }

    DiagramParts parts()
    {
        // place stores children before their parent. Sorting by y puts the boxes in level order,
        // and the sort must be stable to keep the left-to-right order within a level.
        std::stable_sort(m_boxes.begin(), m_boxes.end(), [](const DiagramBox& a, const DiagramBox& b) { return a.y < b.y; });
        DiagramParts out;
        out.reserve(m_lines.size() + m_boxes.size());
        for (DiagramLine& line : m_lines)
            out.emplace_back(std::move(line));
        for (DiagramBox& box : m_boxes)
            out.emplace_back(std::move(box));
        return out;
    }

private:
    // Places the item and, within the visible levels, its subtree; returns its centre x.
    double place(const DiagramItem& item, int64_t level, double left)
    {
        std::vector<double> centres;
        // The level test stops the recursion, so it goes at most five calls deep however deep the
        // tree is.
        if (!item.children.empty() && level + 1 < m_levels) {
            double childLeft = left;
            for (const DiagramItem& child : item.children) {
                centres.push_back(place(child, level + 1, childLeft));
                childLeft += m_unit * double(m_leaves[&child]);
            }
        }
        // A parent stands midway between its first and last child, not in the middle of its slice.
        // With a unit of 100 and children of 3 and 1 leaves, each holding only leaves or none, the
        // centres are 150 and 350 and the parent goes to 250, although its slice is centred on
        // 200.
        const double centre = centres.empty() ? left + m_unit * double(m_leaves[&item]) / 2
                                              : (centres.front() + centres.back()) / 2;
        const double y = double(level) * (m_row + m_gap);
        DiagramBox box;
        box.preset = QStringLiteral("roundRect");
        box.x = centre - m_boxWidth / 2;
        box.y = y;
        box.width = m_boxWidth;
        box.height = m_row;
        box.title = item.text;
        // The colour goes by level here, not by item, so all boxes of a row match.
        box.color = m_color(level);
        box.fontSize = DiagramLayout::fontSize(1, m_boxWidth, m_row);
        m_boxes.push_back(std::move(box));
        if (!centres.empty()) {
            const double bottom = y + m_row;
            const double mid = bottom + m_gap / 2;
            const QString c = m_color(level);
            // The connector is a stub down to the middle of the gap, a bar across the children and
            // a stub down to each child. A single child shares its parent's centre, so the two
            // stubs meet and no bar is needed.
            m_lines.push_back({centre, bottom, centre, mid, c, 19050, false});
            if (centres.size() >= 2)
                m_lines.push_back({centres.front(), mid, centres.back(), mid, c, 19050, false});
            for (double childCentre : centres)
                m_lines.push_back({childCentre, mid, childCentre, bottom + m_gap, c, 19050, false});
        }
        return centre;
    }

    const ColorOf& m_color;
    std::unordered_map<const DiagramItem*, int64_t> m_leaves;
    int64_t m_levels = 0;
    double m_row = 0;
    double m_gap = 0;
    double m_unit = 0;
    double m_boxWidth = 0;
    std::vector<DiagramBox> m_boxes;
    std::vector<DiagramLine> m_lines;
};

DiagramParts matrixLayout(const DiagramItems& items, const ColorOf& color, double W, double H)
{
    const auto n = int64_t(items.size());
    // Finds the smallest column count whose square holds all items, in whole numbers and so
    // without rounding trouble. 5 items give 3 columns and 2 rows, with the last cell left empty.
    int64_t c = 1;
    while (c * c < n)
        ++c;
    const int64_t m = (n + c - 1) / c;
    // The gap comes from the shorter side, so it is the same across and down.
    const double g = 0.03 * std::min(W, H);
    const double cw = (W - double(c - 1) * g) / double(c);
    const double ch = (H - double(m - 1) * g) / double(m);
    DiagramParts parts;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t column = i % c;
        const int64_t row = i / c;
        parts.emplace_back(itemBox(items[size_t(i)], QStringLiteral("roundRect"), double(column) * (cw + g),
                                   double(row) * (ch + g), cw, ch, color(i)));
    }
    return parts;
}

DiagramParts timelineLayout(const DiagramItems& items, const ColorOf& color, double W, double H)
{
    const auto n = int64_t(items.size());
    const double d = W / double(n);
    // The second bound keeps markers small against their column when there are many items.
    const double c = std::min(0.08 * H, 0.3 * d);
    DiagramParts parts;
    parts.emplace_back(DiagramLine{0, H / 2, W, H / 2, color(0), 38100, true});
    for (int64_t i = 0; i < n; ++i) {
        const DiagramItem& item = items[size_t(i)];
        const double x = (double(i) + 0.5) * d;
        parts.emplace_back(bareBox(QStringLiteral("ellipse"), x - c / 2, H / 2 - c / 2, c, c, color(i)));
        const double lw = 0.95 * d;
        // The marker reaches c / 2 from the axis and the label stops c short of it, leaving c / 2
        // free. With H = 1000 and c = 80, the marker spans 460 to 540 and the labels 0 to 420 or
        // 580 to 1000.
        const double lh = H / 2 - c;
        DiagramBox label;
        label.preset = QStringLiteral("rect");
        label.x = x - lw / 2;
        label.width = lw;
        label.height = lh;
        // Labels alternate, starting above the axis, and are anchored on the side facing it so the
        // text stays near its marker.
        const bool above = i % 2 == 0;
        label.y = above ? 0 : H / 2 + c;
        label.anchor = above ? DiagramAnchor::bottom : DiagramAnchor::top;
        label.title = item.text;
        label.details = DiagramLayout::detailsOf(item);
        label.tone = DiagramTextTone::dark;
        // Two lines more than the label holds, so that labels keep clear of the axis.
        label.fontSize = DiagramLayout::fontSize(label.details.size() + 3, lw, lh);
        parts.emplace_back(std::move(label));
    }
    return parts;
}

} // namespace

DiagramParts DiagramLayout::layout(const QString& kind, const DiagramItems& items, const DiagramOptions& options,
                                   double width, double height)
{
    // The negated comparisons also refuse NaN, which width <= 0 would let through.
    if (items.empty() || !(width > 0) || !(height > 0) || !DiagramKinds::isKnown(kind))
        return {};
    const ColorOf color = colorFunction(options);
    if (kind == u"list")
        return listLayout(items, color, width, height);
    if (kind == u"process")
        return processLayout(items, color, width, height);
    if (kind == u"cycle")
        return cycleLayout(items, color, width, height);
    if (kind == u"hierarchy")
        return HierarchyLayout(items, color, width, height).parts();
    if (kind == u"matrix")
        return matrixLayout(items, color, width, height);
    // This takes every known kind not matched above, so a kind added to DiagramKinds without a
    // branch here is drawn as a timeline.
    return timelineLayout(items, color, width, height);
}

DiagramItems starterDiagramItems(const QString& kind, const std::function<QString(int)>& label)
{
    // The root takes label 0 and its two children labels 1 and 2; the braces guarantee that label
    // is called in that order.
    if (kind == u"hierarchy")
        return {DiagramItem{label(0), {DiagramItem{label(1), {}}, DiagramItem{label(2), {}}}}};
    // Four items fill a matrix of 2 by 2. Any other kind, known or not, starts with three.
    const int count = kind == u"matrix" ? 4 : 3;
    DiagramItems items;
    for (int i = 0; i < count; ++i)
        items.push_back(DiagramItem{label(i), {}});
    return items;
}

} // namespace pellavo::model
