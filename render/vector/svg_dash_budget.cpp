/*
 * Estimates how many dashes drawing an SVG document would take and removes its dash lists when
 * that exceeds a budget. One scan over the nodes collects the attributes of interest, the densest
 * style sheet list and the elements worth stripping. The walk then follows the tree and its <use>
 * references, multiplying shape length, scale and dash density into a running total. Whatever
 * cannot be read or bounded becomes infinity, so doubt counts as over budget. Measuring finishes
 * before stripping starts, because the scan holds pointers into the attributes that stripping
 * rewrites.
 */
#include "render/vector/svg_dash_budget.h"

#include "render/vector/svg_text_scan.h"
#include "render/vector/svg_xml.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Two pi: a radius times this is a circumference.
constexpr double kTurn = 6.283185307179586;

// Ends an estimate the moment it is over budget or cannot be made.
struct DashTooMuch {};

// The units handed to the length scanner. Apart from "%", which callers handle themselves, each
// needs a factor in dashUnitFactor, or its lengths turn into NaN.
const QStringList& dashUnits()
{
    static const QStringList units{QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("pc"), QStringLiteral("mm"), QStringLiteral("cm"),
                                   QStringLiteral("in"), QStringLiteral("em"), QStringLiteral("ex"), QStringLiteral("%")};
    return units;
}

// User units in one of the given unit, at 96 to the inch: 1pt is 96 / 72 = 1.333. The
// font-relative em and ex are fixed at 16 and 8, whatever font size is in force.
double dashUnitFactor(QStringView unit)
{
    if (unit.isEmpty() || svgSameText(unit, u"px"_view))
        return 1.0;
    if (svgSameText(unit, u"pt"_view))
        return 1.3333333333333333;
    if (svgSameText(unit, u"pc"_view) || svgSameText(unit, u"em"_view))
        return 16.0;
    if (svgSameText(unit, u"mm"_view))
        return 3.7795275590551185;
    if (svgSameText(unit, u"cm"_view))
        return 37.79527559055118;
    if (svgSameText(unit, u"in"_view))
        return 96.0;
    if (svgSameText(unit, u"ex"_view))
        return 8.0;
    // NaN spreads through the multiplication, so the finiteness test in dashDensity rejects the
    // value.
    return std::numeric_limits<double>::quiet_NaN();
}

bool isShape(QStringView name)
{
    return svgSameText(name, u"path"_view) || svgSameText(name, u"line"_view) || svgSameText(name, u"polyline"_view) ||
           svgSameText(name, u"polygon"_view) || svgSameText(name, u"rect"_view) || svgSameText(name, u"circle"_view) ||
           svgSameText(name, u"ellipse"_view);
}

// Any count other than four yields none, so callers treat a malformed viewBox like an absent one.
std::optional<std::vector<double>> fourNumbers(const QStringView* text)
{
    if (!text)
        return std::nullopt;
    std::vector<double> numbers = SvgTextScan::numbers(*text);
    if (numbers.size() != 4)
        return std::nullopt;
    return numbers;
}

double dashDistance(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}

// A cursor over path data.
class DashPathReader {
public:
    explicit DashPathReader(QStringView text) : m_text(text) {}

    // Skips separators first, so after a false result peek() is on a real character. peek() checks
    // no bounds and relies on this call.
    bool atEnd()
    {
        skip();
        return m_pos >= m_text.size();
    }
    QChar peek() const { return m_text[m_pos]; }
    void advance() { ++m_pos; }

