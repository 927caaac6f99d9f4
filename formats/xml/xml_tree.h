// The source-preserving XML tree of package parts.
//
// The one idea: every node read from a part remembers the stretch of the decoded
// part text it came from ([start, end), in UTF-16 code units) and shares that
// text. Edits set `changed` on the node whose own markup must be generated anew
// and `descendantChanged` on its ancestors. The writer copies every unchanged
// node from its source in one piece and rebuilds a changed element from the
// untouched pieces of its own markup, so a part saved in place differs from the
// file only where it was edited. Whoever changes a node by other means than the
// operations below must call markChanged(), or the edit is silently lost.
//
// Ownership: nodes are counted by XPtr handles (the count lives in the node).
// A parent owns its children, a child knows its parent by a plain pointer. A
// removed node belongs to whoever holds the handle that remove() hands back
// and can be inserted elsewhere, in this tree or another: it keeps its own
// source text and spans. Lookups hand out plain pointers (null when absent),
// valid while the tree holds the node. Constness is shallow, as with a handle:
// a const node still gives mutable children. Counts are not atomic: like the
// tree, handles to its nodes are used by one thread at a time.
//
// Namespace URIs are QStrings where the empty text means "no namespace" (the
// reader never stores an empty URI). Attribute values that may be absent are
// std::optional<QString>.
//
// Not thread-safe: a tree is built, read, edited and written by one thread at a
// time (reading the children or attributes of an element of a large part may
// build them).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::formats {

class XArena;
class XNode;
class XParent;
class XElement;
class XText;
class XDocument;
template <class Unit>
class XmlTreeBuilder;

namespace detail {
// Memory of node lists: from the arena when there is one, else the heap.
[[nodiscard]] void* listAllocate(XArena* arena, size_t bytes, size_t alignment);
void listFree(XArena* arena, void* p);

// The strings an element made or edited in memory keeps (names, namespace
// URIs, values), in blocks that never move, since attributes point into them.
// An element made in memory sizes its first block at once, room for its
// attribute array included, so that all it owns costs one allocation instead
// of one per string.
class XStringStore {
public:
    XStringStore() = default;
    XStringStore(const XStringStore&) = delete;
    XStringStore& operator=(const XStringStore&) = delete;
    ~XStringStore();

    // Before anything is kept: a first block for `strings` strings and
    // `extraBytes` more (aligned for any list item), which it hands back.
    // With an arena the block is the arena's and goes with it.
    [[nodiscard]] void* reserve(size_t strings, size_t extraBytes, XArena* arena = nullptr);
    // Keeps s; the reference stays valid as long as the store. A store whose
    // blocks are arena's takes further blocks from it too.
    const QString& keep(QString s, XArena* arena = nullptr);

private:
    struct Block;
    // A block of that many strings, rounded up to keep what follows aligned.
    static size_t blockBytes(size_t strings);
    Block* m_last = nullptr;
};
} // namespace detail

// The characters at or above U+0100 of a text kept one byte per character,
// the text holding a zero byte in the place of each. They are kept in runs of
// consecutive offsets: other scripts come in words, so a run costs far less
// than an offset for every unit would.
class XWideUnits {
public:
    // Keeps unit at offset, past every offset kept so far.
    void push(int64_t offset, char16_t unit);
    [[nodiscard]] size_t size() const { return m_units.size(); }
    // The memory the table takes, in bytes.
    [[nodiscard]] size_t bytes() const { return m_runs.size() * sizeof(Run) + m_units.size() * sizeof(char16_t); }
    // The unit at offset, or 0 when none is kept there.
    [[nodiscard]] char16_t at(int64_t offset) const
    {
        size_t hint = 0;
        return at(offset, hint);
    }
    // The same; `hint` carries the run of one read to the next, so that reads
    // in increasing order search nothing.
    [[nodiscard]] char16_t at(int64_t offset, size_t& hint) const;
    // Calls f(offset, unit) for every unit kept in [from, to), in order.
    template <class F>
    void forEach(int64_t from, int64_t to, F&& f) const
    {
        for (size_t r = firstRunEndingAfter(from); r < m_runs.size() && m_runs[r].start < to; ++r) {
            const size_t end = runEnd(r);
            for (size_t k = m_runs[r].first + size_t(std::max<int64_t>(from - m_runs[r].start, 0)); k < end; ++k) {
                const int64_t offset = m_runs[r].start + int64_t(k - m_runs[r].first);
                if (offset >= to)
                    return;
                f(offset, m_units[k]);
            }
        }
    }
    // Writes every unit kept in [from, to) into d[offset - from].
    void copyInto(char16_t* d, int64_t from, int64_t to) const
    {
        forEach(from, to, [d, from](int64_t offset, char16_t unit) { d[offset - from] = unit; });
    }
    bool operator==(const XWideUnits&) const = default;

private:
    struct Run {
        int64_t start; // the offset of its first unit
        size_t first;  // that unit's index in m_units
        bool operator==(const Run&) const = default;
    };
    [[nodiscard]] size_t runEnd(size_t r) const { return r + 1 < m_runs.size() ? m_runs[r + 1].first : m_units.size(); }
    // The first run holding an offset at or past `offset`.
    [[nodiscard]] size_t firstRunEndingAfter(int64_t offset) const;

    std::vector<Run> m_runs;
    std::vector<char16_t> m_units;
};

// The text the nodes of a part were read from. A large part whose characters
// mostly lie below U+0100 keeps it one byte per character (Latin-1, the few
// wider ones aside), half of what UTF-16 takes; offsets count UTF-16 code
// units either way, so nothing but the reader tells the two apart.
struct XSource {
    QString wide;
    QByteArray narrow; // when isNarrow
    std::shared_ptr<const XWideUnits> wider; // of narrow; null when none
    // The memory narrow points into when it does not own it (a text decoded
    // narrow where it would have been widened).
    QString narrowMemory;
    bool isNarrow = false;

