// PersistentMap: the immutable hash map under every document revision.
//
// A hash array mapped trie with 32-way branches. A branch keeps the entries whose
// hash fragment ends at that level inline (ahead of its children); two keys that
// agree on all 30 mixed hash bits share a collision node below the sixth level.
//
// The one idea to keep in mind before changing anything here: nodes are never
// mutated after construction, and an edit that changes nothing hands back the
// very same nodes all the way up. Everything else depends on that:
//  - put/remove copy only the path to the key (at most six branches and one
//    collision list) and share every other node with the map they came from;
//  - a no-op put/remove returns a map whose root is the same node (sameAs);
//  - diff skips any subtree the two maps share by one pointer test, so comparing
//    two revisions costs time in proportion to what differs, not to their size.
//
// Values are compared by identity: shared pointers by address, anything else by
// ==. Keys are compared with == (stored key on the left).
#pragma once

#include "model/base/hash.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::model {

// The 64-bit hash code of a key before it is mixed into 30 bits. Any well
// distributed hash serves; the one for strings is ours (FNV-1a over the UTF-16
// code units, then a SplitMix64 finaliser) so that the trie order of a given set
// of ids is the same on every machine and in every run.
template <class K>
struct KeyHash {
    uint64_t operator()(const K& key) const { return uint64_t(hashOf(key)); }
};

template <>
struct KeyHash<QString> {
    uint64_t operator()(const QString& key) const
    {
        uint64_t h = 0xcbf29ce484222325ull;
        for (QChar c : key) {
            h ^= c.unicode();
            h *= 0x100000001b3ull;
        }
        h ^= h >> 30;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 27;
        h *= 0x94d049bb133111ebull;
        h ^= h >> 31;
        return h;
    }
};

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// "The same value": the same object for shared values, equal for plain values.
template <class V>
[[nodiscard]] bool identicalValue(const V& a, const V& b)
{
    if constexpr (IsSharedPtr<V>::value)
        return a.get() == b.get();
    else
        return a == b;
}

} // namespace detail

template <class K, class V, class Hash = KeyHash<K>>
class PersistentMap {
    struct Node;

public:
    struct Entry {
        K key;
        V value;
    };