    // The next number, or none when there is none or it is not finite.
    std::optional<double> number()
    {
        skip();
        const auto m = SvgTextScan::numberAt(m_text, m_pos);
        // On failure the cursor stays at the offending text; only separators have been skipped.
        if (!m || !std::isfinite(m->value))
            return std::nullopt;
        m_pos = m->end;
        return m->value;
    }
    // Reads one arc flag and returns whether there was one, not its value. Just one character is
    // taken because flags may run into what follows: "0110" is flag 0, flag 1 and the number 10.
    bool flag()
    {
        skip();
        if (m_pos < m_text.size() && (m_text[m_pos] == u'0' || m_text[m_pos] == u'1')) {
            ++m_pos;
            return true;
        }
        return false;
    }

private:
    void skip()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != u',')
                break;
            ++m_pos;
        }
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// The attributes the estimate reads, found in one pass over an element's
// attributes: those without namespace by their name, as attribute() finds
// them, and the first href of any namespace.
struct DashAttributes {
    // These point at the attribute values inside the document and hold only while its attributes
    // stay unchanged.
    const QStringView* dash = nullptr;
    const QStringView* style = nullptr;
    const QStringView* transform = nullptr;
    const QStringView* id = nullptr;
    const QStringView* href = nullptr;
    // Holds a "stroke-dasharray" or "style" attribute of any namespace: one the
    // removal has to look at.
    bool strippable = false;
};

DashAttributes dashAttributesOf(const SvgXmlDocument& document, SvgNodeId element)
{
    DashAttributes found;
    for (const SvgXmlAttribute& a : document.attributesOf(element)) {
        const QStringView name = a.qualifiedName;
        // Tested before the namespace check below, so that a prefixed href such as xlink:href is
        // found too.
        if (!found.href && svgLocalNameIs(name, u"href"_view))
            found.href = &a.value;
        // Wider than the dash and style slots: names in a namespace count as well, because
        // stripElements matches by local name.
        if (!found.strippable &&
            (svgLocalNameIs(name, u"stroke-dasharray"_view) || svgLocalNameIs(name, u"style"_view)))
            found.strippable = true;
        if (!a.namespaceUri.isEmpty())
            continue;
        // Lengths first: most names are none of these.
        const QStringView** slot = nullptr;
        switch (name.size()) {
        case 2: slot = svgSameText(name, u"id"_view) ? &found.id : nullptr; break;
        case 5: slot = svgSameText(name, u"style"_view) ? &found.style : nullptr; break;
        case 9: slot = svgSameText(name, u"transform"_view) ? &found.transform : nullptr; break;
        case 16: slot = svgSameText(name, u"stroke-dasharray"_view) ? &found.dash : nullptr; break;
        default: break;
        }
        // The first of several attributes with the same name wins.
        if (slot && !*slot)
            *slot = &a.value;
    }
    return found;
}

// An element's own dash density from its attribute and style; see dashDensityOf.
std::optional<double> dashDensityFrom(const QStringView* attribute, const QStringView* style)
{
    std::optional<QStringView> value;
    if (attribute)
        value = *attribute;
    // The style goes after the attribute because it overrides it, and within the style the last
    // declaration wins. A style without a dash declaration leaves the attribute in force.
    if (style) {
        const auto declarations = SvgTextScan::dashDeclarations(*style);
        if (!declarations.empty())
            value = declarations.back().list;
    }
    if (!value)
        return std::nullopt;
    const QStringView trimmed = value->trimmed();
    // With these keywords the element counts as having no list of its own, and the density
    // inherited in the walk stays in force.
    if (svgSameText(trimmed, u"inherit"_view) || svgSameText(trimmed, u"initial"_view) ||
        svgSameText(trimmed, u"unset"_view))
        return std::nullopt;
    // A list that cannot be read becomes infinity, which ends the walk as soon as it reaches the
    // element.
    return SvgDashBudget::dashDensity(*value).value_or(std::numeric_limits<double>::infinity());
}

// What the walk reads from one element, read once.
struct DashFacts {
    // Cached because an element can be entered many times through different <use> elements, while
    // these values depend on the element alone.
    bool known = false;
    std::optional<double> density;
    double transform = 1;
    std::optional<double> length; // shapes only, on first need
    SvgNodeId target = kSvgNoNode; // what a <use> references
};

// Sums length * scale * density over the shapes that get drawn, counting a referenced shape once
// per use. The document, attributes and ids are held by reference and must outlive the walk. The
// total and step count are never reset, so one object serves one run().
class DashWalk {
public:
    DashWalk(const SvgXmlDocument& document, const std::vector<DashAttributes>& attributes,
             const QHash<QStringView, SvgNodeId>& ids, double sheetDensity, double referenceSize)
        : m_doc(document), m_attributes(attributes), m_ids(ids), m_sheet(sheetDensity), m_reference(referenceSize),
          m_facts(document.nodes.size()), m_visited(document.nodes.size(), false)
    {
    }

