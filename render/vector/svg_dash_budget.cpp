#include "render/vector/svg_dash_budget.h"

#include "render/vector/svg_text_scan.h"
#include "render/vector/svg_xml.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pellavo::render {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTurn = 6.283185307179586;

// Ends an estimate the moment it is over budget or cannot be made.
struct DashTooMuch {};

const QStringList& dashUnits()
{
    static const QStringList units{QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("pc"), QStringLiteral("mm"), QStringLiteral("cm"),
                                   QStringLiteral("in"), QStringLiteral("em"), QStringLiteral("ex"), QStringLiteral("%")};
    return units;
}

double dashUnitFactor(QStringView unit)
{
    if (unit.isEmpty() || unit == u"px"_view)
        return 1.0;
    if (unit == u"pt"_view)
        return 1.3333333333333333;
    if (unit == u"pc"_view || unit == u"em"_view)
        return 16.0;
    if (unit == u"mm"_view)
        return 3.7795275590551185;
    if (unit == u"cm"_view)
        return 37.79527559055118;
    if (unit == u"in"_view)
        return 96.0;
    if (unit == u"ex"_view)
        return 8.0;
    return std::numeric_limits<double>::quiet_NaN();
}

bool isShape(QStringView name)
{
    return name == u"path"_view || name == u"line"_view || name == u"polyline"_view || name == u"polygon"_view || name == u"rect"_view ||
           name == u"circle"_view || name == u"ellipse"_view;
}

void collectElements(SvgXmlNode& element, std::vector<SvgXmlNode*>& out)
{
    out.push_back(&element);
    for (const auto& child : element.children) {
        if (child->isElement())
            collectElements(*child, out);
    }
}

std::vector<SvgXmlNode*> dashElementsOf(const SvgXmlNode& root)
{
    std::vector<SvgXmlNode*> elements;
    // Only strip changes what it collects; measure reads.
    collectElements(const_cast<SvgXmlNode&>(root), elements);
    return elements;
}

std::optional<std::vector<double>> fourNumbers(const QString* text)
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
        if (!m || !std::isfinite(m->value))
            return std::nullopt;
        m_pos = m->end;
        return m->value;
    }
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

// What the walk reads from one element, read once.
struct DashFacts {
    std::optional<double> density;
    double transform = 1;
    std::optional<double> length; // shapes only, on first need
    const SvgXmlNode* target = nullptr; // what a <use> references
};

class DashWalk {
public:
    DashWalk(const QHash<QString, const SvgXmlNode*>& ids, double sheetDensity, double referenceSize,
             size_t elementCount)
        : m_ids(ids), m_sheet(sheetDensity), m_reference(referenceSize)
    {
        m_facts.reserve(elementCount);
    }

    // Depth first with a stack of its own: neither deep nesting nor long chains of
    // references grow the call stack.
    double run(const SvgXmlNode& root)
    {
        enter(root, 1.0, 0.0);
        while (!m_stack.empty()) {
            Frame& top = m_stack.back();
            const auto& children = top.element->children;
            while (top.next < children.size() && !children[top.next]->isElement())
                ++top.next;
            if (top.next < children.size()) {
                const SvgXmlNode& child = *children[top.next++];
                const double scale = top.scale;
                const double density = top.density;
                enter(child, scale, density);
                continue;
            }
            const int chained = top.chained;
            m_stack.pop_back();
            release(chained);
        }
        return m_total;
    }

private:
    struct Frame {
        const SvgXmlNode* element;
        double scale;
        double density;
        size_t next;
        int chained; // reference ids taken on the way to this element
    };

    DashFacts& facts(const SvgXmlNode& element)
    {
        auto [it, fresh] = m_facts.try_emplace(&element);
        if (fresh) {
            it->second.density = SvgDashBudget::dashDensityOf(element);
            it->second.transform = SvgDashBudget::transformScale(element.attribute(u"transform"_view));
            if (element.localName() == u"use"_view)
                it->second.target = useTarget(element);
        }
        return it->second;
    }