    XSource() = default;
    XSource(QString text) : wide(std::move(text)) {}
    XSource(QByteArray latin1, std::shared_ptr<const XWideUnits> widerUnits, QString memory = {})
        : narrow(std::move(latin1)), wider(std::move(widerUnits)), narrowMemory(std::move(memory)), isNarrow(true)
    {
    }
    [[nodiscard]] qsizetype size() const { return isNarrow ? narrow.size() : wide.size(); }
    [[nodiscard]] char16_t at(qsizetype i) const
    {
        if (!isNarrow)
            return wide[i].unicode();
        const char16_t c = static_cast<unsigned char>(narrow[i]);
        return c == 0 && wider ? wider->at(i) : c;
    }
    // Appends the stretch [from, to).
    void appendTo(QString& out, int64_t from, int64_t to) const;
    [[nodiscard]] QString stretch(int64_t from, int64_t to) const;
    // The last "</" starting at or before from, or -1.
    [[nodiscard]] qsizetype lastEndTag(qsizetype from) const;
    [[nodiscard]] QString toString() const { return isNarrow ? stretch(0, size()) : wide; }
    bool operator==(const XSource& other) const
    {
        return isNarrow == other.isNarrow && wide == other.wide && narrow == other.narrow
            && (wider && other.wider ? *wider == *other.wider : !wider == !other.wider);
    }
};

// A counted handle to a node (the count lives in the node). Converts from a
// handle of a derived kind; compares by identity.
template <class T>
class XPtr {
public:
    XPtr() = default;
    XPtr(std::nullptr_t) {}
    // Takes a node made by makeNode (or the reader) into a handle.
    explicit XPtr(T* p) : m_p(p) { retain(); }
    XPtr(const XPtr& other) : m_p(other.m_p) { retain(); }
    XPtr(XPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    XPtr(const XPtr<U>& other) : m_p(other.get())
    {
        retain();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    XPtr(XPtr<U>&& other) noexcept : m_p(other.detach())
    {
    }
    ~XPtr() { drop(); }
    XPtr& operator=(const XPtr& other)
    {
        XPtr(other).swap(*this);
        return *this;
    }
    XPtr& operator=(XPtr&& other) noexcept
    {
        XPtr(std::move(other)).swap(*this);
        return *this;
    }
    XPtr& operator=(std::nullptr_t)
    {
        XPtr().swap(*this);
        return *this;
    }
    void swap(XPtr& other) noexcept { std::swap(m_p, other.m_p); }

    [[nodiscard]] T* get() const { return m_p; }
    T& operator*() const { return *m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives up the node without changing its count.
    [[nodiscard]] T* detach() { return std::exchange(m_p, nullptr); }

    template <class U>
    bool operator==(const XPtr<U>& other) const
    {
        return static_cast<const void*>(m_p) == static_cast<const void*>(other.get());
    }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }

private:
    template <class>
    friend class XmlTreeBuilder;
    // Takes over a count the node already holds for this handle.
    struct Adopt {};
    XPtr(Adopt, T* p) : m_p(p) {}

    void retain();
    void drop();
    T* m_p = nullptr;
};

using XNodePtr = XPtr<XNode>;
using XElementPtr = XPtr<XElement>;
using XTextPtr = XPtr<XText>;
using XDocumentPtr = XPtr<XDocument>;

// A node made in memory.
template <class T, class... Args>
[[nodiscard]] XPtr<T> makeNode(Args&&... args)
{
    return XPtr<T>(new T(std::forward<Args>(args)...));
}

// The same node as a handle of a derived kind (unchecked, as static_cast).
template <class T, class U>
[[nodiscard]] XPtr<T> staticNodeCast(XPtr<U> p)
{
    return XPtr<T>(static_cast<T*>(p.get()));
}

// A growable array for the lists of nodes: from its node's arena (which the
// node passes in when the list grows), else the heap. Read-only to callers.
template <class T>
class XList {
public:
    XList() = default;
    XList(const XList&) = delete;
    XList& operator=(const XList&) = delete;
    ~XList()
    {
        clear();
        if (m_heap)
            detail::listFree(nullptr, m_data);
    }

    [[nodiscard]] const T* begin() const { return m_data; }
    [[nodiscard]] const T* end() const { return m_data + m_size; }
    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    const T& operator[](size_t i) const { return m_data[i]; }
    const T& front() const { return m_data[0]; }
    const T& back() const { return m_data[m_size - 1]; }

private:
    friend class XNode;
    friend class XParent;
    friend class XElement;
    friend class XDocument;
    template <class>
    friend class XmlTreeBuilder;

    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }

    // Takes memory someone else frees (and keeps alive as long as this list)
    // for its first `capacity` items. Only for a list that holds no memory yet.
    void useStorage(void* data, size_t capacity)
    {
        m_data = static_cast<T*>(data);
        m_capacity = uint32_t(capacity);
        m_heap = 0;
    }

    void reserve(XArena* arena, size_t n)
    {
        if (n <= m_capacity)
            return;
        T* fresh = static_cast<T*>(detail::listAllocate(arena, n * sizeof(T), alignof(T)));
        for (uint32_t i = 0; i < m_size; ++i) {
            new (fresh + i) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        if (m_heap)
            detail::listFree(nullptr, m_data);
        m_data = fresh;
        m_capacity = uint32_t(n);
        m_heap = arena == nullptr;
    }
    T& emplace_back(XArena* arena)
    {
        if (m_size == m_capacity)
            reserve(arena, m_capacity < 4 ? 4 : size_t(m_capacity) * 2);
        return *new (m_data + m_size++) T();
    }
    void push_back(XArena* arena, T value) { emplace_back(arena) = std::move(value); }
    void insert(XArena* arena, size_t index, T value)
    {
        emplace_back(arena);
        for (size_t i = m_size - 1; i > index; --i)
            m_data[i] = std::move(m_data[i - 1]);
        m_data[index] = std::move(value);
    }
    void erase(size_t index)
    {
        for (size_t i = index; i + 1 < m_size; ++i)
            m_data[i] = std::move(m_data[i + 1]);
        m_data[--m_size].~T();
    }
    void clear()
    {
        while (m_size)
            m_data[--m_size].~T();
    }

    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity : 31 = 0;
    uint32_t m_heap : 1 = 0; // m_data came from the heap
};

using XNodeList = XList<XNodePtr>;

// The namespace bound to the prefix "xml", and the one reserved for declarations.
inline const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
inline const QString kXmlnsNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");
// Relationship-id attributes of package parts (r:id, r:embed, r:link).
inline const QString kRelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// The standard prefixes of ODF namespaces, in the order XElement::odfAttr()
// tries them.
struct XPrefixBinding {
    QString prefix;
    QString namespaceUri;
};
[[nodiscard]] std::span<const XPrefixBinding> odfStandardPrefixes();

// Programming errors of the edit operations (messages are fixed texts).
class XmlStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};
class XmlArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A (namespace URI, local name) pair; schema order lists are spans of them.
struct XName {
    QString namespaceUri;
    QString localName;
    bool operator==(const XName&) const = default;
};
using XOrder = std::span<const XName>;

using XElementTest = std::function<bool(const XElement&)>;

// Where the elements of a tree landed in the text written from it: each
// element written (a part's changed elements and their children; nothing
// below an element copied whole), at its offset in UTF-16 code units of the
// written text.
struct XWrittenPlaces {
    struct Place {
        const XElement* element;
        int64_t at;
    };
    std::vector<Place> places; // in writing order
};

// What writing an element rebuilt from its source reads of that text besides
// the stretches it copies: the '/' of a self-closing start tag, the start of
// the end tag (-1 for what the element has not).
struct XRebuiltMark {
    int64_t slash = -1;
    int64_t endTag = -1;
};
using XRebuiltMarks = std::unordered_map<const XElement*, XRebuiltMark>;

// The stretches of a text a tree let go of, from what the text was decoded
// from (see XmlTextOut::copyLostText).
class XLostText {
public:
    virtual ~XLostText() = default;
    // Appends the UTF-8 bytes of the text's code units [from, to).
    virtual void appendUtf8(int64_t from, int64_t to, QByteArray& out) = 0;
};

// Where a tree writes its XML text: a string, or UTF-8 bytes. Bytes are
// converted a piece at a time from a short text buffer, never between the
// halves of a surrogate pair, so they are those of the whole text converted
// at once, and a large part is never held as UTF-16 text and bytes together.
class XmlTextOut {
public:
    // Into text.
    explicit XmlTextOut(QString& text) : m_text(text) {}
    // Into bytes, after what they hold; buffer is the scratch text.
    XmlTextOut(QString& buffer, QByteArray& utf8) : m_text(buffer), m_bytes(&utf8) {}
    XmlTextOut(const XmlTextOut&) = delete;
    XmlTextOut& operator=(const XmlTextOut&) = delete;

