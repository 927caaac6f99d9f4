// Where every model id of a PPTX read came from.
//
// Saving in place changes only the XML the editor touched. For that the
// patcher needs, for each model id, the element and the part it was read from,
// and the text bodies, paragraphs, media entries and styles the reader saw.
// The reader fills a PptxAnchors; the codec keeps it with the open document.
// The parts and their trees are kept as read and never edited: the patcher
// reads fresh trees and carries the anchors over with pairTrees.
#pragma once
#include "formats/codec/document_codec.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/xml/xml_part.h"
#include "model/animation/effect_target.h"
#include "model/base/ref.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::model {
class Slide;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;
class XNode;

// A map that keeps its entries in insertion order; a key put again keeps its
// place and takes the new value. Copies share their entries until one of them
// changes (the anchors of the next save start as the last save's), so a copy
// costs nothing and the first change copies once.
template <class V>
class OrderedTextMap {
    struct Data {
        std::vector<std::pair<QString, V>> entries;
        QHash<QString, size_t> index;
    };

public:
    OrderedTextMap() = default;
    OrderedTextMap(const OrderedTextMap&) requires std::is_copy_constructible_v<V> = default;
    OrderedTextMap& operator=(const OrderedTextMap&) requires std::is_copy_constructible_v<V> = default;
    OrderedTextMap(OrderedTextMap&&) noexcept = default;
    OrderedTextMap& operator=(OrderedTextMap&&) noexcept = default;

    void put(const QString& key, V value)
    {
        Data& data = own();
        const auto found = data.index.constFind(key);
        if (found != data.index.cend()) {
            data.entries[*found].second = std::move(value);
            return;
        }
        data.index.insert(key, data.entries.size());
        data.entries.emplace_back(key, std::move(value));
    }
    // Puts the value only when the key is new; answers whether it did.
    bool putIfAbsent(const QString& key, V value)
    {
        if (contains(key))
            return false;
        put(key, std::move(value));
        return true;
    }
    [[nodiscard]] const V* find(QStringView key) const
    {
        if (!m_data)
            return nullptr;
        const auto found = m_data->index.constFind(key.toString());
        return found == m_data->index.cend() ? nullptr : &m_data->entries[*found].second;
    }
    // A value that may be changed: a shared map is copied first.
    [[nodiscard]] V* find(QStringView key)
    {
        if (!std::as_const(*this).find(key))
            return nullptr;
        Data& data = own();
        return &data.entries[*data.index.constFind(key.toString())].second;
    }
    [[nodiscard]] bool contains(QStringView key) const { return find(key) != nullptr; }
    // Removes the key's entry (the others keep their order); false when absent.
    bool erase(QStringView key)
    {
        if (!contains(key))
            return false;
        Data& data = own();
        const QString text = key.toString();
        const size_t at = data.index.value(text);
        data.entries.erase(data.entries.begin() + static_cast<std::ptrdiff_t>(at));
        data.index.remove(text);
        for (auto& index : data.index) {
            if (index > at)
                --index;
        }
        return true;
    }
    // Removes every entry whose key passes the test in one pass (the others
    // keep their order); answers how many went.
    template <class Test>
    size_t eraseIf(Test test)
    {
        if (!m_data || std::none_of(m_data->entries.begin(), m_data->entries.end(),
                                    [&test](const auto& entry) { return test(entry.first); }))
            return 0;
        Data& data = own();
        const size_t before = data.entries.size();
        std::erase_if(data.entries, [&test](const auto& entry) { return test(entry.first); });
        data.index.clear();
        data.index.reserve(qsizetype(data.entries.size()));
        for (size_t i = 0; i < data.entries.size(); ++i)
            data.index.insert(data.entries[i].first, i);
        return before - data.entries.size();
    }
    // The same keys in the same order, each value passed through f: the key
    // index is shared with this map, not built anew.
    template <class F>
    [[nodiscard]] OrderedTextMap mapValues(F f) const
    {
        OrderedTextMap out;
        if (!m_data)
            return out;
        auto data = std::make_shared<Data>();
        data->entries.reserve(m_data->entries.size());
        for (const auto& [key, value] : m_data->entries)
            data->entries.emplace_back(key, f(value));
        data->index = m_data->index;
        out.m_data = std::move(data);
        return out;
    }
    [[nodiscard]] size_t size() const { return m_data ? m_data->entries.size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] auto begin() const { return m_data ? m_data->entries.cbegin() : emptyEntries().cbegin(); }
    [[nodiscard]] auto end() const { return m_data ? m_data->entries.cend() : emptyEntries().cend(); }

private:
    static const std::vector<std::pair<QString, V>>& emptyEntries()
    {
        static const std::vector<std::pair<QString, V>> none;
        return none;
    }
    Data& own()
    {
        if (!m_data) {
            m_data = std::make_shared<Data>();
        } else if (m_data.use_count() > 1) {
            if constexpr (std::is_copy_constructible_v<V>)
                m_data = std::make_shared<Data>(*m_data);
        }
        return *m_data;
    }

    std::shared_ptr<Data> m_data;
};