    // Visits one element and, through <use>, the chain of elements it references;
    // pushes a frame when the last one's children are to be walked.
    void enter(const SvgXmlNode& first, double scale, double density)
    {
        const SvgXmlNode* element = &first;
        const SvgXmlNode* viaUse = nullptr;
        int chained = 0;
        while (true) {
            if (++m_steps > SvgDashBudget::kMaxSteps)
                throw DashTooMuch{};
            DashFacts& f = facts(*element);
            if (f.density) {
                density = *f.density;
                if (std::isinf(density))
                    throw DashTooMuch{};
            }
            density = std::max(density, m_sheet);
            const QStringView name = element->localName();
            scale *= f.transform;
            if (name == u"svg"_view || name == u"symbol"_view)
                scale *= viewportScale(*element, viaUse);
            if (!std::isfinite(scale))
                throw DashTooMuch{};

            if (isShape(name)) {
                if (density > 0) {
                    if (!f.length)
                        f.length = SvgDashBudget::shapeLength(*element, m_reference);
                    m_total += *f.length * scale * density;
                    if (!std::isfinite(m_total) || m_total > SvgDashBudget::kBudget)
                        throw DashTooMuch{};
                }
            } else if (name == u"use"_view) {
                // Elements stand for their ids: the id map holds one element per id.
                if (f.target && !m_visited.contains(f.target)) {
                    m_visited.insert(f.target);
                    m_chain.push_back(f.target);
                    ++chained;
                    viaUse = element;
                    element = f.target;
                    continue;
                }
            } else if (name != u"defs"_view && name != u"clipPath"_view && name != u"mask"_view &&
                       (name != u"symbol"_view || viaUse)) {
                m_stack.push_back(Frame{element, scale, density, 0, chained});
                return;
            }
            release(chained);
            return;
        }
    }

    void release(int chained)
    {
        for (; chained > 0; --chained) {
            m_visited.erase(m_chain.back());
            m_chain.pop_back();
        }
    }

    // The element a <use> references: its first href attribute, as "#id".
    const SvgXmlNode* useTarget(const SvgXmlNode& use) const
    {
        for (const SvgXmlAttribute& a : use.attributes) {
            if (!svgLocalNameIs(a.qualifiedName, u"href"_view))
                continue;
            const QStringView href = QStringView(a.value).trimmed();
            return href.startsWith(u'#') ? m_ids.value(href.mid(1).toString(), nullptr) : nullptr;
        }
        return nullptr;
    }

    double viewportScale(const SvgXmlNode& element, const SvgXmlNode* use)
    {
        const auto key = std::pair{&element, use};
        auto it = m_viewports.find(key);
        if (it == m_viewports.end())
            it = m_viewports.emplace(key, SvgDashBudget::viewportScale(element, use, m_reference)).first;
        return it->second;
    }

    struct PairHash {
        size_t operator()(const std::pair<const SvgXmlNode*, const SvgXmlNode*>& p) const
        {
            return std::hash<const void*>()(p.first) ^ (std::hash<const void*>()(p.second) * 31);
        }
    };

    const QHash<QString, const SvgXmlNode*>& m_ids;
    const double m_sheet;
    const double m_reference;
    std::unordered_set<const SvgXmlNode*> m_visited;
    std::vector<const SvgXmlNode*> m_chain;
    std::vector<Frame> m_stack;
    std::unordered_map<const SvgXmlNode*, DashFacts> m_facts;
    std::unordered_map<std::pair<const SvgXmlNode*, const SvgXmlNode*>, double, PairHash> m_viewports;
    double m_total = 0;
    int64_t m_steps = 0;
};

} // namespace

std::optional<double> SvgDashBudget::dashDensity(QStringView list)
{
    const QStringView text = list.trimmed();
    if (text.isEmpty() || text == u"none"_view)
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
        if (!length || length->unit == u"%"_view)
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
    if (sum == 0)
        return 0.0;
    const double density = double(count) / sum;
    if (!std::isfinite(density))
        return std::nullopt;
    return density;
}

std::optional<double> SvgDashBudget::dashDensityOf(const SvgXmlNode& element)
{
    std::optional<QStringView> value;
    if (const QString* attribute = element.attribute(u"stroke-dasharray"_view))
        value = QStringView(*attribute);
    if (const QString* style = element.attribute(u"style"_view)) {
        const auto declarations = SvgTextScan::dashDeclarations(*style);
        if (!declarations.empty())
            value = declarations.back().list;
    }
    if (!value)
        return std::nullopt;
    const QStringView trimmed = value->trimmed();
    if (trimmed == u"inherit"_view || trimmed == u"initial"_view || trimmed == u"unset"_view)
        return std::nullopt;
    return dashDensity(*value).value_or(kInfinity);
}