    // Depth first with a stack of its own: neither deep nesting nor long chains of
    // references grow the call stack.
    double run()
    {
        // The walk starts unscaled and undashed.
        enter(SvgXmlDocument::kRoot, 1.0, 0.0);
        while (!m_stack.empty()) {
            Frame& top = m_stack.back();
            while (top.next != kSvgNoNode && !m_doc.node(top.next).isElement())
                top.next = m_doc.node(top.next).next;
            if (top.next != kSvgNoNode) {
                const SvgNodeId child = top.next;
                // The frame moves on to the next sibling before enter() runs, since enter() may
                // push onto m_stack and leave `top` dangling.
                top.next = m_doc.node(child).next;
                const double scale = top.scale;
                const double density = top.density;
                enter(child, scale, density);
                continue;
            }
            // Taken before the pop destroys the frame. The references that led here are released
            // only now, after the whole subtree, so that a <use> inside it cannot lead back to its
            // own ancestor.
            const int chained = top.chained;
            m_stack.pop_back();
            release(chained);
        }
        return m_total;
    }

private:
    // Scale and density are those of the element itself, which its children inherit.
    struct Frame {
        double scale;
        double density;
        SvgNodeId next; // the next child to visit
        int chained;    // reference ids taken on the way to this element
    };

    DashFacts& facts(SvgNodeId element)
    {
        // The reference stays valid throughout the walk: m_facts gets its full size in the
        // constructor and is not resized.
        DashFacts& f = m_facts[size_t(element)];
        if (!f.known) {
            f.known = true;
            const DashAttributes& a = m_attributes[size_t(element)];
            f.density = dashDensityFrom(a.dash, a.style);
            f.transform = SvgDashBudget::transformScale(a.transform);
            if (m_doc.node(element).localName() == u"use"_view)
                f.target = useTarget(element);
        }
        return f;
    }

    // Visits one element and, through <use>, the chain of elements it references;
    // pushes a frame when the last one's children are to be walked.
    void enter(SvgNodeId first, double scale, double density)
    {
        SvgNodeId element = first;
        // The last <use> followed. While it is set, the current element is that one's target,
        // which lets a symbol be drawn and lets the <use> set the viewport size.
        SvgNodeId viaUse = kSvgNoNode;
        int chained = 0;
        while (true) {
            // Counts visits, not distinct elements. Nested references multiply: ten levels, each
            // using the next ten times, come to 10^10 visits from a small file, and the shared
            // limit stops that.
            if (++m_steps > SvgDashBudget::kMaxSteps)
                throw DashTooMuch{};
            DashFacts& f = facts(element);
            if (f.density) {
                // An own value replaces the inherited one, also when it is 0 for "none".
                density = *f.density;
                if (std::isinf(density))
                    throw DashTooMuch{};
            }
            // Selectors are not matched, so the densest sheet list is a floor for every element.
            // With "none" on the element and a sheet density of 0.2, the result is 0.2.
            density = std::max(density, m_sheet);
            const QStringView name = m_doc.node(element).localName();
            scale *= f.transform;
            if (svgSameText(name, u"svg"_view) || svgSameText(name, u"symbol"_view))
                scale *= viewportScale(element, viaUse);
            if (!std::isfinite(scale))
                throw DashTooMuch{};

            if (isShape(name)) {
                // Undashed shapes add nothing, so their geometry is not even parsed.
                if (density > 0) {
                    if (!f.length)
                        f.length = SvgDashBudget::shapeLength(m_doc, element, m_reference);
                    m_total += *f.length * scale * density;
                    // The finiteness test also catches NaN, which an infinite length at scale 0
                    // gives and which would pass the comparison with the budget.
                    if (!std::isfinite(m_total) || m_total > SvgDashBudget::kBudget)
                        throw DashTooMuch{};
                }
            } else if (svgSameText(name, u"use"_view)) {
                // Elements stand for their ids: the id map holds one element per id.
                if (f.target != kSvgNoNode && !m_visited[size_t(f.target)]) {
                    // Marks the target as on the chain and goes round again with it. The scale and
                    // density reached at the <use> carry over, as the target inherits from there.
                    m_visited[size_t(f.target)] = true;
                    m_chain.push_back(f.target);
                    ++chained;
                    viaUse = element;
                    element = f.target;
                    continue;
                }
            } else if (!svgSameText(name, u"defs"_view) && !svgSameText(name, u"clipPath"_view) &&
                       !svgSameText(name, u"mask"_view) &&
                       (!svgSameText(name, u"symbol"_view) || viaUse != kSvgNoNode)) {
                // Children of defs, clipPath and mask are not walked, nor those of a symbol
                // reached without a <use>. For the rest, the frame takes over the duty to release
                // `chained` references.
                m_stack.push_back(Frame{scale, density, m_doc.node(element).firstChild, chained});
                return;
            }
            // No frame was pushed, so nothing else would release the references taken in this
            // call.
            release(chained);
            return;
        }
    }