// A slide a save removed, kept so that a later save that finds the slide
// back (an undone deletion) restores its parts byte for byte.
struct PptxRetiredSlide {
    model::Ref<model::Slide> slide;
    // Every object under the slide, depth first.
    std::vector<model::Ref<model::SlideObject>> objects;
    QString slidePart;
    // The parts as the anchors had them (never a working copy).
    std::shared_ptr<const XmlPart> slideXml;
    std::optional<QString> notesPart;
    std::shared_ptr<const XmlPart> notesXml;
    // Relationships parts and removed parts that went with the slide, as
    // stored: entry name to (bytes, content type).
    OrderedTextMap<std::pair<QByteArray, std::optional<QString>>> entries;
    OrderedTextMap<const XElement*> elements;
    OrderedTextMap<const XElement*> bodies;
    OrderedTextMap<std::vector<std::pair<int, const XElement*>>> paragraphs;

    // The bytes it holds: both parts and every entry.
    [[nodiscard]] int64_t size() const;
};

class PptxAnchors final : public CodecAnchors {
public:
    PptxAnchors() = default;
    PptxAnchors(const PptxAnchors&) = delete;
    PptxAnchors& operator=(const PptxAnchors&) = delete;

    // Every XML part read through the reader, by part name.
    OrderedTextMap<std::shared_ptr<const XmlPart>> parts;
    // Model id to the element it was read from (slides, layouts, masters,
    // themes and every slide object).
    OrderedTextMap<const XElement*> elements;
    // Slide, layout, master or theme id to its part name.
    OrderedTextMap<QString> partOf;
    // Slide id to its notes slide part.
    OrderedTextMap<QString> notesParts;
    // Text owner key (object id, notes key or cell key) to its txBody, for
    // bodies read whole.
    OrderedTextMap<const XElement*> textBodies;
    // Text owner key to (paragraph key, a:p element), in reading order.
    OrderedTextMap<std::vector<std::pair<int, const XElement*>>> paragraphs;
    // Media item id to the package entry holding its bytes.
    OrderedTextMap<QString> mediaEntries;
    // Named style id to the p:style element it was made from.
    OrderedTextMap<const XElement*> styles;
    QString presentationPart = QStringLiteral("ppt/presentation.xml");
    std::optional<QString> corePropertiesPart;
    std::optional<QString> notesMasterPart;
    std::optional<QString> viewPropsPart;
    CompatInventory inventory;
    std::set<QString> retiredParts;
    OrderedTextMap<PptxRetiredSlide> retiredSlides;

    // The part whose tree holds the node; none for a node outside every
    // anchored part (detached, or made in memory). The index from documents to
    // part names is built on first use from the parts as they stand then.
    [[nodiscard]] std::optional<QString> partNameOf(const XNode& node) const;

    // Records, for every element of the old tree, the element at the same
    // place in the new one (element children paired by position).
    using ElementPairs = std::unordered_map<const XElement*, XElement*>;
    static void pairTrees(const XElement& oldRoot, XElement& newRoot, ElementPairs& pairs);

private:
    mutable std::optional<std::unordered_map<const XNode*, QString>> m_documentIndex;
};

// Shape ids of p:timing targets to model ids, and the paragraphs of an object:
// what the timing reader and the patcher resolve effect targets with.
class PptxTargetIndex {
public:
    using ObjectLookup = std::function<std::optional<QString>(QStringView shapeId)>;
    using ParagraphLookup = std::function<std::vector<int>(QStringView modelId)>;

    // Paragraphs from the anchors' paragraph maps.
    PptxTargetIndex(ObjectLookup objectOf, const PptxAnchors& anchors);
    PptxTargetIndex(ObjectLookup objectOf, ParagraphLookup paragraphsOf)
        : m_objectOf(std::move(objectOf)), m_paragraphsOf(std::move(paragraphsOf))
    {
    }
    // The index of one part built from the anchors (the patcher's view): the
    // first object anchored under a shape id keeps it.
    [[nodiscard]] static PptxTargetIndex fromAnchors(const PptxAnchors& anchors, QStringView partName);

    [[nodiscard]] std::optional<QString> objectOf(QStringView shapeId) const
    {
        return m_objectOf ? m_objectOf(shapeId) : std::nullopt;
    }
    // The object's paragraph keys in the order their elements stand in the tree.
    [[nodiscard]] std::vector<int> paragraphsOf(QStringView modelId) const
    {
        return m_paragraphsOf ? m_paragraphsOf(modelId) : std::vector<int>{};
    }

    // The target of an effect node: the first p:spTgt with a spid, narrowed
    // to its p:txEl/p:pRg when that gives a paragraph range the object has;
    // none when the shape is no object or the range does not fit. (With the
    // timing tools, formats/timing/pptx_timing.cpp.)
    [[nodiscard]] std::optional<model::EffectTarget> targetOf(const XElement& effectNode) const;

    // The keys of a paragraph map (key, source a:p) ordered by each element's
    // place among its parent's child nodes (text nodes count; no parent 0,
    // not listed by its parent -1); empty for none.
    [[nodiscard]] static std::vector<int> paragraphKeys(const std::vector<std::pair<int, const XElement*>>* map);

private:
    ObjectLookup m_objectOf;
    ParagraphLookup m_paragraphsOf;
};

// The cNvPr id of a shape element: for mc:AlternateContent of the first
// element of its first Choice (else of its Fallback); otherwise of the element
// itself, through its first PresentationML child named "nv…".
[[nodiscard]] std::optional<QString> shapeIdOf(const XElement& element);

} // namespace pellavo::formats