    // The text appended to; with bytes, what is not converted yet.
    [[nodiscard]] QString& text() { return m_text; }
    // Appends source[from, to), converting long stretches as they go.
    void append(const XSource& source, int64_t from, int64_t to);
    // With bytes, converts the buffer once it holds a piece or more.
    void settle()
    {
        if (m_bytes && m_text.size() >= kPiece)
            convert(false);
    }
    // With bytes, converts all that is left.
    void finish()
    {
        if (m_bytes)
            convert(true);
    }
    // Into bytes: the stretches of `text`, which the tree let go of, come
    // from `lost`, and what rebuilt elements read of it from `marks` (both
    // must outlive the writing).
    void copyLostText(const XSource& text, XLostText& lost, const XRebuiltMarks& marks)
    {
        m_lostText = &text;
        m_lost = &lost;
        m_marks = &marks;
    }
    // The marks of an element whose text went; null when its text is at hand.
    [[nodiscard]] const XRebuiltMark* lostMarks(const XElement& element, const XSource& text) const
    {
        if (&text != m_lostText)
            return nullptr;
        const auto found = m_marks->find(&element);
        if (found == m_marks->end())
            throw std::logic_error("XmlTextOut: an element rebuilt without its text");
        return &found->second;
    }
    // The XML declaration written in place of the one read; empty: as read.
    void replaceDeclaration(const QString& markup) { m_declaration = &markup; }
    [[nodiscard]] const QString* declaration() const { return m_declaration; }
    // Where written elements are recorded; none when null.
    void recordInto(XWrittenPlaces* places)
    {
        m_places = places;
        m_origin = m_converted + m_text.size();
    }
    void record(const XElement& element)
    {
        if (m_places)
            m_places->places.push_back({&element, m_converted + m_text.size() - m_origin});
    }

    static constexpr qsizetype kPiece = qsizetype(1) << 16;

private:
    void convert(bool all);

    QString& m_text;
    QByteArray* m_bytes = nullptr;
    int64_t m_converted = 0; // units converted into bytes so far
    XWrittenPlaces* m_places = nullptr;
    int64_t m_origin = 0;
    const XSource* m_lostText = nullptr;
    XLostText* m_lost = nullptr;
    const XRebuiltMarks* m_marks = nullptr;
    const QString* m_declaration = nullptr;
};

// Only the reader can make nodes that point into a source text.
class XSourceKey {
    template <class>
    friend class XmlTreeBuilder; // the reader's implementation
    XSourceKey() = default;
};

class XNode {
public:
    enum class Kind : uint8_t { element, text, comment, processing, declaration, doctype, document };

    virtual ~XNode() = default;
    XNode(const XNode&) = delete;
    XNode& operator=(const XNode&) = delete;

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The whole decoded text of the part this node was read from; empty in memory.
    [[nodiscard]] const XSource& source() const;
    // The node's markup is source()[start, end); both -1 for nodes made in memory.
    [[nodiscard]] int64_t start() const { return m_start; }
    [[nodiscard]] int64_t end() const { return m_end; }
    [[nodiscard]] XParent* parent() const { return m_parent; }
    // Own markup must be generated anew (for an element: attributes or child list edited).
    [[nodiscard]] bool changed() const { return m_changed; }
    [[nodiscard]] bool descendantChanged() const { return m_descendantChanged; }
    // Read from a part, not changed and holding no change: copied whole when written.
    [[nodiscard]] bool unchanged() const { return m_start >= 0 && !m_changed && !m_descendantChanged; }

