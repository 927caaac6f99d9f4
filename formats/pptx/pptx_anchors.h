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
#include "model/base/ref.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
// place and takes the new value.
template <class V>
class OrderedTextMap {
public:
    void put(const QString& key, V value)
    {
        const auto found = m_index.constFind(key);
        if (found != m_index.cend()) {
            m_entries[*found].second = std::move(value);
            return;
        }
        m_index.insert(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
    }
    // Puts the value only when the key is new; answers whether it did.
    bool putIfAbsent(const QString& key, V value)
    {
        if (m_index.contains(key))
            return false;
        put(key, std::move(value));
        return true;
    }
    [[nodiscard]] const V* find(QStringView key) const
    {
        const auto found = m_index.constFind(key.toString());
        return found == m_index.cend() ? nullptr : &m_entries[*found].second;
    }
    [[nodiscard]] V* find(QStringView key)
    {
        const auto found = m_index.constFind(key.toString());
        return found == m_index.cend() ? nullptr : &m_entries[*found].second;
    }
    [[nodiscard]] bool contains(QStringView key) const { return find(key) != nullptr; }
    // Removes the key's entry (the others keep their order); false when absent.
    bool erase(QStringView key)
    {
        const auto found = m_index.constFind(key.toString());
        if (found == m_index.cend())
            return false;
        const size_t at = *found;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        m_index.remove(key.toString());
        for (auto& index : m_index) {
            if (index > at)
                --index;
        }
        return true;
    }
    [[nodiscard]] size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] auto begin() const { return m_entries.begin(); }
    [[nodiscard]] auto end() const { return m_entries.end(); }

private:
    std::vector<std::pair<QString, V>> m_entries;
    QHash<QString, size_t> m_index;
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

// Shape ids of p:timing targets to model ids, and the paragraphs of an object.
class PptxTargetIndex {
public:
    using ObjectLookup = std::function<std::optional<QString>(QStringView shapeId)>;

    PptxTargetIndex(ObjectLookup objectOf, const PptxAnchors& anchors)
        : m_objectOf(std::move(objectOf)), m_anchors(&anchors)
    {
    }
    // The index of one part built from the anchors (the patcher's view): the
    // first object anchored under a shape id keeps it.
    [[nodiscard]] static PptxTargetIndex fromAnchors(const PptxAnchors& anchors, QStringView partName);

    [[nodiscard]] std::optional<QString> objectOf(QStringView shapeId) const { return m_objectOf(shapeId); }
    // The object's paragraph keys in the order their elements stand in the tree.
    [[nodiscard]] std::vector<int> paragraphsOf(QStringView modelId) const;

private:
    ObjectLookup m_objectOf;
    const PptxAnchors* m_anchors;
};

// The cNvPr id of a shape element: for mc:AlternateContent of the first
// element of its first Choice (else of its Fallback); otherwise of the element
// itself, through its first PresentationML child named "nv…".
[[nodiscard]] std::optional<QString> shapeIdOf(const XElement& element);

} // namespace pellavo::formats