std::optional<double> SvgDashBudget::lengthValue(const QString* text, double referenceSize, bool isSigned)
{
    if (!text)
        return std::nullopt;
    const auto length = SvgTextScan::length(*text, true, dashUnits());
    if (!length)
        return std::nullopt;
    const double value =
        length->unit == u"%"_view ? length->number / 100 * referenceSize : length->number * dashUnitFactor(length->unit);
    return isSigned ? value : std::abs(value);
}

double SvgDashBudget::referenceSize(const SvgXmlNode& root)
{
    double size = kMinReferenceSize;
    if (const auto box = fourNumbers(root.attribute(u"viewBox"_view)))
        size = std::max({size, std::abs((*box)[2]), std::abs((*box)[3])});
    for (const QStringView side : {QStringView(u"width"_view), QStringView(u"height"_view)}) {
        if (const QString* text = root.attribute(side)) {
            const std::vector<double> numbers = SvgTextScan::numbers(*text);
            if (!numbers.empty())
                size = std::max(size, std::abs(numbers.front()));
        }
    }
    return std::isfinite(size) ? size : kInfinity;
}

double SvgDashBudget::transformScale(const QString* text)
{
    if (!text)
        return 1;
    double scale = 1;
    SvgTextScan::functions(*text, [&](QStringView name, QStringView arguments) {
        const std::vector<double> n = SvgTextScan::numbers(arguments);
        if (name == u"matrix"_view && n.size() >= 4)
            scale *= std::abs(n[0]) + std::abs(n[1]) + std::abs(n[2]) + std::abs(n[3]);
        else if (name == u"scale"_view && !n.empty())
            scale *= std::max(std::abs(n[0]), std::abs(n.size() > 1 ? n[1] : n[0]));
        else if ((name == u"skewX"_view || name == u"skewY"_view) && !n.empty())
            scale *= std::abs(std::tan(n[0] * std::numbers::pi / 180)) + 1;
    });
    return scale;
}

double SvgDashBudget::viewportScale(const SvgXmlNode& element, const SvgXmlNode* use, double referenceSize)
{
    const auto box = fourNumbers(element.attribute(u"viewBox"_view));
    if (!box || !((*box)[2] > 0) || !((*box)[3] > 0))
        return 1;
    auto side = [&](QStringView name) {
        const QString* text = use && use->attribute(name) ? use->attribute(name) : element.attribute(name);
        return lengthValue(text, referenceSize).value_or(referenceSize);
    };
    return std::abs(std::max(side(u"width"_view) / (*box)[2], side(u"height"_view) / (*box)[3]));
}