    // Flags this node changed and its ancestors as holding a change, stopping at
    // the first ancestor already flagged. Flags are never cleared.
    void markChanged();

    // Text nodes below (CDATA included) joined in document order; a text node's
    // own value; empty for comments and the like. Iterative, not recursive.
    [[nodiscard]] QString text() const;

    // Appends the node's XML text: unchanged stretches copied from the source,
    // edited pieces generated. Never changes the tree; the child lists must not
    // change while writing.
    void writeTo(QString& out) const;
    virtual void writeInto(XmlTextOut& out) const = 0;
    // A non-empty `declaration` is written in place of the XML declaration read.
    [[nodiscard]] QString toXmlString(const QString& declaration = {}) const;
    // The XML text in UTF-8 after prefix, as xmlTextToUtf8(prefix, toXmlString())
    // gives it, without the whole text held at once.
    // With places, records where the elements written went.
    [[nodiscard]] QByteArray toXmlUtf8(QByteArrayView prefix = {}, XWrittenPlaces* places = nullptr,
                                       const QString& declaration = {}) const;
    // toXmlUtf8 of a tree whose text went: its stretches come from `lost`,
    // what rebuilt elements read of it from `marks` (see noteRebuiltMarks);
    // `units` is the length the text had.
    [[nodiscard]] QByteArray toXmlUtf8WithoutText(QByteArrayView prefix, XWrittenPlaces* places, XLostText& lost,
                                                  const XRebuiltMarks& marks, int64_t units,
                                                  const QString& declaration = {}) const;
    // Builds every child list writing the node reads and notes into `marks`
    // what it reads of the text inside the elements it rebuilds, so that the
    // node can be written once the text went.
    void noteRebuiltMarks(XRebuiltMarks& marks) const;

    template <class T>
    [[nodiscard]] bool is() const { return T::matches(m_kind); }
    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] T& as() const
    {
        if (!T::matches(m_kind))
            throw std::logic_error("XML node kind mismatch");
        return static_cast<T&>(const_cast<XNode&>(*this));
    }
    // Downcast or null.
    template <class T>
    [[nodiscard]] T* tryAs() const
    {
        return T::matches(m_kind) ? static_cast<T*>(const_cast<XNode*>(this)) : nullptr;
    }

protected:
    explicit XNode(Kind kind) : m_kind(kind) {}
    // A node read into arena, whose text is its source.
    XNode(Kind kind, XArena* arena, int64_t start, int64_t end)
        : m_arena(arena), m_start(start), m_end(end), m_kind(kind)
    {
    }
    // A node holding its own source text (a document made from a text).
    XNode(Kind kind, int64_t start, int64_t end) : m_start(start), m_end(end), m_kind(kind)
    {
    }

    // The source stretch [from, to).
    [[nodiscard]] QString span(int64_t from, int64_t to) const { return source().stretch(from, to); }
    [[nodiscard]] XArena* arena() const { return m_arena; }

private:
    template <class T>
    friend class XPtr;
    friend class XParent;
    friend class XElement;
    template <class>
    friend class XmlTreeBuilder; // the reader's implementation

    static const XSource& noSource();
    // Destroys a node whose count fell to zero, and with it every node below
    // whose count falls to zero, without recursing.
    static void destroy(XNode* node);
    // For a node read into an arena: it may from now on be held, changed or
    // own memory outside its tree, so its tree must be taken down node by node.
    void noteShared() const;

    // Holds the node's memory and the text it was read from; null on the heap.
    XArena* m_arena = nullptr;
    int64_t m_start = -1;
    int64_t m_end = -1;
    XParent* m_parent = nullptr;
    mutable uint32_t m_refs = 0; // XPtr handles; counting does not change the node
    Kind m_kind;
    bool m_changed : 1 = false;
    bool m_descendantChanged : 1 = false;
    bool m_selfClosing : 1 = false; // elements only
    // Elements of large parts only: the children are still unbuilt, to be
    // read from the source text when first asked for (XParent::kids()).
    mutable bool m_deferred : 1 = false;
    // The same for an element's attributes (XElement::attrs()).
    mutable bool m_attributesDeferred : 1 = false;
};

template <class T>
void XPtr<T>::retain()
{
    if (m_p) {
        const XNode* node = m_p;
        if (++node->m_refs > 1 && node->m_arena)
            node->noteShared();
    }
}

template <class T>
void XPtr<T>::drop()
{
    if (m_p) {
        XNode* node = const_cast<XNode*>(static_cast<const XNode*>(m_p));
        if (--node->m_refs == 0)
            XNode::destroy(node);
    }
}

// Forward sequence of the child elements of a parent with one name, reading the
// live child list by index (so editing the list while iterating is not UB, but
// the order seen is then unspecified).
class XElementRange {
public:
    class iterator {
    public:
        using value_type = XElement*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        XElement* operator*() const;
        iterator& operator++();
        iterator operator++(int) { auto old = *this; ++*this; return old; }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        friend class XElementRange;
        iterator(const XElementRange* range, size_t index) : m_range(range), m_index(index) { settle(); }
        void settle();
        const XElementRange* m_range = nullptr;
        size_t m_index = 0;
    };

    XElementRange(const XParent* parent, QString namespaceUri, QString localName)
        : m_parent(parent), m_namespaceUri(std::move(namespaceUri)), m_localName(std::move(localName))
    {
    }
    [[nodiscard]] iterator begin() const { return iterator(this, 0); }
    [[nodiscard]] iterator end() const;
    [[nodiscard]] bool empty() const { return begin() == end(); }
    [[nodiscard]] std::vector<XElement*> toVector() const;

private:
    const XParent* m_parent;
    QString m_namespaceUri;
    QString m_localName;
};