    // The empty map. All empty maps share the absent root and are sameAs each other.
    PersistentMap() = default;

    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] bool isEmpty() const { return m_size == 0; }

    // The same trie: true exactly when one map was handed back unchanged from the other.
    [[nodiscard]] bool sameAs(const PersistentMap& other) const { return m_root == other.m_root; }

    // Pointer to the stored value, or null. The pointer stays valid while any map
    // sharing that node lives; a later revision that does not touch the key hands
    // out the very same address.
    [[nodiscard]] const V* find(const K& key) const
    {
        if (!m_root)
            return nullptr;
        const uint32_t m = mixed(key);
        const Node* node = m_root.get();
        unsigned shift = 0;
        for (;;) {
            if (node->collision) {
                for (const Entry& e : node->entries)
                    if (e.key == key)
                        return &e.value;
                return nullptr;
            }
            const uint32_t bit = bitAt(m, shift);
            if (node->dataMap & bit) {
                const Entry& e = node->entries[indexOf(node->dataMap, bit)];
                return e.key == key ? &e.value : nullptr;
            }
            if (!(node->nodeMap & bit))
                return nullptr;
            node = node->children[indexOf(node->nodeMap, bit)].get();
            shift += 5;
        }
    }

    // The stored value, or a default-constructed V (null for shared values).
    [[nodiscard]] V operator[](const K& key) const
    {
        const V* v = find(key);
        return v ? *v : V{};
    }

    [[nodiscard]] bool containsKey(const K& key) const { return find(key) != nullptr; }

    // The map with key bound to value. Storing the identical value again returns a
    // map sameAs this one; otherwise copies the path to the key (at most six
    // branches and one collision list).
    [[nodiscard]] PersistentMap put(const K& key, const V& value) const
    {
        const uint32_t m = mixed(key);
        if (!m_root) {
            auto root = std::make_shared<Node>();
            root->dataMap = bitAt(m, 0);
            root->entries.push_back(Entry{key, value});
            return PersistentMap(std::move(root), 1, m_hash);
        }
        bool added = false;
        NodeRef root = insert(m_root, 0, m, key, value, added);
        if (root == m_root)
            return *this;
        return PersistentMap(std::move(root), added ? m_size + 1 : m_size, m_hash);
    }

    // The map that putting each entry in turn into the empty map gives: the
    // same trie, built in one pass instead of copying a path per entry. Keys
    // must be distinct: when one repeats, the answer is the empty map and
    // repeated (when given) is set to the place of the first entry whose key
    // an earlier entry has.
    [[nodiscard]] static PersistentMap fromEntries(std::vector<Entry> entries, size_t* repeated = nullptr)
    {
        if (repeated)
            *repeated = entries.size();
        if (entries.empty())
            return PersistentMap();
        const Hash hash{};
        std::vector<Item> items(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            items[i] = Item{mixedWith(hash, entries[i].key), uint32_t(i)};
        std::vector<Item> scratch(entries.size());
        size_t firstRepeat = entries.size();
        NodeRef root = build(entries, items.data(), scratch.data(), entries.size(), 0, firstRepeat);
        if (firstRepeat < entries.size()) {
            if (repeated)
                *repeated = firstRepeat;
            return PersistentMap();
        }
        return PersistentMap(std::move(root), entries.size(), hash);
    }

    // The map without key. A missing key returns a map sameAs this one.
    [[nodiscard]] PersistentMap remove(const K& key) const
    {
        if (!m_root)
            return *this;
        NodeRef root = erase(m_root, 0, mixed(key), key);
        if (root == m_root)
            return *this;
        if (root->dataMap == 0 && root->nodeMap == 0)
            return PersistentMap(nullptr, 0, m_hash);
        return PersistentMap(std::move(root), m_size - 1, m_hash);
    }

    // Trie order: at a branch its inline entries, then each child subtree; at a
    // collision its entries in the order they were added. Follows the key hashes;
    // neither insertion nor sorted order. Iterators borrow the map's nodes: keep
    // the map (or a map sharing them) alive while iterating.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const { return *m_current; }
        pointer operator->() const { return m_current; }
        const_iterator& operator++()
        {
            advance();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            advance();
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_current == other.m_current; }

    private:
        friend class PersistentMap;
        struct Frame {
            const Node* node;
            uint32_t entry;
            uint32_t child;
        };
        explicit const_iterator(const Node* root)
        {
            if (root) {
                m_stack[0] = Frame{root, 0, 0};
                m_depth = 0;
                advance();
            }
        }
        void advance()
        {
            while (m_depth >= 0) {
                Frame& f = m_stack[size_t(m_depth)];
                if (f.entry < f.node->entries.size()) {
                    m_current = &f.node->entries[f.entry++];
                    return;
                }
                if (f.child < f.node->children.size()) {
                    const auto* child = f.node->children[f.child++].get();
                    m_stack[size_t(++m_depth)] = Frame{child, 0, 0};
                    continue;
                }
                --m_depth;
            }
            m_current = nullptr;
        }
        // Six branch levels and one collision node at most.
        std::array<Frame, 8> m_stack{};
        int m_depth = -1;
        const Entry* m_current = nullptr;
    };

    [[nodiscard]] const_iterator begin() const { return const_iterator(m_root.get()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(); }

    // Calls f(key, value) for every entry, in trie order.
    template <class F>
    void forEach(F&& f) const
    {
        for (const Entry& e : *this)
            f(e.key, e.value);
    }

    // The values, lazily, in trie order.
    class ValueRange {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = V;
            using difference_type = std::ptrdiff_t;
            using pointer = const V*;
            using reference = const V&;
            iterator() = default;
            explicit iterator(const_iterator it) : m_it(it) {}
            reference operator*() const { return m_it->value; }
            pointer operator->() const { return &m_it->value; }
            iterator& operator++()
            {
                ++m_it;
                return *this;
            }
            iterator operator++(int)
            {
                iterator old = *this;
                ++m_it;
                return old;
            }
            bool operator==(const iterator& other) const { return m_it == other.m_it; }

        private:
            const_iterator m_it;
        };
        explicit ValueRange(const PersistentMap& map) : m_map(map) {}
        iterator begin() const { return iterator(m_map.begin()); }
        iterator end() const { return iterator(m_map.end()); }

    private:
        PersistentMap m_map; // shares the nodes, keeping them alive
    };
    [[nodiscard]] ValueRange values() const { return ValueRange(*this); }

    // Calls f(key, const V* here, const V* there) for every key whose value differs
    // by identity between this map and other; a missing side passes null. Subtrees
    // the two maps share are skipped by one pointer test, so the cost follows the
    // part that differs. Reports come in trie order of the differing subtrees.
    template <class F>
    void diff(const PersistentMap& other, F&& f) const
    {
        diffThings(Thing::of(m_root.get()), Thing::of(other.m_root.get()), f);
    }

    // Where a key sits: the number of branches passed before reaching it (0: inline
    // in the root) and whether it lives in a collision node; depth -1 when absent.
    // For tests and diagnostics.
    struct Location {
        int depth = -1;
        bool inCollision = false;
    };
    [[nodiscard]] Location locate(const K& key) const
    {
        if (!m_root)
            return {};
        const uint32_t m = mixed(key);
        const Node* node = m_root.get();
        unsigned shift = 0;
        for (int depth = 0;; ++depth) {
            if (node->collision) {
                for (const Entry& e : node->entries)
                    if (e.key == key)
                        return {depth, true};
                return {};
            }
            const uint32_t bit = bitAt(m, shift);
            if (node->dataMap & bit)
                return node->entries[indexOf(node->dataMap, bit)].key == key ? Location{depth, false} : Location{};
            if (!(node->nodeMap & bit))
                return {};
            node = node->children[indexOf(node->nodeMap, bit)].get();
            shift += 5;
        }
    }

    // The first broken structural rule, or an empty string when the trie is sound:
    // disjoint bit sets matching the slot counts, every entry reachable by its own
    // hash, collisions only below the sixth level with two or more entries, every
    // subtree below the root holding at least two entries, and size matching.
    [[nodiscard]] QString structureProblem() const
    {
        if (!m_root)
            return m_size == 0 ? QString() : QStringLiteral("size without root");
        if (m_root->collision)
            return QStringLiteral("collision at the root");
        size_t count = 0;
        QString problem = checkNode(m_root.get(), 0, 0, true, count);
        if (problem.isEmpty() && count != m_size)
            problem = QStringLiteral("size differs from the number of entries");
        return problem;
    }

