/*
 * Links elements of a presentation part to model ids and carries such links from one XML tree to
 * another. The pairing walks an old and a new tree in step by position and can hand very wide
 * levels over as lists sorted by source start, which childAtStart searches. The target index goes
 * the other way, from a shape id in one part to a model id, and from a model id to its paragraph
 * keys in document order. Elements are held as plain pointers throughout, so the trees must
 * outlive the results.
 */
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include <algorithm>
#include <tuple>

namespace pellavo::formats {

std::optional<QString> PptxAnchors::partNameOf(const XNode& node) const
{
    const XNode* top = &node;
    while (top->parent())
        top = top->parent();
    // An element detached from its document has no part.
    if (!top->is<XDocument>())
        return std::nullopt;
    // The index is built on the first call from the parts as they are then, keyed by document
    // address; later calls reuse it without looking at parts again.
    if (!m_documentIndex) {
        m_documentIndex.emplace();
        for (const auto& [name, part] : parts)
            m_documentIndex->emplace(&part->document(), name);
    }
    const auto found = m_documentIndex->find(top);
    if (found == m_documentIndex->end())
        return std::nullopt;
    return found->second;
}

namespace {

std::vector<XElement*> elementChildren(const XElement& element)
{
    std::vector<XElement*> children;
    for (const auto& child : element.childNodes()) {
        if (auto* e = child->tryAs<XElement>())
            children.push_back(e);
    }
    return children;
}

size_t elementCount(const XElement& element)
{
    size_t count = 0;
    for (const auto& child : element.childNodes())
        count += child->tryAs<XElement>() ? 1 : 0;
    return count;
}

} // namespace

// Pairs by position among element children only; names are not compared and surplus children on
// either side stay unpaired. With 3 old and 5 new children, the first three are paired. With
// builtOnly, unread children of the new tree are left unread too.
void PptxAnchors::pairTrees(const XElement& oldRoot, XElement& newRoot, ElementPairs& pairs, bool builtOnly,
                            LevelStarts* wideLevels)
{
    // An explicit stack: trees of any depth pair without growing the call stack.
    std::vector<std::tuple<const XElement*, XElement*, bool>> stack{{&oldRoot, &newRoot, true}};
    while (!stack.empty()) {
        const auto [oldElement, newElement, paired] = stack.back();
        stack.pop_back();
        if (paired)
            pairs[oldElement] = newElement;
        // Children of the old tree that were never read hold nothing anyone
        // anchored to; pairing them would read both subtrees whole.
        if (!oldElement->childrenBuilt() || (builtOnly && !newElement->childrenBuilt()))
            continue;
        const size_t oldCount = elementCount(*oldElement);
        const size_t newCount = elementCount(*newElement);
        // Counting first avoids building two child vectors for a level that will not be paired
        // child by child.
        const bool wide = wideLevels && builtOnly && std::min(oldCount, newCount) > kWideLevel;
        if (wide) {
            (*wideLevels)[oldElement] = childrenByStart(*newElement);
            // Only children with children of their own are walked down.
            auto next = newElement->childNodes().begin();
            const auto last = newElement->childNodes().end();
            for (const auto& child : oldElement->childNodes()) {
                const auto* o = child->tryAs<XElement>();
                if (!o)
                    continue;
                // Text and other nodes are skipped on the new side as well, so the nth element
                // always meets the nth element.
                while (next != last && !(*next)->tryAs<XElement>())
                    ++next;
                if (next == last)
                    break;
                auto* n = (*next)->tryAs<XElement>();
                // The step comes before the childrenBuilt test, since a child that is not walked
                // down still uses up its partner.
                ++next;
                // The false flag keeps this child out of pairs, but its own children are paired as
                // usual.
                if (o->childrenBuilt())
                    stack.emplace_back(o, n, false);
            }
            continue;
        }
        const auto oldChildren = elementChildren(*oldElement);
        const auto newChildren = elementChildren(*newElement);
        const size_t common = std::min(oldChildren.size(), newChildren.size());
        for (size_t i = 0; i < common; ++i)
            stack.emplace_back(oldChildren[i], newChildren[i], true);
    }
}

// Elements with a negative start are left out. The stable sort keeps document order among equal
// starts, so childAtStart returns the first of them.
std::vector<XElement*> PptxAnchors::childrenByStart(XElement& element)
{
    std::vector<XElement*> starts;
    for (const auto& child : element.childNodes())
        if (auto* e = child->tryAs<XElement>(); e && e->start() >= 0)
            starts.push_back(e);
    std::stable_sort(starts.begin(), starts.end(), [](const XElement* a, const XElement* b) { return a->start() < b->start(); });
    starts.shrink_to_fit();
    return starts;
}

// Needs a list sorted by start, as childrenByStart returns it, and accepts exact matches only:
// with starts 10, 40, 90, asking for 40 finds the second, asking for 50 lands on 90 and gives
// null.
XElement* PptxAnchors::childAtStart(const std::vector<XElement*>& starts, int64_t start)
{
    const auto found = std::lower_bound(starts.begin(), starts.end(), start,
                                        [](const XElement* e, int64_t value) { return e->start() < value; });
    return found != starts.end() && (*found)->start() == start ? *found : nullptr;
}

PptxTargetIndex PptxTargetIndex::fromAnchors(const PptxAnchors& anchors, QStringView partName)
{
    auto byShapeId = std::make_shared<QHash<QString, QString>>();
    for (const auto& [modelId, element] : anchors.elements) {
        if (!element || anchors.partNameOf(*element) != partName)
            continue;
        const auto shapeId = shapeIdOf(*element);
        // When several model ids share a shape id, the first one met in anchors.elements wins.
        if (shapeId && !byShapeId->contains(*shapeId))
            byShapeId->insert(*shapeId, modelId);
    }
    // The lambda shares ownership of the map, which thus lives as long as the index. Shape ids are
    // a snapshot taken here.
    return PptxTargetIndex(
        [byShapeId](QStringView shapeId) -> std::optional<QString> {
            const auto found = byShapeId->constFind(shapeId.toString());
            if (found == byShapeId->cend())
                return std::nullopt;
            return *found;
        },
        anchors);
}

// The paragraph lookup keeps a reference to anchors and reads it at call time, so anchors must
// outlive this index.
PptxTargetIndex::PptxTargetIndex(ObjectLookup objectOf, const PptxAnchors& anchors)
    : m_objectOf(std::move(objectOf)),
      m_paragraphsOf([&anchors](QStringView modelId) { return paragraphKeys(anchors.paragraphs.find(modelId)); })
{
}

// Orders the keys by where their elements stand in the parent, not by key: keys 0, 1, 2 at places
// 4, 1, 3 come out as 1, 2, 0. A missing map gives an empty list.
std::vector<int> PptxTargetIndex::paragraphKeys(const std::vector<std::pair<int, const XElement*>>* map)
{
    if (!map)
        return {};
    auto placeOf = [](const XElement* element) -> int64_t {
        const XParent* parent = element ? element->parent() : nullptr;
        // Null or parentless elements take place 0, and one its parent does not find takes -1 and
        // sorts first; ties keep the order of the map.
        if (!parent)
            return 0;
        const auto index = parent->indexOf(*element);
        return index ? static_cast<int64_t>(*index) : -1;
    };
    std::vector<std::pair<int64_t, int>> placed;
    placed.reserve(map->size());
    for (const auto& [key, element] : *map)
        placed.emplace_back(placeOf(element), key);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> keys;
    keys.reserve(placed.size());
    for (const auto& entry : placed)
        keys.push_back(entry.second);
    return keys;
}

namespace {

std::optional<QString> ownShapeId(const XElement& element)
{
    const XElement* nonVisual = nonVisualOf(&element);
    if (!nonVisual)
        return std::nullopt;
    const XElement* cNvPr = pChild(nonVisual, u"cNvPr");
    if (!cNvPr)
        return std::nullopt;
    return cNvPr->attr(u"id");
}

} // namespace

std::optional<QString> shapeIdOf(const XElement& element)
{
    if (element.isNamed(PptxNamespaces::mc, u"AlternateContent")) {
        const XElement* branch = element.element(PptxNamespaces::mc, u"Choice");
        // Fallback is consulted only when there is no Choice at all; a Choice without elements
        // yields no id.
        if (!branch)
            branch = element.element(PptxNamespaces::mc, u"Fallback");
        const XElement* first = branch ? branch->firstElement() : nullptr;
        // Only the branch's first element is asked, and directly, so a nested AlternateContent is
        // not unwrapped.
        return first ? ownShapeId(*first) : std::nullopt;
    }
    return ownShapeId(element);
}

} // namespace pellavo::formats