// Every element below an element, depth first, each before its own children.
class XDescendants {
public:
    class iterator {
    public:
        using value_type = XElement*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        XElement* operator*() const { return m_current; }
        iterator& operator++();
        iterator operator++(int) { auto old = *this; ++*this; return old; }
        bool operator==(const iterator& other) const { return m_current == other.m_current; }

    private:
        friend class XDescendants;
        explicit iterator(const XParent* root);
        XElement* m_current = nullptr;
        // (parent, index of the next child to look at)
        std::vector<std::pair<const XParent*, size_t>> m_stack;
    };

    explicit XDescendants(const XParent* root) : m_root(root) {}
    [[nodiscard]] iterator begin() const { return iterator(m_root); }
    [[nodiscard]] iterator end() const { return iterator(); }
    [[nodiscard]] std::vector<XElement*> toVector() const;

private:
    const XParent* m_root;
};

// A node with an ordered child list: elements and documents.
class XParent : public XNode {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::element || k == Kind::document; }

    // A copy of the child list (the tree can be edited while it is walked).
    [[nodiscard]] std::vector<XNodePtr> children() const { return {kids().begin(), kids().end()}; }
    // The live list, read-only and without copying.
    [[nodiscard]] const XNodeList& childNodes() const { return kids(); }
    [[nodiscard]] size_t childCount() const { return kids().size(); }
    // False while the children of a large part's element are still unread:
    // no node below it exists yet, so nothing can point into it.
    [[nodiscard]] bool childrenBuilt() const { return !m_deferred; }
    // Position of a child by identity, or nullopt.
    [[nodiscard]] std::optional<size_t> indexOf(const XNode& child) const;

    // Child elements with that namespace URI ("" for none) and local name.
    [[nodiscard]] XElementRange elements(QStringView namespaceUri, QStringView localName) const;
    [[nodiscard]] XElement* element(QStringView namespaceUri, QStringView localName) const;
    // The first child element, or null.
    [[nodiscard]] XElement* firstElement() const;

    // Makes this node the parent of node. Throws XmlStateError "o nó já tem pai:
    // tire-o antes" when it has one, and "o nó não cabe dentro de si mesmo" when
    // node is this node or one of its ancestors (the tree would become a cycle).
    void adopt(XNode& node);
    // Adopts node, puts it at index (0 to childCount(); std::out_of_range past
    // that) and marks this node changed. Nothing changes when it throws.
    void insert(size_t index, XNodePtr node);
    void append(XNodePtr node) { insert(kids().size(), std::move(node)); }
    // Takes a child out, clears its parent and marks this node changed; hands the
    // node back (drop it and it is gone). XmlStateError "não é filho" otherwise.
    XNodePtr remove(XNode& node);
    // Removes every child element passing test; gives their count.
    size_t removeWhere(const XElementTest& test);

    // Where a new element of this name belongs among the children, by the
    // schema order list: after the last child ranked at or before it, else
    // before the first ranked after it, else fallback, else at the end. A name
    // missing from the list always goes to the end, and so does a fallback past
    // the children.
    [[nodiscard]] size_t orderedIndex(QStringView namespaceUri, QStringView localName, XOrder order,
                                      std::optional<size_t> fallback = std::nullopt) const;
    // Inserts element at the orderedIndex() of its own name.
    void insertOrdered(XElementPtr element, XOrder order);

    ~XParent() override;

protected:
    explicit XParent(Kind kind) : XNode(kind) {}
    XParent(Kind kind, XArena* arena, int64_t start, int64_t end)
        : XNode(kind, arena, start, end)
    {
    }
    XParent(Kind kind, int64_t start, int64_t end) : XNode(kind, start, end) {}
    static void release(XNode& node) { node.m_parent = nullptr; }

    // The child list. An element of a large part may have been read without
    // its children, which are built here from the source text the first time
    // anyone asks (see XmlTreeReader): so even reading a tree may change it,
    // and a tree is used by one thread at a time, for reads too.
    XNodeList& kids() const
    {
        if (m_deferred)
            buildDeferred();
        return const_cast<XNodeList&>(m_kids);
    }

private:
    friend class XNode;
    template <class>
    friend class XmlTreeBuilder; // the reader's implementation
    friend class XElementRange;

    // Builds the children left unread; defined by the reader.
    void buildDeferred() const;

    // While m_deferred, empty, with its data pointer holding what the reader
    // needs to build it (the namespaces in scope).
    XNodeList m_kids;
};

namespace detail {
// Names are short: a plain loop beats the general string search.
inline qsizetype colonIndex(QStringView name)
{
    const QChar* p = name.data();
    for (qsizetype i = 0, n = name.size(); i < n; ++i)
        if (p[i] == u':')
            return i;
    return -1;
}
inline QStringView localPart(QStringView name)
{
    const qsizetype colon = colonIndex(name);
    return colon < 0 ? name : name.mid(colon + 1);
}
// localPart(name) == localName, without a search for the colon first: a name
// ends in the local name, and any colon stands just before it.
inline bool hasLocalPart(QStringView name, QStringView localName)
{
    const qsizetype n = name.size();
    const qsizetype k = localName.size();
    if (n < k)
        return false;
    const QChar* p = name.data();
    const QChar* q = localName.data();
    const qsizetype colon = n - k - 1; // -1: no prefix
    if (colon >= 0 && p[colon] != u':')
        return false;
    for (qsizetype i = k - 1; i >= 0; --i)
        if (p[colon + 1 + i] != q[i])
            return false;
    // That colon must be the first.
    for (qsizetype i = 0, end = colon >= 0 ? colon : n; i < end; ++i)
        if (p[i] == u':')
            return false;
    return true;
}
inline QStringView prefixPart(QStringView name)
{
    const qsizetype colon = colonIndex(name);
    return colon < 0 ? QStringView() : name.left(colon);
}
inline bool isDeclarationName(QStringView name)
{
    return name.size() >= 5 && name[0] == u'x' && name.startsWith(u"xmlns")
        && (name.size() == 5 || name[5] == u':');
}
// The shared empty text: no namespace.
inline const QString kNoText;
} // namespace detail

