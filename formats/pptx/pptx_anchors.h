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
#include <cstdint>
#include <functional>
#include <iterator>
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
// changes (the anchors of the next save start as the last save's). The
// entries lie in runs, and a change copies only the run it touches, so a copy
// that changes a few entries costs little more than those entries.
//
// A run can bear a tag, a number its owner gives it for what all of its
// entries have in common (the ODP anchors tag the entries of one page with the
// page). regroup() splits the entries into runs of equal tags; any change to
// a run through the map clears the run's tag, and mapRuns() passes runs on
// whole by tag.
template <class V>
class OrderedTextMap {
public:
    static constexpr int kNoTag = -1;
    static constexpr size_t kRunEntries = 256;

private:
    struct Run {
        std::vector<std::pair<QString, V>> entries;
        int tag = kNoTag;
    };
    using RunPtr = std::shared_ptr<Run>;
    struct Data {
        std::vector<RunPtr> runs;
        QHash<QString, std::pair<uint32_t, uint32_t>> index; // key to (run, place)
        size_t size = 0;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = std::pair<QString, V>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        const_iterator(const std::vector<RunPtr>* runs, size_t run) : m_runs(runs), m_run(run) { settle(); }
        reference operator*() const { return (*m_runs)[m_run]->entries[m_place]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++m_place;
            settle();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator& operator--()
        {
            while (m_place == 0) {
                --m_run;
                m_place = (*m_runs)[m_run]->entries.size();
            }
            --m_place;
            return *this;
        }
        bool operator==(const const_iterator& other) const
        {
            return m_run == other.m_run && m_place == other.m_place;
        }

    private:
        void settle()
        {
            while (m_runs && m_run < m_runs->size() && m_place >= (*m_runs)[m_run]->entries.size()) {
                ++m_run;
                m_place = 0;
            }
        }
        const std::vector<RunPtr>* m_runs = nullptr;
        size_t m_run = 0;
        size_t m_place = 0;
    };

    OrderedTextMap() = default;
    OrderedTextMap(const OrderedTextMap&) requires std::is_copy_constructible_v<V> = default;
    OrderedTextMap& operator=(const OrderedTextMap&) requires std::is_copy_constructible_v<V> = default;
    OrderedTextMap(OrderedTextMap&&) noexcept = default;
    OrderedTextMap& operator=(OrderedTextMap&&) noexcept = default;