    // Frames finish in reverse order of entry, so the last `chained` entries of m_chain are the
    // ones this element took.
    void release(int chained)
    {
        for (; chained > 0; --chained) {
            m_visited[size_t(m_chain.back())] = false;
            m_chain.pop_back();
        }
    }

    // The element a <use> references: its first href attribute, as "#id".
    SvgNodeId useTarget(SvgNodeId use) const
    {
        const QStringView* found = m_attributes[size_t(use)].href;
        if (!found)
            return kSvgNoNode;
        const QStringView href = found->trimmed();
        // References that do not start with "#", and ids that are not in the document, lead
        // nowhere and add nothing.
        return href.startsWith(u'#') ? m_ids.value(href.mid(1), kSvgNoNode) : kSvgNoNode;
    }

    double viewportScale(SvgNodeId element, SvgNodeId use)
    {
        // The scale depends on the pair, since a <use> can override width and height. Both 32-bit
        // ids fit in one key: element 5 through use 9 is 5 << 32 | 9.
        const uint64_t key = (uint64_t(uint32_t(element)) << 32) | uint32_t(use);
        auto it = m_viewports.find(key);
        if (it == m_viewports.end())
            it = m_viewports.emplace(key, SvgDashBudget::viewportScale(m_doc, element, use, m_reference)).first;
        return it->second;
    }

    const SvgXmlDocument& m_doc;
    const std::vector<DashAttributes>& m_attributes; // by node
    const QHash<QStringView, SvgNodeId>& m_ids;
    const double m_sheet;
    const double m_reference;
    std::vector<DashFacts> m_facts;  // by node
    std::vector<bool> m_visited;     // by node: on the current chain of references
    std::vector<SvgNodeId> m_chain;
    std::vector<Frame> m_stack;
    std::unordered_map<uint64_t, double> m_viewports;
    double m_total = 0;
    int64_t m_steps = 0;
};

} // namespace

// List entries per user unit: "4 2" has 2 entries over 6 units, so 0.333. Repeating a list does
// not change this, so odd lists need no doubling. Zero means a solid line; no value means the list
// cannot be used.
std::optional<double> SvgDashBudget::dashDensity(QStringView list)
{
    const QStringView text = list.trimmed();
    if (text.isEmpty() || svgSameText(text, u"none"_view))
        return 0.0;
    auto separator = [](QChar c) { return c == u',' || SvgTextScan::isSpace(c); };
    double sum = 0;
    int64_t count = 0;
    qsizetype i = 0;
    while (true) {
        qsizetype end = i;
        while (end < text.size() && !separator(text[end]))
            ++end;
        const auto length = SvgTextScan::length(text.mid(i, end - i), true, dashUnits());
        // A percentage is refused because there is no reference size here to resolve it against.
        if (!length || svgSameText(length->unit, u"%"_view))
            return std::nullopt;
        const double value = length->number * dashUnitFactor(length->unit);
        if (!std::isfinite(value) || value < 0)
            return std::nullopt;
        sum += value;
        ++count;
        if (end >= text.size())
            break;
        while (end < text.size() && separator(text[end]))
            ++end;
        i = end;
    }
    // A list of zeros draws a solid line, and the division below must not see a zero sum.
    if (sum == 0)
        return 0.0;
    const double density = double(count) / sum;
    // A tiny sum can overflow the quotient: 1 / 1e-320 is infinite.
    if (!std::isfinite(density))
        return std::nullopt;
    return density;
}