// One attribute entry of an element. Read from a part, its name and namespace
// URI are shared by the whole part and its value is a view of the part text
// (or of the decoded text, when it held references); strings given by edits
// are kept by the element. A small, trivially copied record: a part holds
// millions of them.
class XAttribute {
public:
    // Qualified, as written: r:id, xmlns:a, val.
    [[nodiscard]] const QString& name() const { return *m_name; }
    // "" when none (see XElement for who gets one).
    [[nodiscard]] const QString& namespaceUri() const { return *m_namespaceUri; }
    // Decoded, as read or as given at creation.
    [[nodiscard]] QStringView value() const { return QStringView(m_valueData, qsizetype(m_valueSize)); }
    // Set since reading; nullopt while unchanged.
    [[nodiscard]] std::optional<QStringView> newValue() const
    {
        return m_newValue ? std::optional<QStringView>(*m_newValue) : std::nullopt;
    }
    [[nodiscard]] QStringView currentValue() const { return m_newValue ? QStringView(*m_newValue) : value(); }
    // As read; the double quote in memory.
    [[nodiscard]] char16_t quote() const { return m_quote; }
    // With the white space before it; -1 in memory.
    [[nodiscard]] int64_t start() const { return m_start; }
    // Just after the opening quote; at the closing quote. -1 in memory.
    [[nodiscard]] int64_t valueStart() const { return m_start < 0 ? -1 : m_start + m_valueStartDelta; }
    [[nodiscard]] int64_t valueEnd() const { return m_start < 0 ? -1 : valueStart() + m_valueSizeInSource; }
    [[nodiscard]] bool removed() const { return m_removed; }

    // "xmlns" or "xmlns:" and a prefix.
    [[nodiscard]] bool isNamespaceDeclaration() const { return detail::isDeclarationName(*m_name); }
    [[nodiscard]] QStringView localName() const { return detail::localPart(*m_name); }
    [[nodiscard]] QStringView prefix() const { return detail::prefixPart(*m_name); }
    [[nodiscard]] bool readFromSource() const { return m_start >= 0; }

private:
    friend class XElement;
    template <class>
    friend class XmlTreeBuilder;

    void setValue(QStringView value)
    {
        if (uint64_t(value.size()) > UINT32_MAX)
            throw std::length_error("XML attribute value too long");
        m_valueData = value.utf16();
        m_valueSize = uint32_t(value.size());
    }

    // Offsets within one tag are kept relative to its start: a part holds
    // millions of these records.
    const QString* m_name = &detail::kNoText;
    const QString* m_namespaceUri = &detail::kNoText;
    const char16_t* m_valueData = nullptr;
    const QString* m_newValue = nullptr;
    int64_t m_start = -1;
    uint32_t m_valueSize = 0;         // decoded
    uint32_t m_valueStartDelta = 0;   // valueStart - start
    uint32_t m_valueSizeInSource = 0; // valueEnd - valueStart
    char16_t m_quote = u'"';
    bool m_removed = false;
};
static_assert(sizeof(XAttribute) == 56);
static_assert(std::is_trivially_copyable_v<XAttribute>);
using XAttributeList = XList<XAttribute>;

// The live (not removed) attributes of an element, in list order.
class XAttributeRange {
public:
    class iterator {
    public:
        using value_type = const XAttribute*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        const XAttribute& operator*() const { return (*m_list)[m_index]; }
        const XAttribute* operator->() const { return &(*m_list)[m_index]; }
        iterator& operator++() { ++m_index; settle(); return *this; }
        iterator operator++(int) { auto old = *this; ++*this; return old; }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        friend class XAttributeRange;
        iterator(const XAttributeList* list, size_t index) : m_list(list), m_index(index) { settle(); }
        void settle()
        {
            while (m_index < m_list->size() && (*m_list)[m_index].removed())
                ++m_index;
        }
        const XAttributeList* m_list = nullptr;
        size_t m_index = 0;
    };

    explicit XAttributeRange(const XAttributeList* list) : m_list(list) {}
    [[nodiscard]] iterator begin() const { return iterator(m_list, 0); }
    [[nodiscard]] iterator end() const { return iterator(m_list, m_list->size()); }

private:
    const XAttributeList* m_list;
};