    void put(const QString& key, V value)
    {
        // A key put again into a copy changes its run alone: the key index,
        // of every entry, is looked up without being copied.
        if (m_data && (m_data.use_count() > 1 || !m_data->index.isDetached())) {
            const auto found = std::as_const(m_data->index).constFind(key);
            if (found != m_data->index.cend()) {
                const auto [run, place] = *found;
                ownRun(own(), run).entries[place].second = std::move(value);
                return;
            }
        }
        Data& data = own();
        // One look-up: a new key gets its slot here and its place below.
        const qsizetype before = data.index.size();
        std::pair<uint32_t, uint32_t>& place = data.index[key];
        if (data.index.size() == before) {
            ownRun(data, place.first).entries[place.second].second = std::move(value);
            return;
        }
        append(data, place, key, std::move(value));
    }
    // Puts the value only when the key is new; answers whether it did.
    bool putIfAbsent(const QString& key, V value)
    {
        if (m_data && m_data->index.contains(key))
            return false;
        Data& data = own();
        append(data, data.index[key], key, std::move(value));
        return true;
    }
    [[nodiscard]] const V* find(QStringView key) const
    {
        if (!m_data)
            return nullptr;
        const auto found = m_data->index.constFind(key.toString());
        return found == m_data->index.cend() ? nullptr : &m_data->runs[found->first]->entries[found->second].second;
    }
    // A value that may be changed: a shared map or run is copied first.
    [[nodiscard]] V* find(QStringView key)
    {
        if (!std::as_const(*this).find(key))
            return nullptr;
        Data& data = own();
        const auto place = *data.index.constFind(key.toString());
        return &ownRun(data, place.first).entries[place.second].second;
    }
    [[nodiscard]] bool contains(QStringView key) const { return find(key) != nullptr; }
    // Removes the key's entry (the others keep their order); false when absent.
    bool erase(QStringView key)
    {
        if (!contains(key))
            return false;
        Data& data = own();
        const QString text = key.toString();
        const auto [at, place] = data.index.value(text);
        Run& run = ownRun(data, at);
        run.entries.erase(run.entries.begin() + static_cast<std::ptrdiff_t>(place));
        data.index.remove(text);
        for (size_t i = place; i < run.entries.size(); ++i)
            data.index[run.entries[i].first].second = uint32_t(i);
        --data.size;
        return true;
    }
    // Removes every entry whose key passes the test in one pass (the others
    // keep their order); answers how many went.
    template <class Test>
    size_t eraseIf(Test test)
    {
        const auto passes = [&test](const auto& entry) { return test(entry.first); };
        if (std::none_of(begin(), end(), passes))
            return 0;
        Data& data = own();
        const size_t before = data.size;
        for (uint32_t r = 0; r < data.runs.size(); ++r)
            if (std::any_of(data.runs[r]->entries.begin(), data.runs[r]->entries.end(), passes))
                data.size -= size_t(std::erase_if(ownRun(data, r).entries, passes));
        reindex(data);
        return before - data.size;
    }
    // The same keys in the same order, each value passed through f: the key
    // index is shared with this map, not built anew. Tags are dropped.
    template <class F>
    [[nodiscard]] OrderedTextMap mapValues(F f) const
    {
        return mapping(f, [](int) { return false; }, false);
    }
    // As mapValues, except that a tagged run for whose tag keep() holds is
    // shared as it is, and that mapped runs keep their tags: f must keep every
    // value within what its run's tag stands for.
    template <class F, class Keep>
    [[nodiscard]] OrderedTextMap mapRuns(F f, Keep keep) const
    {
        return mapping(f, keep, true);
    }
    // Splits the entries into runs of consecutive entries of one tag (each
    // entry's tag is tagOf(value)); with onlyUntagged, only untagged runs are
    // looked at, and each gets the tag all of its entries share, if any.
    template <class TagOf>
    void regroup(TagOf tagOf, bool onlyUntagged)
    {
        if (!m_data)
            return;
        Data& data = own();
        if (onlyUntagged) {
            for (uint32_t r = 0; r < data.runs.size(); ++r) {
                const Run& run = *data.runs[r];
                if (run.tag != kNoTag || run.entries.empty())
                    continue;
                const int tag = tagOf(run.entries.front().second);
                if (tag == kNoTag)
                    continue;
                if (std::all_of(run.entries.begin() + 1, run.entries.end(),
                                [&](const auto& entry) { return tagOf(entry.second) == tag; }))
                    ownRun(data, r).tag = tag;
            }
            return;
        }
        std::vector<RunPtr> runs;
        for (const RunPtr& run : data.runs)
            for (const auto& entry : run->entries) {
                const int tag = tagOf(entry.second);
                if (runs.empty() || runs.back()->tag != tag) {
                    runs.push_back(std::make_shared<Run>());
                    runs.back()->tag = tag;
                }
                runs.back()->entries.push_back(entry);
            }
        data.runs = std::move(runs);
        reindex(data);
    }
    [[nodiscard]] size_t size() const { return m_data ? m_data->size : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const_iterator begin() const { return m_data ? const_iterator(&m_data->runs, 0) : const_iterator(); }
    [[nodiscard]] const_iterator end() const
    {
        return m_data ? const_iterator(&m_data->runs, m_data->runs.size()) : const_iterator();
    }
    // How many runs bear a tag (for tests and figures).
    [[nodiscard]] size_t taggedRuns() const
    {
        return m_data ? size_t(std::count_if(m_data->runs.begin(), m_data->runs.end(),
                                             [](const RunPtr& run) { return run->tag != kNoTag; }))
                      : 0;
    }
    // Whether the two maps hold the very same run for the key (for tests).
    [[nodiscard]] bool sharesEntry(const OrderedTextMap& other, QStringView key) const
    {
        if (!m_data || !other.m_data)
            return false;
        const auto a = m_data->index.constFind(key.toString());
        const auto b = other.m_data->index.constFind(key.toString());
        return a != m_data->index.cend() && b != other.m_data->index.cend()
               && m_data->runs[a->first] == other.m_data->runs[b->first];
    }

private:
    template <class F, class Keep>
    [[nodiscard]] OrderedTextMap mapping(F& f, Keep keep, bool tagsKept) const
    {
        OrderedTextMap out;
        if (!m_data)
            return out;
        auto data = std::make_shared<Data>();
        data->runs.reserve(m_data->runs.size());
        for (const RunPtr& run : m_data->runs) {
            if (run->tag != kNoTag && keep(run->tag)) {
                data->runs.push_back(run);
                continue;
            }
            auto mapped = std::make_shared<Run>();
            mapped->entries.reserve(run->entries.size());
            for (const auto& [key, value] : run->entries)
                mapped->entries.emplace_back(key, f(value));
            mapped->tag = tagsKept ? run->tag : kNoTag;
            data->runs.push_back(std::move(mapped));
        }
        data->index = m_data->index;
        data->size = m_data->size;
        out.m_data = std::move(data);
        return out;
    }
    // A new key, whose index slot is place, at the end.
    void append(Data& data, std::pair<uint32_t, uint32_t>& place, const QString& key, V value)
    {
        // New keys go to an untagged last run, of at most kRunEntries: a
        // change to a copy copies no more than that.
        if (data.runs.empty() || data.runs.back()->tag != kNoTag || data.runs.back()->entries.size() >= kRunEntries)
            data.runs.push_back(std::make_shared<Run>());
        const auto last = uint32_t(data.runs.size() - 1);
        Run& run = ownRun(data, last);
        place = {last, uint32_t(run.entries.size())};
        run.entries.emplace_back(key, std::move(value));
        ++data.size;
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
    // The run, copied first when another map shares it; its tag is cleared,
    // as the caller may change any entry.
    Run& ownRun(Data& data, uint32_t at)
    {
        RunPtr& run = data.runs[at];
        if (run.use_count() > 1) {
            if constexpr (std::is_copy_constructible_v<V>)
                run = std::make_shared<Run>(*run);
        }
        run->tag = kNoTag;
        return *run;
    }
    static void reindex(Data& data)
    {
        data.index.clear();
        data.index.reserve(qsizetype(data.size));
        for (uint32_t r = 0; r < data.runs.size(); ++r)
            for (uint32_t i = 0; i < data.runs[r]->entries.size(); ++i)
                data.index.insert(data.runs[r]->entries[i].first, {r, i});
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
    // Trees made in memory while reading that anchored elements point into
    // (the diagram drawings turned into PresentationML), kept as long as the
    // anchors are.
    std::vector<std::shared_ptr<const void>> heldTrees;
    QString presentationPart = QStringLiteral("ppt/presentation.xml");
    std::optional<QString> corePropertiesPart;
    std::optional<QString> notesMasterPart;
    std::optional<QString> viewPropsPart;
    CompatInventory inventory;
    std::set<QString> retiredParts;
    OrderedTextMap<PptxRetiredSlide> retiredSlides;

    // Anchors into parts whose trees are not held, by their places in the
    // text of the part as the package holds it: the parts a save in place
    // wrote anew, until the written text is read back, the slides a save let
    // go of as it opened them, and the parts as opened, while that read-back
    // runs. Such an anchor points at nothing, or
    // at the element of the tree it had until that tree goes, and the part is
    // not under parts; PptxPatcher::settle takes them over to the part read.
    // Anchors that hold any are not for a save.
    struct WrittenAnchor {
        enum class Map : uint8_t { element, textBody, paragraph, style };
        Map map;
        uint32_t index; // a paragraph's place in its body's list
        QString key;
        int64_t at; // offset in UTF-16 code units of the part's text
        QString name; // the element's qualified name
    };
    struct WrittenPart {
        QString name;
        std::vector<WrittenAnchor> anchors;
    };
    std::vector<WrittenPart> unsettled;

    // The part whose tree holds the node; none for a node outside every
    // anchored part (detached, or made in memory). The index from documents to
    // part names is built on first use from the parts as they stand then.
    [[nodiscard]] std::optional<QString> partNameOf(const XNode& node) const;
    // Forgets that index, once parts were replaced.
    void forgetPartIndex() { m_documentIndex.reset(); }

    // Records, for every element of the old tree, the element at the same
    // place in the new one (element children paired by position). Elements
    // under an old element whose children were never read have no pair, nor,
    // with builtOnly, those under a new element whose children were not.
    // With wideLevels (over one text: both trees read from it and neither
    // changed since), an old element of more than kWideLevel element children
    // gets, instead of a pair per child, its counterpart's element children
    // by their starts in that text; children with children of their own are
    // paired as before.
    using ElementPairs = std::unordered_map<const XElement*, XElement*>;
    using LevelStarts = std::unordered_map<const XElement*, std::vector<XElement*>>;
    static constexpr size_t kWideLevel = 256;
    static void pairTrees(const XElement& oldRoot, XElement& newRoot, ElementPairs& pairs, bool builtOnly = false,
                          LevelStarts* wideLevels = nullptr);
    // The element children of `element` that were read from its text, by
    // their starts (the first of equal starts in the children's order first).
    [[nodiscard]] static std::vector<XElement*> childrenByStart(XElement& element);
    // The one of `starts` (as childrenByStart gives them) that starts at `start`, or null.
    [[nodiscard]] static XElement* childAtStart(const std::vector<XElement*>& starts, int64_t start);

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