// No value means the element sets no list of its own; infinity means it sets one that cannot be
// used.
std::optional<double> SvgDashBudget::dashDensityOf(const SvgXmlDocument& document, SvgNodeId element)
{
    return dashDensityFrom(document.attribute(element, u"stroke-dasharray"_view),
                           document.attribute(element, u"style"_view));
}

std::optional<double> SvgDashBudget::lengthValue(const QStringView* text, double referenceSize, bool isSigned)
{
    if (!text)
        return std::nullopt;
    const auto length = SvgTextScan::length(*text, true, dashUnits());
    if (!length)
        return std::nullopt;
    // Percentages on either axis use the same reference: "50%" of 200 is 100.
    const double value =
        svgSameText(length->unit, u"%"_view) ? length->number / 100 * referenceSize
                                             : length->number * dashUnitFactor(length->unit);
    // Sizes lose their sign so that a negative one cannot lower the total. Coordinates must keep
    // it: from x = -10 to x = 10 is 20, not 0.
    return isSigned ? value : std::abs(value);
}

// The largest of the minimum, the root's viewBox sides and the first numbers of its width and
// height, whose units are ignored. With viewBox "0 0 400 300" and width "800" it is at least 800.
double SvgDashBudget::referenceSize(const SvgXmlDocument& document)
{
    constexpr SvgNodeId root = SvgXmlDocument::kRoot;
    double size = kMinReferenceSize;
    if (const auto box = fourNumbers(document.attribute(root, u"viewBox"_view)))
        size = std::max({size, std::abs((*box)[2]), std::abs((*box)[3])});
    for (const QStringView side : {QStringView(u"width"_view), QStringView(u"height"_view)}) {
        if (const QStringView* text = document.attribute(root, side)) {
            const std::vector<double> numbers = SvgTextScan::numbers(*text);
            if (!numbers.empty())
                size = std::max(size, std::abs(numbers.front()));
        }
    }
    return std::isfinite(size) ? size : kInfinity;
}

// Bounds how far the transform list can stretch a length, by multiplying a bound for each
// function. Translations and rotations keep lengths and are passed over.
double SvgDashBudget::transformScale(const QStringView* text)
{
    if (!text)
        return 1;
    double scale = 1;
    SvgTextScan::functions(*text, [&](QStringView name, QStringView arguments) {
        const std::vector<double> n = SvgTextScan::numbers(arguments);
        // The sum of the absolute entries is never below the true stretch, though often above it:
        // the identity matrix gives 2.
        if (svgSameText(name, u"matrix"_view) && n.size() >= 4)
            scale *= std::abs(n[0]) + std::abs(n[1]) + std::abs(n[2]) + std::abs(n[3]);
        else if (svgSameText(name, u"scale"_view) && !n.empty())
            scale *= std::max(std::abs(n[0]), std::abs(n.size() > 1 ? n[1] : n[0]));
        else if ((svgSameText(name, u"skewX"_view) || svgSameText(name, u"skewY"_view)) && !n.empty())
            scale *= std::abs(std::tan(n[0] * std::numbers::pi / 180)) + 1;
    });
    return scale;
}

// Takes the larger of the two axis ratios, whatever preserveAspectRatio says: a viewBox of 100 by
// 50 shown at 200 by 200 gives max(2, 4) = 4.
double SvgDashBudget::viewportScale(const SvgXmlDocument& document, SvgNodeId element, SvgNodeId use,
                                   double referenceSize)
{
    const auto box = fourNumbers(document.attribute(element, u"viewBox"_view));
    // Written as a negated comparison so that NaN is refused along with zero and negative sides,
    // which must not become divisors.
    if (!box || !((*box)[2] > 0) || !((*box)[3] > 0))
        return 1;
    auto side = [&](QStringView name) {
        // An attribute on the <use> hides the element's own even when it cannot be read; the
        // reference size then stands in.
        const QStringView* fromUse = use != kSvgNoNode ? document.attribute(use, name) : nullptr;
        const QStringView* text = fromUse ? fromUse : document.attribute(element, name);
        return lengthValue(text, referenceSize).value_or(referenceSize);
    };
    return std::abs(std::max(side(u"width"_view) / (*box)[2], side(u"height"_view) / (*box)[3]));
}