class XElement final : public XParent {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::element; }

    // Attributes given at creation, in order: (qualified name, value). A name
    // given twice keeps its first place and its last value.
    using AttributeList = std::vector<std::pair<QString, QString>>;

    // An element made in memory. Given attributes get no namespace URI, even
    // prefixed ones (lookups with no namespace find them by local name). The
    // children are adopted (XmlStateError when one has a parent).
    explicit XElement(QString name, QString namespaceUri = {}, AttributeList attributes = {},
                      std::vector<XNodePtr> children = {});
    // The same element with its memory (the node, its strings, attribute and
    // child arrays) taken from arena, which lives until every node in it is
    // gone; from the heap without one.
    [[nodiscard]] static XPtr<XElement> make(XArena* arena, QString name, QString namespaceUri = {},
                                             AttributeList attributes = {}, std::vector<XNodePtr> children = {});
    // make() in arena (never null) with a name and namespace URI the arena
    // keeps (XArena::keep), shared by every element that has them.
    [[nodiscard]] static XPtr<XElement> makeWithKeptName(XArena* arena, const QString& name,
                                                         const QString& namespaceUri, AttributeList attributes = {},
                                                         std::vector<XNodePtr> children = {});

    [[nodiscard]] const QString& name() const { return *m_name; }
    [[nodiscard]] const QString& namespaceUri() const { return *m_namespaceUri; }
    [[nodiscard]] QStringView localName() const { return detail::localPart(*m_name); }
    [[nodiscard]] QStringView prefix() const { return detail::prefixPart(*m_name); } // empty without a colon
    [[nodiscard]] bool isNamed(QStringView namespaceUri, QStringView localName) const;
    // Offsets just after the start tag and just after the name in it; -1 in memory.
    [[nodiscard]] int64_t startTagEnd() const { return start() < 0 ? -1 : start() + m_startTagSize; }
    [[nodiscard]] int64_t nameEnd() const { return start() < 0 ? -1 : start() + m_nameEndDelta; }
    // Read from an empty-element tag ("/>").
    [[nodiscard]] bool selfClosing() const { return m_selfClosing; }

    // The URI bound to prefix here ("" for the default namespace), following the
    // declarations as they stand now; "xml" is always bound. "" when unbound or
    // undeclared by an empty declaration.
    [[nodiscard]] QString namespaceOf(QStringView prefix) const;
    // A prefix bound to uri here, skipping prefixes a nearer declaration rebinds;
    // a default-namespace declaration never yields one.
    [[nodiscard]] std::optional<QString> prefixOf(QStringView uri) const;

    // Live attributes in list order, declarations included.
    [[nodiscard]] XAttributeRange attributes() const { return XAttributeRange(&attrs()); }
    // Every entry, removed ones included.
    [[nodiscard]] const XAttributeList& attributeEntries() const { return attrs(); }
    // The first live attribute, not a declaration, with that local name and
    // namespace URI ("" matches none). The pointer is valid until an attribute
    // is added to this element.
    [[nodiscard]] const XAttribute* attributeNode(QStringView namespaceUri, QStringView localName) const;
    [[nodiscard]] std::optional<QString> attribute(QStringView namespaceUri, QStringView localName) const;
    // A prefixed attribute made in memory (no namespace URI) standing for
    // namespaceUri:localName: its prefix is bound to that URI here, or is unbound
    // and equals prefix.
    [[nodiscard]] const XAttribute* findMemoryAttribute(QStringView namespaceUri, QStringView localName,
                                                        QStringView prefix = {}) const;

    // Sets the attribute's value; an existing one keeps its name, quote and place.
    // A new namespaced attribute takes a prefix bound to the URI here, else
    // declares prefix on this element (XmlArgumentError "sem prefixo para <uri>"
    // without one, "o prefixo <p> já quer dizer outra coisa aqui" when prefix is
    // bound to something else). False, and nothing changes, when the value is
    // already the current one.
    bool setAttribute(QStringView namespaceUri, QStringView localName, const QString& value,
                      QStringView prefix = {});
    // Flags the attribute that attributeNode() finds removed; false when none.
    bool removeAttribute(QStringView namespaceUri, QStringView localName);

    // Puts newChild where oldChild stands. XmlStateError "não é filho" or "o nó
    // já tem pai: tire-o antes", before anything changes. Hands back oldChild.
    XNodePtr replaceChild(XNode& oldChild, XNodePtr newChild);
    // Removes every child and appends one text node.
    void setText(const QString& text);
    // Replaces the child elements that pass test by newElements, each inserted at
    // its orderedIndex() with the place of the first one removed as fallback.
    // Every new element is checked for a parent before anything changes.
    void replaceChildren(const XElementTest& test, std::vector<XElementPtr> newElements, XOrder order);

    // A deep copy made in memory: no source, attributes (declarations included)
    // by name and current value without namespace URIs, element and text
    // children (CDATA as plain text); comments and instructions are dropped.
    [[nodiscard]] XElementPtr copy() const;

    // --- Lookups shared by the format readers, writers and patchers ---

    // The attribute with that local name and no namespace (attribute("", name)):
    // r:id read from a part is not found, while a prefixed attribute made in
    // memory is, as it carries no namespace.
    [[nodiscard]] std::optional<QString> attr(QStringView localName) const;
    // The same value as a view into the tree, valid while the attribute is
    // left unchanged: for a value only parsed or compared, no copy is made.
    [[nodiscard]] std::optional<QStringView> attrView(QStringView localName) const;
    // The attribute in the relationships namespace; for an element made in
    // memory, failing that, the first live non-declaration attribute with a
    // non-empty prefix and that local name.
    [[nodiscard]] std::optional<QString> relationshipAttr(QStringView localName) const;
    // attribute(namespaceUri, localName), else the first live attribute without
    // namespace URI whose prefix resolves to namespaceUri here or, unbound, is
    // the standard ODF prefix of that namespace.
    [[nodiscard]] std::optional<QString> odfAttr(QStringView namespaceUri, QStringView localName) const;
    // Sets the attribute without namespace by name (kept in place when it
    // exists, appended otherwise), or removes it for nullopt. True when
    // something changed.
    bool putAttr(QStringView name, const std::optional<QString>& value);
    // Every element below this one, depth first, this one excluded; lazy.
    [[nodiscard]] XDescendants descendants() const { return XDescendants(this); }
    // False only when the children of this element were never read and its
    // source between its tags does not hold the ASCII text `word`: a search
    // for elements whose name holds it can pass the element by, leaving
    // them unread.
    [[nodiscard]] bool innerMayHold(QLatin1StringView word) const;
    // The first element below this one, in the order of descendants(), for
    // which found answers true, looking only where an element whose name
    // holds `word` may be (innerMayHold): found must answer false for
    // every other name. Null when there is none.
    const XElement* findNamedBelow(QLatin1StringView word,
                                   const std::function<bool(const XElement&)>& found) const;

    void writeInto(XmlTextOut& out) const override;
    // What writing the element rebuilt from its source reads of the text.
    [[nodiscard]] XRebuiltMark rebuiltMark() const;

    // An element read into arena; name and namespaceUri live as long as it.
    XElement(XSourceKey, XArena* arena, int64_t start, const QString* name, const QString* namespaceUri);