double SvgDashBudget::shapeLength(const SvgXmlNode& element, double referenceSize)
{
    auto value = [&](QStringView name, bool isSigned = false) {
        return lengthValue(element.attribute(name), referenceSize, isSigned).value_or(0.0);
    };
    const QStringView name = element.localName();
    if (name == u"path"_view) {
        const QString* d = element.attribute(u"d"_view);
        return pathLength(d ? QStringView(*d) : QStringView());
    }
    if (name == u"line"_view)
        return dashDistance(value(u"x1"_view, true), value(u"y1"_view, true), value(u"x2"_view, true), value(u"y2"_view, true));
    if (name == u"rect"_view)
        return 2 * (value(u"width"_view) + value(u"height"_view));
    if (name == u"circle"_view)
        return value(u"r"_view) * kTurn;
    if (name == u"ellipse"_view)
        return std::max(value(u"rx"_view), value(u"ry"_view)) * kTurn;
    if (name == u"polyline"_view || name == u"polygon"_view) {
        const QString* points = element.attribute(u"points"_view);
        const std::vector<double> n = points ? SvgTextScan::numbers(*points) : std::vector<double>();
        const size_t pairs = n.size() / 2;
        double total = 0;
        for (size_t i = 1; i < pairs; ++i)
            total += dashDistance(n[2 * i - 2], n[2 * i - 1], n[2 * i], n[2 * i + 1]);
        if (name == u"polygon"_view && pairs >= 2)
            total += dashDistance(n[2 * pairs - 2], n[2 * pairs - 1], n[0], n[1]);
        return total;
    }
    return 0;
}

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
            if (previous.isNull() || previous == u'Z' || previous == u'z')
                return kInfinity;
            command = previous;
        }
        if (command == u'Z' || command == u'z') {
            total += dashDistance(x, y, startX, startY);
            x = startX;
            y = startY;
            previous = command;
            continue;
        }
        const bool relative = command.isLower();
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
            previous = relative ? u'l' : u'L';
            break;
        }
        case u'L':
        case u'T': {
            const auto p = point();
            if (!p)
                return kInfinity;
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
            const auto length = through(command.toUpper() == u'C' ? 3 : 2);
            if (!length)
                return kInfinity;
            total += *length;
            if (command.toUpper() == u'S')
                total += dashDistance(fromX, fromY, x, y);
            previous = command;
            break;
        }
        case u'A': {
            const auto rx = reader.number();
            const auto ry = rx ? reader.number() : std::nullopt;
            const auto angle = ry ? reader.number() : std::nullopt;
            if (!angle || !reader.flag() || !reader.flag())
                return kInfinity;
            const auto p = point();
            if (!p)
                return kInfinity;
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

double measureDashes(const SvgXmlNode& root, const std::vector<SvgXmlNode*>& elements)
{
    double sheet = 0;
    bool dashed = false;
    for (const SvgXmlNode* element : elements) {
        if (element->localName() == u"style"_view) {
            const QString text = element->deepText();
            for (const SvgDashDeclaration& d : SvgTextScan::dashDeclarations(text))
                sheet = std::max(sheet, SvgDashBudget::dashDensity(d.list).value_or(kInfinity));
        }
        if (!dashed && SvgDashBudget::dashDensityOf(*element))
            dashed = true;
    }
    if (sheet == 0 && !dashed)
        return 0;
    if (std::isinf(sheet))
        return kInfinity;

    QHash<QString, const SvgXmlNode*> ids;
    for (const SvgXmlNode* element : elements) {
        if (const QString* id = element->attribute(u"id"_view))
            ids.insert(*id, element);
    }
    try {
        DashWalk walk(ids, sheet, SvgDashBudget::referenceSize(root), elements.size());
        return walk.run(root);
    } catch (const DashTooMuch&) {
        return kInfinity;
    }
}

int stripDashes(const std::vector<SvgXmlNode*>& elements)
{
    int removed = 0;
    for (SvgXmlNode* element : elements) {
        auto& attributes = element->attributes;
        for (auto it = attributes.begin(); it != attributes.end();) {
            if (svgLocalNameIs(it->qualifiedName, u"stroke-dasharray"_view)) {
                it = attributes.erase(it);
                ++removed;
                continue;
            }
            if (svgLocalNameIs(it->qualifiedName, u"style"_view) && SvgTextScan::mayHoldDashDeclaration(it->value)) {
                auto [text, count] = SvgTextScan::removeDashDeclarations(it->value);
                if (count > 0) {
                    it->value = text;
                    removed += count;
                }
            }
            ++it;
        }
        if (element->localName() == u"style"_view) {
            auto [text, count] = SvgTextScan::removeDashDeclarations(element->deepText());
            if (count > 0) {
                removed += count;
                element->children.clear();
                if (!text.isEmpty()) {
                    auto node = std::make_unique<SvgXmlNode>();
                    node->kind = SvgXmlNode::Kind::text;
                    node->text = text;
                    element->children.push_back(std::move(node));
                }
            }
        }
    }
    return removed;
}

} // namespace

double SvgDashBudget::measure(const SvgXmlNode& root)
{
    return measureDashes(root, dashElementsOf(root));
}

int SvgDashBudget::strip(SvgXmlNode& root)
{
    return stripDashes(dashElementsOf(root));
}

int SvgDashBudget::apply(SvgXmlNode& root)
{
    // One list of the elements serves both the estimate and the removal.
    const std::vector<SvgXmlNode*> elements = dashElementsOf(root);
    return measureDashes(root, elements) > kBudget ? stripDashes(elements) : 0;
}

} // namespace pellavo::render