double SvgDashBudget::shapeLength(const SvgXmlDocument& document, SvgNodeId element, double referenceSize)
{
    // Missing or unreadable attributes count as 0.
    auto value = [&](QStringView name, bool isSigned = false) {
        return lengthValue(document.attribute(element, name), referenceSize, isSigned).value_or(0.0);
    };
    const QStringView name = document.node(element).localName();
    if (svgSameText(name, u"path"_view)) {
        const QStringView* d = document.attribute(element, u"d"_view);
        return pathLength(d ? *d : QStringView());
    }
    if (svgSameText(name, u"line"_view))
        return dashDistance(value(u"x1"_view, true), value(u"y1"_view, true), value(u"x2"_view, true),
                            value(u"y2"_view, true));
    // Corner radii are ignored; rounding only shortens the outline.
    if (svgSameText(name, u"rect"_view))
        return 2 * (value(u"width"_view) + value(u"height"_view));
    if (svgSameText(name, u"circle"_view))
        return value(u"r"_view) * kTurn;
    // The circle around the ellipse, which is never shorter than the ellipse.
    if (svgSameText(name, u"ellipse"_view))
        return std::max(value(u"rx"_view), value(u"ry"_view)) * kTurn;
    if (svgSameText(name, u"polyline"_view) || svgSameText(name, u"polygon"_view)) {
        const QStringView* points = document.attribute(element, u"points"_view);
        const std::vector<double> n = points ? SvgTextScan::numbers(*points) : std::vector<double>();
        // A last number without a partner is dropped.
        const size_t pairs = n.size() / 2;
        double total = 0;
        for (size_t i = 1; i < pairs; ++i)
            total += dashDistance(n[2 * i - 2], n[2 * i - 1], n[2 * i], n[2 * i + 1]);
        // The closing edge, which a polyline does not have.
        if (svgSameText(name, u"polygon"_view) && pairs >= 2)
            total += dashDistance(n[2 * pairs - 2], n[2 * pairs - 1], n[0], n[1]);
        return total;
    }
    return 0;
}