private:
    template <class>
    friend class XmlTreeBuilder; // the reader's implementation

    XElement(XArena* arena, QString name, QString namespaceUri, AttributeList attributes,
             std::vector<XNodePtr> children);
    XElement(XArena* arena, const QString* keptName, const QString* keptNamespaceUri, AttributeList attributes,
             std::vector<XNodePtr> children);
    // Keeps the attributes and adopts the children, once the string store
    // holds a first block for `names` more strings besides the attributes'.
    void takeContent(XArena* arena, size_t names, AttributeList& attributes, std::vector<XNodePtr>& children);

    XAttribute* liveAttribute(QStringView namespaceUri, QStringView localName);
    // The attribute list. An element of a large part may have been read
    // without it, built here from the source text the first time anyone asks
    // (as its children are: see XParent::kids()).
    XAttributeList& attrs() const
    {
        if (m_attributesDeferred)
            buildAttributes();
        return const_cast<XAttributeList&>(m_attributes);
    }
    // Builds the attributes left unread; defined by the reader.
    void buildAttributes() const;
    // Keeps a string for as long as this element lives.
    const QString& own(QString s)
    {
        noteShared();
        return m_own.keep(std::move(s), arena());
    }

    const QString* m_name;
    const QString* m_namespaceUri;
    // Names and values given in memory; declared before the attribute list,
    // whose first array it may hold, so that it outlives that list.
    detail::XStringStore m_own;
    // While m_attributesDeferred, empty, with its data pointer holding the
    // namespaces in scope where the element was read.
    XAttributeList m_attributes;
    uint32_t m_startTagSize = 0; // startTagEnd - start
    uint32_t m_nameEndDelta = 0; // nameEnd - start
};

// The memory of the elements one writer builds: one arena for all of them,
// so that neither building a tree nor taking it down costs a heap call per
// element. The arena lives until this handle and every element in it are
// gone, so an element kept long keeps the whole arena: for trees built,
// written and dropped together. Moves, never copies.
class XBuildArena {
public:
    XBuildArena() = default;
    XBuildArena(XBuildArena&& other) noexcept : m_arena(std::exchange(other.m_arena, nullptr)) {}
    XBuildArena& operator=(XBuildArena&& other) noexcept
    {
        XBuildArena(std::move(other)).swap(*this);
        return *this;
    }
    XBuildArena(const XBuildArena&) = delete;
    XBuildArena& operator=(const XBuildArena&) = delete;
    ~XBuildArena();
    void swap(XBuildArena& other) noexcept { std::swap(m_arena, other.m_arena); }

    // XElement::make in this arena.
    [[nodiscard]] XElementPtr element(QString name, QString namespaceUri = {},
                                      XElement::AttributeList attributes = {}, std::vector<XNodePtr> children = {});
    // A string kept as long as the arena, for element(const QString*, ...).
    const QString& keep(QString s);
    // An element named by strings keep() gave: the names are not copied.
    [[nodiscard]] XElementPtr element(const QString* keptName, const QString* keptNamespaceUri,
                                      XElement::AttributeList attributes = {}, std::vector<XNodePtr> children = {});

private:
    XArena* arena();
    XArena* m_arena = nullptr; // made with the first element
};

class XText final : public XNode {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::text; }

    // A text node made in memory.
    explicit XText(QString value) : XNode(Kind::text), m_own(std::move(value)), m_value(m_own) {}

    // Decoded character data; for a CDATA section its content as it stands.
    // A view of the source text when nothing needed decoding.
    [[nodiscard]] QStringView value() const { return m_value; }

    void writeInto(XmlTextOut& out) const override;

    // A text read into arena: value is a view of its source or of a decoded
    // copy the arena keeps.
    XText(XSourceKey, XArena* arena, int64_t start, int64_t end, QStringView value)
        : XNode(Kind::text, arena, start, end), m_value(value)
    {
    }

private:
    const QString m_own; // made in memory: the value (a node never moves)
    QStringView m_value;
};

// Comments, processing instructions, the XML declaration and the document type
// declaration: kept only by their span, always written back as read, never
// made in memory.
class XVerbatim : public XNode {
public:
    [[nodiscard]] static bool matches(Kind k)
    {
        return k == Kind::comment || k == Kind::processing || k == Kind::declaration || k == Kind::doctype;
    }
    // The markup as read.
    [[nodiscard]] QString markup() const { return span(start(), end()); }
    void writeInto(XmlTextOut& out) const override;

protected:
    XVerbatim(Kind kind, XArena* arena, int64_t start, int64_t end) : XNode(kind, arena, start, end)
    {
    }
};

// <!-- ... -->
class XComment final : public XVerbatim {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::comment; }
    XComment(XSourceKey, XArena* arena, int64_t start, int64_t end)
        : XVerbatim(Kind::comment, arena, start, end)
    {
    }
};

// <?target ...?>
class XProcessing final : public XVerbatim {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::processing; }
    XProcessing(XSourceKey, XArena* arena, int64_t start, int64_t end)
        : XVerbatim(Kind::processing, arena, start, end)
    {
    }
};

// <?xml ...?> at offset 0
class XDeclaration final : public XVerbatim {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::declaration; }
    XDeclaration(XSourceKey, XArena* arena, int64_t start, int64_t end)
        : XVerbatim(Kind::declaration, arena, start, end)
    {
    }
    // As read, or the declaration the writer was given in its place.
    void writeInto(XmlTextOut& out) const override;
};

// <!DOCTYPE ...> without an internal subset
class XDoctype final : public XVerbatim {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::doctype; }
    XDoctype(XSourceKey, XArena* arena, int64_t start, int64_t end)
        : XVerbatim(Kind::doctype, arena, start, end)
    {
    }
};

// The root of a parsed part: everything of its text in order (declaration,
// comments, white space, the root element, whatever follows).
class XDocument final : public XParent {
public:
    [[nodiscard]] static bool matches(Kind k) { return k == Kind::document; }

    // Spans 0 to the text's length; adopts the children.
    XDocument(QString text, std::vector<XNodePtr> children);
    XDocument(XSourceKey, XArena* arena, std::vector<XNodePtr> children);

    // The first child element (a parsed document always has one), or null.
    [[nodiscard]] XElement* root() const { return firstElement(); }

    void writeInto(XmlTextOut& out) const override;

    // Exchanges the text the tree was read from with `text`: the nodes keep
    // their spans, but nothing may read the tree's text while it is away
    // (its holder lets it go while the tree is written without it).
    void swapText(XSource& text);

private:
    friend class XNode;
    void adoptAll(std::vector<XNodePtr> children);
    XSource m_ownText; // the text when not held by an arena
};

} // namespace pellavo::formats