private:
    struct Node {
        bool collision = false;
        uint32_t dataMap = 0; // fragments stored inline
        uint32_t nodeMap = 0; // fragments held by a child
        std::vector<Entry> entries;           // inline pairs in ascending bit order, or colliding pairs
        std::vector<std::shared_ptr<const Node>> children; // in ascending bit order
    };
    using NodeRef = std::shared_ptr<const Node>;

    PersistentMap(NodeRef root, size_t size, const Hash& hash) : m_root(std::move(root)), m_size(size), m_hash(hash) {}

    [[nodiscard]] static uint32_t mixedWith(const Hash& hash, const K& key)
    {
        const uint64_t h = hash(key);
        return uint32_t((h ^ (h >> 30)) & 0x3fffffffu);
    }
    [[nodiscard]] uint32_t mixed(const K& key) const { return mixedWith(m_hash, key); }

    // An entry of fromEntries: its mixed hash and its place in the list.
    struct Item {
        uint32_t mixed;
        uint32_t place;
    };

    // The node at shift holding items[0, count), which share their fragments
    // above shift and stand in list order. A put of each in turn leaves a key
    // inline where no other key shares its fragment, below a child where some
    // do, and keys sharing all fragments in a collision node in the order
    // they came; entries are moved out of the list.
    static NodeRef build(std::vector<Entry>& entries, Item* items, Item* scratch, size_t count, unsigned shift,
                         size_t& firstRepeat)
    {
        auto node = std::make_shared<Node>();
        if (shift >= 30) {
            node->collision = true;
            node->entries.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                for (size_t j = 0; j < i; ++j)
                    if (entries[items[j].place].key == entries[items[i].place].key)
                        firstRepeat = std::min<size_t>(firstRepeat, items[i].place);
            }
            for (size_t i = 0; i < count; ++i)
                node->entries.push_back(std::move(entries[items[i].place]));
            return node;
        }
        std::array<uint32_t, 33> starts{};
        for (size_t i = 0; i < count; ++i)
            ++starts[((items[i].mixed >> shift) & 31u) + 1];
        for (size_t f = 0; f < 32; ++f) {
            const uint32_t n = starts[f + 1];
            if (n == 1)
                node->dataMap |= 1u << f;
            else if (n > 1)
                node->nodeMap |= 1u << f;
            starts[f + 1] += starts[f];
        }
        // A stable scatter by fragment keeps list order within each.
        std::array<uint32_t, 32> next{};
        std::copy(starts.begin(), starts.begin() + 32, next.begin());
        for (size_t i = 0; i < count; ++i)
            scratch[next[(items[i].mixed >> shift) & 31u]++] = items[i];
        std::copy(scratch, scratch + count, items);
        node->entries.reserve(size_t(std::popcount(node->dataMap)));
        node->children.reserve(size_t(std::popcount(node->nodeMap)));
        for (uint32_t f = 0; f < 32; ++f) {
            const uint32_t from = starts[f];
            const uint32_t n = starts[f + 1] - from;
            if (n == 1)
                node->entries.push_back(std::move(entries[items[from].place]));
            else if (n > 1)
                node->children.push_back(build(entries, items + from, scratch + from, n, shift + 5, firstRepeat));
        }
        return node;
    }
    [[nodiscard]] static uint32_t bitAt(uint32_t m, unsigned shift) { return 1u << ((m >> shift) & 31u); }
    [[nodiscard]] static size_t indexOf(uint32_t map, uint32_t bit) { return size_t(std::popcount(map & (bit - 1))); }

    NodeRef insert(const NodeRef& node, unsigned shift, uint32_t m, const K& key, const V& value, bool& added) const
    {
        if (node->collision) {
            for (size_t i = 0; i < node->entries.size(); ++i) {
                if (node->entries[i].key == key) {
                    if (detail::identicalValue(node->entries[i].value, value))
                        return node;
                    auto copy = std::make_shared<Node>(*node);
                    copy->entries[i].value = value;
                    return copy;
                }
            }
            added = true;
            auto copy = std::make_shared<Node>(*node);
            copy->entries.push_back(Entry{key, value});
            return copy;
        }
        const uint32_t bit = bitAt(m, shift);
        if (node->dataMap & bit) {
            const size_t i = indexOf(node->dataMap, bit);
            const Entry& stored = node->entries[i];
            if (stored.key == key) {
                if (detail::identicalValue(stored.value, value))
                    return node;
                auto copy = std::make_shared<Node>(*node);
                copy->entries[i].value = value;
                return copy;
            }
            added = true;
            NodeRef sub = merge(stored.key, stored.value, mixed(stored.key), key, value, m, shift + 5);
            auto copy = std::make_shared<Node>();
            copy->dataMap = node->dataMap ^ bit;
            copy->nodeMap = node->nodeMap | bit;
            copy->entries.reserve(node->entries.size() - 1);
            for (size_t j = 0; j < node->entries.size(); ++j)
                if (j != i)
                    copy->entries.push_back(node->entries[j]);
            copy->children = node->children;
            copy->children.insert(copy->children.begin() + std::ptrdiff_t(indexOf(copy->nodeMap, bit)), std::move(sub));
            return copy;
        }
        if (node->nodeMap & bit) {
            const size_t c = indexOf(node->nodeMap, bit);
            NodeRef child = insert(node->children[c], shift + 5, m, key, value, added);
            if (child == node->children[c])
                return node;
            auto copy = std::make_shared<Node>(*node);
            copy->children[c] = std::move(child);
            return copy;
        }
        added = true;
        auto copy = std::make_shared<Node>(*node);
        copy->dataMap |= bit;
        copy->entries.insert(copy->entries.begin() + std::ptrdiff_t(indexOf(node->dataMap, bit)), Entry{key, value});
        return copy;
    }

    // Two different keys that met in one slot; the stored pair comes first.
    static NodeRef merge(const K& k1, const V& v1, uint32_t h1, const K& k2, const V& v2, uint32_t h2, unsigned shift)
    {
        auto node = std::make_shared<Node>();
        if (shift >= 30) {
            node->collision = true;
            node->entries.push_back(Entry{k1, v1});
            node->entries.push_back(Entry{k2, v2});
            return node;
        }
        const uint32_t f1 = (h1 >> shift) & 31u;
        const uint32_t f2 = (h2 >> shift) & 31u;
        if (f1 == f2) {
            node->nodeMap = 1u << f1;
            node->children.push_back(merge(k1, v1, h1, k2, v2, h2, shift + 5));
            return node;
        }
        node->dataMap = (1u << f1) | (1u << f2);
        if (f1 < f2) {
            node->entries.push_back(Entry{k1, v1});
            node->entries.push_back(Entry{k2, v2});
        } else {
            node->entries.push_back(Entry{k2, v2});
            node->entries.push_back(Entry{k1, v1});
        }
        return node;
    }

    NodeRef erase(const NodeRef& node, unsigned shift, uint32_t m, const K& key) const
    {
        if (node->collision) {
            size_t i = 0;
            while (i < node->entries.size() && !(node->entries[i].key == key))
                ++i;
            if (i == node->entries.size())
                return node;
            if (node->entries.size() == 2) {
                // A single-entry placeholder the parent absorbs at once; its bit is never read.
                auto single = std::make_shared<Node>();
                single->dataMap = 1;
                single->entries.push_back(node->entries[1 - i]);
                return single;
            }
            auto copy = std::make_shared<Node>(*node);
            copy->entries.erase(copy->entries.begin() + std::ptrdiff_t(i));
            return copy;
        }
        const uint32_t bit = bitAt(m, shift);
        if (node->dataMap & bit) {
            const size_t i = indexOf(node->dataMap, bit);
            if (!(node->entries[i].key == key))
                return node;
            // Not compacted here: the parent absorbs a branch left with one entry.
            auto copy = std::make_shared<Node>(*node);
            copy->dataMap ^= bit;
            copy->entries.erase(copy->entries.begin() + std::ptrdiff_t(i));
            return copy;
        }
        if (node->nodeMap & bit) {
            const size_t c = indexOf(node->nodeMap, bit);
            NodeRef child = erase(node->children[c], shift + 5, m, key);
            if (child == node->children[c])
                return node;
            auto copy = std::make_shared<Node>(*node);
            if (!child->collision && child->nodeMap == 0 && std::popcount(child->dataMap) == 1) {
                copy->children.erase(copy->children.begin() + std::ptrdiff_t(c));
                copy->entries.insert(copy->entries.begin() + std::ptrdiff_t(indexOf(node->dataMap, bit)),
                                     child->entries.front());
                copy->dataMap |= bit;
                copy->nodeMap ^= bit;
            } else {
                copy->children[c] = std::move(child);
            }
            return copy;
        }
        return node;
    }

    // One place in the trie while diffing: an inline entry, a node, or nothing.
    struct Thing {
        const Entry* entry = nullptr;
        const Node* node = nullptr;
        static Thing of(const Node* n) { return Thing{nullptr, n}; }
        [[nodiscard]] bool absent() const { return !entry && !node; }
    };

    static Thing thingAt(const Node* n, uint32_t bit)
    {
        if (n->dataMap & bit)
            return Thing{&n->entries[indexOf(n->dataMap, bit)], nullptr};
        if (n->nodeMap & bit)
            return Thing{nullptr, n->children[indexOf(n->nodeMap, bit)].get()};
        return {};
    }

    static void collect(const Thing& t, std::vector<const Entry*>& out)
    {
        if (t.entry) {
            out.push_back(t.entry);
            return;
        }
        if (!t.node)
            return;
        for (const Entry& e : t.node->entries)
            out.push_back(&e);
        for (const auto& c : t.node->children)
            collect(Thing::of(c.get()), out);
    }

    template <class F>
    void diffThings(const Thing& a, const Thing& b, F& f) const
    {
        if (a.node && a.node == b.node)
            return;
        if (a.absent() && b.absent())
            return;
        if (a.absent() || b.absent()) {
            std::vector<const Entry*> entries;
            collect(a.absent() ? b : a, entries);
            for (const Entry* e : entries) {
                if (a.absent())
                    f(e->key, static_cast<const V*>(nullptr), &e->value);
                else
                    f(e->key, &e->value, static_cast<const V*>(nullptr));
            }
            return;
        }
        if (a.node && b.node && !a.node->collision && !b.node->collision) {
            uint32_t bits = a.node->dataMap | a.node->nodeMap | b.node->dataMap | b.node->nodeMap;
            while (bits) {
                const uint32_t bit = bits & (~bits + 1);
                bits ^= bit;
                diffThings(thingAt(a.node, bit), thingAt(b.node, bit), f);
            }
            return;
        }
        if (a.entry && b.entry) {
            if (a.entry->key == b.entry->key) {
                if (!detail::identicalValue(a.entry->value, b.entry->value))
                    f(b.entry->key, &a.entry->value, &b.entry->value);
            } else {
                f(b.entry->key, static_cast<const V*>(nullptr), &b.entry->value);
                f(a.entry->key, &a.entry->value, static_cast<const V*>(nullptr));
            }
            return;
        }
        diffEntries(a, b, f);
    }

    // The general case (an entry or a collision on at least one side): the entries
    // here, in trie order, are matched by key against those over there.
    template <class F>
    void diffEntries(const Thing& a, const Thing& b, F& f) const
    {
        std::vector<const Entry*> here;
        std::vector<const Entry*> there;
        collect(a, here);
        collect(b, there);
        std::vector<bool> taken(here.size(), false);

        struct KeyHasher {
            const Hash* hash;
            size_t operator()(const K& k) const { return size_t((*hash)(k)); }
        };
        std::unordered_map<K, size_t, KeyHasher> index(0, KeyHasher{&m_hash});
        const bool indexed = here.size() > 8;
        if (indexed)
            for (size_t i = 0; i < here.size(); ++i)
                index.emplace(here[i]->key, i);

        for (const Entry* e : there) {
            size_t found = here.size();
            if (indexed) {
                auto it = index.find(e->key);
                if (it != index.end() && !taken[it->second])
                    found = it->second;
            } else {
                for (size_t i = 0; i < here.size(); ++i)
                    if (!taken[i] && here[i]->key == e->key) {
                        found = i;
                        break;
                    }
            }
            if (found == here.size()) {
                f(e->key, static_cast<const V*>(nullptr), &e->value);
                continue;
            }
            taken[found] = true;
            if (!detail::identicalValue(here[found]->value, e->value))
                f(e->key, &here[found]->value, &e->value);
        }
        for (size_t i = 0; i < here.size(); ++i)
            if (!taken[i])
                f(here[i]->key, &here[i]->value, static_cast<const V*>(nullptr));
    }

    QString checkNode(const Node* node, unsigned shift, uint32_t prefix, bool isRoot, size_t& count) const
    {
        const uint32_t prefixMask = shift >= 30 ? 0x3fffffffu : ((1u << shift) - 1);
        if (node->collision) {
            if (shift < 30)
                return QStringLiteral("collision above the sixth level");
            if (node->entries.size() < 2)
                return QStringLiteral("collision with fewer than two entries");
            for (const Entry& e : node->entries)
                if (mixed(e.key) != prefix)
                    return QStringLiteral("collision entry with another hash");
            count += node->entries.size();
            return {};
        }
        if (node->dataMap & node->nodeMap)
            return QStringLiteral("bit set both inline and as child");
        if (size_t(std::popcount(node->dataMap)) != node->entries.size()
            || size_t(std::popcount(node->nodeMap)) != node->children.size())
            return QStringLiteral("slot count differs from the bit sets");
        const size_t before = count;
        size_t i = 0;
        for (uint32_t bits = node->dataMap; bits; bits &= bits - 1, ++i) {
            const uint32_t frag = uint32_t(std::countr_zero(bits));
            const uint32_t m = mixed(node->entries[i].key);
            if ((m & prefixMask) != (prefix & prefixMask) || ((m >> shift) & 31u) != frag)
                return QStringLiteral("inline entry in the wrong place");
            ++count;
        }
        i = 0;
        for (uint32_t bits = node->nodeMap; bits; bits &= bits - 1, ++i) {
            const uint32_t frag = uint32_t(std::countr_zero(bits));
            QString p = checkNode(node->children[i].get(), shift + 5, prefix | (frag << shift), false, count);
            if (!p.isEmpty())
                return p;
        }
        if (!isRoot && count - before < 2)
            return QStringLiteral("subtree below the root with fewer than two entries");
        return {};
    }

    NodeRef m_root;
    size_t m_size = 0;
    Hash m_hash{};
};

} // namespace pellavo::model