// Adds up a length per command, using control points in place of exact curves. Anything malformed
// makes the result infinite, even if the part before it was readable.
double SvgDashBudget::pathLength(QStringView data)
{
    DashPathReader reader(data);
    double x = 0, y = 0, startX = 0, startY = 0, total = 0;
    QChar previous; // null: none yet
    while (!reader.atEnd()) {
        QChar command = reader.peek();
        const bool letter = (command >= u'a' && command <= u'z') || (command >= u'A' && command <= u'Z');
        if (letter && command != u'e' && command != u'E') {
            reader.advance();
        } else {
            // Numbers without a letter repeat the previous command. At the start there is none,
            // and repeating Z would read nothing and loop forever.
            if (previous.isNull() || previous == u'Z' || previous == u'z')
                return kInfinity;
            command = previous;
        }
        if (command == u'Z' || command == u'z') {
            total += dashDistance(x, y, startX, startY);
            // Closing returns the current point to the subpath's start, where a following relative
            // command begins.
            x = startX;
            y = startY;
            previous = command;
            continue;
        }
        const bool relative = command.isLower();
        // All points of one relative command are offsets from where it began: from (10, 10), "c 1
        // 1 2 2 3 3" ends at (13, 13).
        const double baseX = relative ? x : 0, baseY = relative ? y : 0;
        auto point = [&]() -> std::optional<std::pair<double, double>> {
            const auto px = reader.number();
            if (!px)
                return std::nullopt;
            const auto py = reader.number();
            if (!py)
                return std::nullopt;
            return std::pair{baseX + *px, baseY + *py};
        };
        // The polyline from the current point through `count` points, which ends there.
        auto through = [&](int count) -> std::optional<double> {
            double length = 0, cx = x, cy = y;
            for (int i = 0; i < count; ++i) {
                const auto p = point();
                if (!p)
                    return std::nullopt;
                length += dashDistance(cx, cy, p->first, p->second);
                cx = p->first;
                cy = p->second;
            }
            x = cx;
            y = cy;
            return length;
        };
        switch (command.toUpper().unicode()) {
        case u'M': {
            const auto p = point();
            if (!p)
                return kInfinity;
            x = startX = p->first;
            y = startY = p->second;
            // Further pairs after a move are lines, so "M0 0 10 0" adds 10. The move itself adds
            // nothing.
            previous = relative ? u'l' : u'L';
            break;
        }
        case u'L':
        case u'T': {
            const auto p = point();
            if (!p)
                return kInfinity;
            // The implied control point of T is not worked out; the straight distance counts twice
            // instead.
            total += dashDistance(x, y, p->first, p->second) * (command.toUpper() == u'T' ? 2 : 1);
            x = p->first;
            y = p->second;
            previous = command;
            break;
        }
        case u'H':
        case u'V': {
            const auto v = reader.number();
            if (!v)
                return kInfinity;
            double& axis = command.toUpper() == u'H' ? x : y;
            const double next = (command.toUpper() == u'H' ? baseX : baseY) + *v;
            total += std::abs(next - axis);
            axis = next;
            previous = command;
            break;
        }
        case u'C':
        case u'S':
        case u'Q': {
            const double fromX = x, fromY = y;
            // C has two control points and an end point, S and Q one fewer. A curve is never
            // longer than the polyline through its control points. The start is saved above
            // because through() moves x and y.
            const auto length = through(command.toUpper() == u'C' ? 3 : 2);
            if (!length)
                return kInfinity;
            total += *length;
            // S leaves out its first control point, so the straight distance is added for it.
            if (command.toUpper() == u'S')
                total += dashDistance(fromX, fromY, x, y);
            previous = command;
            break;
        }
        case u'A': {
            const auto rx = reader.number();
            const auto ry = rx ? reader.number() : std::nullopt;
            const auto angle = ry ? reader.number() : std::nullopt;
            // The checks run left to right, so each value is read only if the ones before it were
            // there.
            if (!angle || !reader.flag() || !reader.flag())
                return kInfinity;
            const auto p = point();
            if (!p)
                return kInfinity;
            // A full turn of the larger radius covers any part of the ellipse. The chord is added
            // because SVG enlarges radii too small to span it: a circle enlarged that way gives a
            // half circle, about 1.57 chords long.
            total += 2 * dashDistance(x, y, p->first, p->second) + kTurn * std::max(std::abs(*rx), std::abs(*ry));
            x = p->first;
            y = p->second;
            previous = command;
            break;
        }
        default: return kInfinity;
        }
        if (!std::isfinite(total))
            return kInfinity;
    }
    return total;
}

namespace {

// Whether the node is an element still in the tree: walks over every element
// go along the node list, which keeps the nodes cleaning took out.
bool dashLiveElement(const SvgXmlNode& node)
{
    return node.isElement() && !node.removed;
}

// What one pass over the elements finds for the estimate and the removal.
struct DashScan {
    std::vector<DashAttributes> attributes; // by node
    std::vector<SvgNodeId> strippable;      // in document order
    double sheet = 0;                       // the densest dash list of the style sheets
    bool dashed = false;                    // some element sets its own dashing
};

DashScan scanDashes(const SvgXmlDocument& document)
{
    DashScan scan;
    // One entry for every node, so ids can index it directly. Nodes that are not live elements
    // keep null pointers and thus never enter the id map.
    scan.attributes.resize(document.nodes.size());
    const SvgNodeId count = SvgNodeId(document.nodes.size());
    for (SvgNodeId element = 0; element < count; ++element) {
        if (!dashLiveElement(document.node(element)))
            continue;
        const bool sheet = svgSameText(document.node(element).localName(), u"style"_view);
        if (sheet) {
            const QString text = document.deepText(element);
            // Each list counts wherever its selector applies, and one unreadable list makes the
            // sheet density infinite.
            for (const SvgDashDeclaration& d : SvgTextScan::dashDeclarations(text))
                scan.sheet = std::max(scan.sheet, SvgDashBudget::dashDensity(d.list).value_or(kInfinity));
        }
        const DashAttributes& found = scan.attributes[size_t(element)] = dashAttributesOf(document, element);
        // Any value of its own counts, even "none", which merely costs a walk. Once one is found,
        // no more lists are parsed here.
        if (!scan.dashed && (found.dash || found.style) && dashDensityFrom(found.dash, found.style))
            scan.dashed = true;
        if (sheet || found.strippable)
            scan.strippable.push_back(element);
    }
    return scan;
}

double measureScanned(const SvgXmlDocument& document, const DashScan& scan)
{
    // Without any dashing the total must be 0, so the id map and the walk are spared.
    if (scan.sheet == 0 && !scan.dashed)
        return 0;
    if (std::isinf(scan.sheet))
        return kInfinity;

    QHash<QStringView, SvgNodeId> ids;
    const SvgNodeId count = SvgNodeId(document.nodes.size());
    for (SvgNodeId element = 0; element < count; ++element) {
        if (const QStringView* id = scan.attributes[size_t(element)].id)
            ids.insert(*id, element);
    }
    try {
        DashWalk walk(document, scan.attributes, ids, scan.sheet, SvgDashBudget::referenceSize(document));
        return walk.run();
    } catch (const DashTooMuch&) {
        return kInfinity;
    }
}

// Removes the dashing of the given elements, which are in the tree.
int stripElements(SvgXmlDocument& document, const std::vector<SvgNodeId>& elements)
{
    int removed = 0;
    for (const SvgNodeId element : elements) {
        const std::span<SvgXmlAttribute> attributes = document.attributesOf(element);
        // Compacts in place: `kept` trails `it` and marks where the next surviving attribute goes.
        // From id, stroke-dasharray and d, d moves to the second slot and the count becomes 2.
        auto kept = attributes.begin();
        for (auto it = attributes.begin(); it != attributes.end(); ++it) {
            if (svgLocalNameIs(it->qualifiedName, u"stroke-dasharray"_view)) {
                ++removed;
                continue;
            }
            if (svgLocalNameIs(it->qualifiedName, u"style"_view) && SvgTextScan::mayHoldDashDeclaration(it->value)) {
                auto [text, removals] = SvgTextScan::removeDashDeclarations(it->value);
                if (removals > 0) {
                    // The attribute holds only a view, so the document has to take over the new
                    // text, which would otherwise die with this block.
                    it->value = document.keep(std::move(text));
                    removed += removals;
                }
            }
            if (kept != it)
                *kept = *it;
            ++kept;
        }
        document.node(element).attributeCount = uint32_t(kept - attributes.begin());
        if (svgSameText(document.node(element).localName(), u"style"_view)) {
            auto [text, removals] = SvgTextScan::removeDashDeclarations(document.deepText(element));
            // The children are replaced by a single text only if something was removed; other
            // style elements keep their nodes.
            if (removals > 0) {
                removed += removals;
                document.replaceChildrenWithText(element, std::move(text));
            }
        }
    }
    return removed;
}

} // namespace

// The result is either infinity or a total within the budget, since the walk stops as soon as it
// goes over.
double SvgDashBudget::measure(const SvgXmlDocument& document)
{
    return measureScanned(document, scanDashes(document));
}

// Strips without measuring. The list is complete before the first edit, so changes to the tree do
// not affect which elements are visited.
int SvgDashBudget::strip(SvgXmlDocument& document)
{
    std::vector<SvgNodeId> elements;
    const SvgNodeId count = SvgNodeId(document.nodes.size());
    for (SvgNodeId element = 0; element < count; ++element) {
        if (dashLiveElement(document.node(element)))
            elements.push_back(element);
    }
    return stripElements(document, elements);
}

int SvgDashBudget::apply(SvgXmlDocument& document)
{
    // One pass finds what both the estimate and the removal need.
    const DashScan scan = scanDashes(document);
    // A total equal to the budget is still accepted. Stripping gets only node ids from the scan,
    // not the pointers its edits would make stale.
    return measureScanned(document, scan) > kBudget ? stripElements(document, scan.strippable) : 0;
}

} // namespace pellavo::render
