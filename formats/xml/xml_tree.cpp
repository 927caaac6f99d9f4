/*
 * Keeps an XML tree whose nodes were either read from a part, and then live in an arena beside the
 * text they came from, or made in memory, on the heap or in a build arena. Edits to the child
 * lists check a node in adopt(), move its handle into the list and call markChanged(), so that a
 * node can later be told to be as it was read. Handing nodes in or out also marks their arena as
 * shared, and destroy() goes by that mark when it chooses between dropping an arena whole and
 * walking the nodes. Strings sit in blocks that do not move, so names and values are held as plain
 * pointers.
 */
#include "formats/xml/xml_tree.h"

#include "formats/xml/xml_arena.h"
#include "model/base/invariant.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace pellavo::formats {

namespace {

const char* const kHasParent = "o nó já tem pai: tire-o antes";
const char* const kNotChild = "não é filho";
const char* const kInsideItself = "o nó não cabe dentro de si mesmo";

} // namespace

// ---------------------------------------------------------------- XNode

namespace detail {

// The counterpart of listFree(), which must be told of the same arena: memory from an arena is not
// given back piece by piece, memory from the heap is.
void* listAllocate(XArena* arena, size_t bytes, size_t alignment)
{
    if (arena)
        return arena->allocate(bytes, alignment);
    return ::operator new(bytes); // list items need no more than the default alignment
}

// With an arena nothing happens here; the piece stays in place until the arena itself goes.
void listFree(XArena* arena, void* p)
{
    if (!arena)
        ::operator delete(p);
}

// Header of one allocation whose strings follow directly behind it. Only the first `size` slots
// hold constructed strings, the rest up to `capacity` is raw memory.
struct XStringStore::Block {
    Block* previous;
    uint32_t size;
    uint32_t capacity;
    bool arenaMemory; // freed with its arena

    QString* strings() { return reinterpret_cast<QString*>(this + 1); }
};

// Rounded up to the strictest default alignment, so that the extra bytes reserve() places behind
// the strings suit any ordinary type. With a 24-byte header, 24-byte strings and an alignment of
// 16, two strings take 72 bytes, rounded to 80.
size_t XStringStore::blockBytes(size_t strings)
{
    // strings() starts right behind the header, so the header's size has to leave a QString
    // aligned.
    static_assert(sizeof(Block) % alignof(QString) == 0);
    constexpr size_t align = alignof(std::max_align_t);
    return (sizeof(Block) + strings * sizeof(QString) + align - 1) & ~(align - 1);
}

XStringStore::~XStringStore()
{
    // Strings own memory of their own and are destroyed even where the block belongs to an arena.
    // The link to the previous block is read before the block is freed.
    for (Block* b = m_last; b;) {
        QString* strings = b->strings();
        for (uint32_t i = b->size; i-- > 0;)
            strings[i].~QString();
        Block* previous = b->previous;
        if (!b->arenaMemory)
            ::operator delete(b);
        b = previous;
    }
}

// Makes the first block with room for a known number of strings and, behind them, extraBytes for
// the caller's own use; returns that space, or null when none was asked for. It has to come before
// any keep(), and a second call throws.
void* XStringStore::reserve(size_t strings, size_t extraBytes, XArena* arena)
{
    if (m_last)
        throw std::logic_error("XML string store already in use");
    const size_t stringBytes = blockBytes(strings);
    auto* block = static_cast<Block*>(arena ? arena->allocate(stringBytes + extraBytes, alignof(std::max_align_t))
                                            : ::operator new(stringBytes + extraBytes));
    block->previous = nullptr;
    block->size = 0;
    block->capacity = uint32_t(strings);
    block->arenaMemory = arena != nullptr;
    m_last = block;
    return extraBytes ? reinterpret_cast<char*>(block) + stringBytes : nullptr;
}

// Stores a string at an address that holds as long as the store: a full block is never enlarged, a
// new one is linked in front of it. Callers keep pointers to the result, which a growing array
// would break.
const QString& XStringStore::keep(QString s, XArena* arena)
{
    if (!m_last || m_last->size == m_last->capacity) {
        // Later edits add a few strings at a time.
        const uint32_t capacity = m_last ? std::max<uint32_t>(4, m_last->capacity) : 4;
        // Only a store whose last block is arena memory grows in the arena. A store that never had
        // reserve() called starts on the heap, even when an arena is passed.
        const bool fromArena = arena && m_last && m_last->arenaMemory;
        auto* block = static_cast<Block*>(fromArena ? arena->allocate(blockBytes(capacity), alignof(std::max_align_t))
                                                    : ::operator new(blockBytes(capacity)));
        block->previous = m_last;
        block->size = 0;
        block->capacity = capacity;
        block->arenaMemory = fromArena;
        m_last = block;
    }
    // The slot is raw memory, so the string is constructed in place; counting it in size is what
    // makes the destructor reach it.
    return *new (m_last->strings() + m_last->size++) QString(std::move(s));
}

} // namespace detail

// Adds a unit to the last run when it follows it directly, else opens a new run that notes where
// its units begin in m_units. Offsets 5, 6 and 9 give the runs {5, 0} and {9, 2} over three units.
void XWideUnits::push(int64_t offset, char16_t unit)
{
    // firstRunEndingAfter searches the runs by their starts.
    PELLAVO_ASSERT(m_runs.empty() || offset >= m_runs.back().start + int64_t(m_units.size() - m_runs.back().first),
                   "wide units come in the order of their offsets");
    if (m_runs.empty() || m_runs.back().start + int64_t(m_units.size() - m_runs.back().first) != offset)
        m_runs.push_back({offset, m_units.size()});
    m_units.push_back(unit);
}

// Returns the number of runs when none ends after the offset. With runs covering 5 to 6 and 9,
// offset 6 gives run 0, offset 7 gives run 1 and offset 12 gives 2.
size_t XWideUnits::firstRunEndingAfter(int64_t offset) const
{
    // The last run starting at or before offset, unless it ends before it.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
                               [](int64_t o, const Run& run) { return o < run.start; });
    if (it == m_runs.begin())
        return 0;
    const size_t r = size_t(it - m_runs.begin()) - 1;
    return offset < m_runs[r].start + int64_t(runEnd(r) - m_runs[r].first) ? r : r + 1;
}

// The unit at offset, or 0 when none is kept there. hint is the caller's note of the run used
// last: reading forwards stays in that run or moves to the next, and the binary search is needed
// only after a jump.
char16_t XWideUnits::at(int64_t offset, size_t& hint) const
{
    const auto holds = [&](size_t r) {
        return r < m_runs.size() && m_runs[r].start <= offset
            && offset < m_runs[r].start + int64_t(runEnd(r) - m_runs[r].first);
    };
    if (!holds(hint) && !holds(++hint)) {
        // After a miss the hint rests on the next run ahead, or one past the last, so a later call
        // further on may find its run without searching.
        hint = firstRunEndingAfter(offset);
        if (!holds(hint))
            return 0;
    }
    return m_units[m_runs[hint].first + size_t(offset - m_runs[hint].start)];
}

void XSource::appendTo(QString& out, int64_t from, int64_t to) const
{
    if (!isNarrow) {
        out.append(QStringView(wide).mid(qsizetype(from), qsizetype(to - from)));
        return;
    }
    // Taken before the append, as the place where the new stretch begins. The bytes are first
    // widened as Latin-1, then the units that do not fit a byte are written over their places;
    // out.data() is asked for afterwards because the append may move the buffer.
    const qsizetype base = out.size();
    out.append(QLatin1String(narrow.constData() + from, qsizetype(to - from)));
    if (!wider)
        return;
    wider->copyInto(reinterpret_cast<char16_t*>(out.data()) + base, from, to);
}

QString XSource::stretch(int64_t from, int64_t to) const
{
    QString out;
    appendTo(out, from, to);
    return out;
}

// A cheap test on the raw text that can rule a subtree out without building it. False means the
// word does not occur behind the start tag; true promises nothing, since the hit may lie in
// character data, an attribute value or the element's own end tag. Built children also give true,
// as they may have been edited away from the text.
bool XElement::innerMayHold(QLatin1StringView word) const
{
    if (childrenBuilt())
        return true;
    const XSource& text = source();
    const qsizetype from = qsizetype(startTagEnd());
    const qsizetype length = qsizetype(end()) - from;
    // Elements made in memory have negative positions and no text to search, so they cannot be
    // ruled out.
    if (from < 0 || length < 0)
        return true;
    if (text.isNarrow)
        return QByteArrayView(text.narrow).sliced(from, length).indexOf(QByteArrayView(word.data(), word.size())) >= 0;
    return QStringView(text.wide).sliced(from, length).indexOf(word) >= 0;
}

// Searches depth first in document order, this element itself excluded, and returns the first
// match or null. Subtrees whose text lacks the word are skipped and stay unbuilt, so `found` must
// accept only elements whose own markup contains the word; others can be missed.
const XElement* XElement::findNamedBelow(QLatin1StringView word,
                                         const std::function<bool(const XElement&)>& found) const
{
    std::vector<std::pair<const XElement*, size_t>> stack;
    if (innerMayHold(word))
        stack.emplace_back(this, 0);
    while (!stack.empty()) {
        // These are references into the stack: index has to be advanced before emplace_back(),
        // which may move the entries, and neither name may be used after it.
        auto& [parent, index] = stack.back();
        const auto& kids = parent->childNodes();
        if (index >= kids.size()) {
            stack.pop_back();
            continue;
        }
        const auto* e = kids[index++]->tryAs<XElement>();
        if (!e)
            continue;
        if (found(*e))
            return e;
        if (e->innerMayHold(word))
            stack.emplace_back(e, 0);
    }
    return nullptr;
}

// Looks backwards from the given position and returns -1 when there is no end tag.
qsizetype XSource::lastEndTag(qsizetype from) const
{
    return isNarrow ? narrow.lastIndexOf("</", from) : wide.lastIndexOf(u"</", from);
}

const XSource& XNode::noSource()
{
    static const XSource none;
    return none;
}

// The arena's text comes first. Without an arena only a document has text of its own, so nodes
// made in memory below such a document still get the empty source.
const XSource& XNode::source() const
{
    if (m_arena)
        return m_arena->text;
    if (m_kind == Kind::document)
        return static_cast<const XDocument*>(this)->m_ownText;
    return noSource();
}

// From here on destroy() no longer drops this arena as one piece but takes its nodes down one at a
// time. A node without an arena has nothing to mark.
void XNode::noteShared() const
{
    if (m_arena)
        m_arena->markShared();
}

// Takes down a node and whatever below it is held by nobody else. Without recursion, so a deeply
// nested tree does not use up the call stack.
void XNode::destroy(XNode* node)
{
    if (node->m_kind == Kind::document && node->m_arena && !node->m_arena->shared()) {
        node->m_arena->dropAll();
        return;
    }
    // Whole trees die here: children are collected instead of recursed into,
    // and arena counts are given back per batch. A child is only touched when
    // its turn comes, last child pushed first, so the walk goes in document
    // order, which for nodes read from a part is the order of their memory.
    XArena* arena = nullptr;
    int64_t arenaNodes = 0;
    // Gives back the counts gathered for one arena. This may free the arena, so it runs only after
    // the destructors of the counted nodes; nodes still waiting in `released` keep their own
    // counts until their turn.
    const auto settle = [&] {
        if (arena)
            arena->release(arenaNodes);
        arena = nullptr;
        arenaNodes = 0;
    };
    std::vector<XNode*> released; // handles given up, counts not yet taken down
    for (XNode* n = node;;) {
        if (auto* p = n->tryAs<XParent>()) {
            // A deferred element has no children yet: none are built to die.
            for (size_t i = p->m_kids.size(); i-- > 0;)
                released.push_back(p->m_kids[i].detach());
            // The handles were given up above, and ~XParent writes to every child still listed, so
            // the list is emptied before the destructor runs.
            p->m_kids.clear();
        }
        if (XArena* a = n->m_arena) {
            // Only the destructor is run, as the memory belongs to the arena. m_arena was read
            // beforehand because the node is gone afterwards.
            n->~XNode();
            if (a != arena) {
                settle();
                arena = a;
            }
            ++arenaNodes;
        } else {
            delete n;
        }
        n = nullptr;
        // Takes down waiting children until one loses its last handle. A child that is held
        // elsewhere survives with its subtree and merely loses its parent.
        while (!n && !released.empty()) {
            XNode* c = released.back();
            released.pop_back();
            c->m_parent = nullptr;
            if (--c->m_refs == 0)
                n = c;
        }
        if (!n)
            break;
    }
    settle();
}

// The climb stops at the first ancestor already flagged, as those above it were told when it was.
// insert() and replaceChild() mark the new parent, so a subtree that arrives with flags set is
// covered too.
void XNode::markChanged()
{
    m_changed = true;
    for (XNode* p = m_parent; p && !p->m_descendantChanged; p = p->m_parent)
        p->m_descendantChanged = true;
}

// A text node gives its value, a parent the values of all text nodes below it joined in document
// order, any other node an empty string. An explicit stack stands in for recursion.
QString XNode::text() const
{
    if (auto* t = tryAs<XText>())
        return t->value().toString();
    auto* top = tryAs<XParent>();
    if (!top)
        return QString();
    QString out;
    std::vector<std::pair<const XParent*, size_t>> stack{{top, 0}};
    while (!stack.empty()) {
        auto& [parent, index] = stack.back();
        const auto& kids = parent->childNodes();
        if (index >= kids.size()) {
            stack.pop_back();
            continue;
        }
        const XNode* child = kids[index++].get();
        if (auto* t = child->tryAs<XText>())
            out += t->value();
        else if (auto* p = child->tryAs<XParent>())
            stack.emplace_back(p, 0);
    }
    return out;
}

QString XNode::toXmlString(const QString& declaration) const
{
    QString out;
    // Sized ahead, so that the text of a large part is not copied over and
    // over as it grows, nor held with room to spare: a node written as it was
    // read takes its span, a document about the text it was read from.
    if (unchanged())
        out.reserve(qsizetype(end() - start()));
    else if (kind() == Kind::document && source().size() > 0)
        out.reserve(source().size() + source().size() / 16);
    XmlTextOut text(out);
    text.replaceDeclaration(declaration);
    writeInto(text);
    return out;
}

// ---------------------------------------------------------------- ranges

XElement* XElementRange::iterator::operator*() const
{
    // The cast holds because settle() stops on elements only. An iterator equal to end() must not
    // be dereferenced.
    return static_cast<XElement*>(m_range->m_parent->childNodes()[m_index].get());
}

XElementRange::iterator& XElementRange::iterator::operator++()
{
    ++m_index;
    settle();
    return *this;
}

// Moves on from the current index, that index included, to the next matching element, or to
// SIZE_MAX, the index end() carries.
void XElementRange::iterator::settle()
{
    const auto& kids = m_range->m_parent->childNodes();
    while (m_index < kids.size()) {
        auto* e = kids[m_index]->tryAs<XElement>();
        if (e && e->isNamed(m_range->m_namespaceUri, m_range->m_localName))
            return;
        ++m_index;
    }
    m_index = SIZE_MAX;
}

XElementRange::iterator XElementRange::end() const
{
    iterator it;
    it.m_range = this;
    it.m_index = SIZE_MAX;
    return it;
}

// A list taken at one moment, for callers that change the children meanwhile. Iterating directly,
// removing the element at index 2 would shift the next one into its place, and the step to index 3
// would pass over it. The pointers do not keep the elements alive.
std::vector<XElement*> XElementRange::toVector() const
{
    return std::vector<XElement*>(begin(), end());
}

// Starts ahead of the first result and steps once, so the root itself is not among the elements
// returned.
XDescendants::iterator::iterator(const XParent* root)
{
    m_stack.emplace_back(root, 0);
    ++*this;
}

// The children of the current element are looked at only during this step, so it must still be
// alive then. At the end m_current stays null and the stack is empty.
XDescendants::iterator& XDescendants::iterator::operator++()
{
    // The current element (if any) is entered first: its children come next.
    if (m_current) {
        m_stack.emplace_back(m_current, 0);
        m_current = nullptr;
    }
    while (!m_stack.empty()) {
        auto& [parent, index] = m_stack.back();
        const auto& kids = parent->childNodes();
        if (index >= kids.size()) {
            m_stack.pop_back();
            continue;
        }
        if (auto* e = kids[index++]->tryAs<XElement>()) {
            m_current = e;
            return *this;
        }
    }
    return *this;
}

std::vector<XElement*> XDescendants::toVector() const
{
    return std::vector<XElement*>(begin(), end());
}

// ---------------------------------------------------------------- XParent

XParent::~XParent()
{
    // Children held elsewhere must not point at a parent that is gone.
    for (auto& child : m_kids)
        child->m_parent = nullptr;
}

// Comparing the parent first answers for a foreign node without searching the list.
std::optional<size_t> XParent::indexOf(const XNode& child) const
{
    if (child.m_parent != this)
        return std::nullopt;
    for (size_t i = 0; i < kids().size(); ++i)
        if (kids()[i].get() == &child)
            return i;
    return std::nullopt;
}

// The names are copied into the range, which can therefore outlive the views passed in.
XElementRange XParent::elements(QStringView namespaceUri, QStringView localName) const
{
    return XElementRange(this, namespaceUri.toString(), localName.toString());
}

// Looks at direct children only and returns the first match, or null.
XElement* XParent::element(QStringView namespaceUri, QStringView localName) const
{
    for (const auto& child : kids())
        if (auto* e = child->tryAs<XElement>(); e && e->isNamed(namespaceUri, localName))
            return e;
    return nullptr;
}

XElement* XParent::firstElement() const
{
    for (const auto& child : kids())
        if (auto* e = child->tryAs<XElement>())
            return e;
    return nullptr;
}

// Sets the parent pointer only; putting the handle into the child list is up to the caller. Both
// checks come before the write, so a refused node is left as it was. Climbing from this parent to
// the root finds the case where the node is this parent or one of its ancestors.
void XParent::adopt(XNode& node)
{
    if (node.m_parent)
        throw XmlStateError(kHasParent);
    for (const XNode* p = this; p; p = p->m_parent)
        if (p == &node)
            throw XmlStateError(kInsideItself);
    node.m_parent = this;
}

// An index equal to the number of children appends. The argument checks and adopt() come before
// the list is touched, so a refusal leaves both sides unchanged.
void XParent::insert(size_t index, XNodePtr node)
{
    if (!node)
        throw std::invalid_argument("null XML node");
    if (index > kids().size())
        throw std::out_of_range("child index out of range");
    adopt(*node);
    // Both arenas are marked, as a handle may now run from one tree to memory that belongs to
    // another, and destroy() must then follow handles one by one.
    noteShared();
    node->noteShared();
    kids().insert(arena(), index, std::move(node));
    markChanged();
}

// Hands the parent's handle to the caller; dropping the result destroys the node unless someone
// else holds it.
XNodePtr XParent::remove(XNode& node)
{
    const auto index = indexOf(node);
    if (!index)
        throw XmlStateError(kNotChild);
    // The removed node may outlive its document, so its arena must not be dropped whole with it.
    noteShared();
    // Moved out before erase(), so that the node does not lose what may be its last handle.
    XNodePtr owned = std::move(kids()[*index]);
    kids().erase(*index);
    owned->m_parent = nullptr;
    markChanged();
    return owned;
}

size_t XParent::removeWhere(const XElementTest& test)
{
    // Collected first, because removing shifts the indices the loop goes by. Each collected
    // element stays in the child list, and so alive, until its own turn.
    std::vector<XElement*> doomed;
    for (const auto& child : kids())
        if (auto* e = child->tryAs<XElement>(); e && test(*e))
            doomed.push_back(e);
    for (auto* e : doomed)
        remove(*e);
    return doomed.size();
}

// Finds the place behind the last child that ranks no later than the new name, else ahead of the
// first that ranks later, else the fallback. With the order a, b, c, d and the children a, b, d, a
// new c goes to index 2, and a new b also to 2, behind its equal. Children the order does not name
// are passed over.
size_t XParent::orderedIndex(QStringView namespaceUri, QStringView localName, XOrder order,
                             std::optional<size_t> fallback) const
{
    const auto rankOf = [&](QStringView ns, QStringView local) -> std::optional<size_t> {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].localName == local && order[i].namespaceUri == ns)
                return i;
        return std::nullopt;
    };
    // A name missing from the order goes to the end, whatever the fallback says.
    const auto a = rankOf(namespaceUri, localName);
    if (!a)
        return kids().size();
    std::optional<size_t> last;
    std::optional<size_t> first;
    for (size_t i = 0; i < kids().size(); ++i) {
        auto* e = kids()[i]->tryAs<XElement>();
        if (!e)
            continue;
        const auto j = rankOf(e->namespaceUri(), e->localName());
        if (!j)
            continue;
        if (*j <= *a)
            last = i;
        else if (!first)
            first = i;
    }
    if (last)
        return *last + 1;
    if (first)
        return *first;
    // A fallback past the children (noted before others were removed) is the end.
    return std::min(fallback.value_or(kids().size()), kids().size());
}

void XParent::insertOrdered(XElementPtr element, XOrder order)
{
    if (!element)
        throw std::invalid_argument("null XML node");
    // Found in a statement of its own: within the call below, the element could already have been
    // moved from when its names are read.
    const auto index = orderedIndex(element->namespaceUri(), element->localName(), order);
    insert(index, std::move(element));
}

// ---------------------------------------------------------------- XElement

XElement::XElement(QString name, QString namespaceUri, AttributeList attributes, std::vector<XNodePtr> children)
    : XElement(nullptr, std::move(name), std::move(namespaceUri), std::move(attributes), std::move(children))
{
}

// Without an arena the element goes on the heap; with one, it adds a count that keeps the arena
// alive for as long as the element exists.
XElementPtr XElement::make(XArena* arena, QString name, QString namespaceUri, AttributeList attributes,
                           std::vector<XNodePtr> children)
{
    if (!arena)
        return makeNode<XElement>(std::move(name), std::move(namespaceUri), std::move(attributes), std::move(children));
    void* memory = arena->allocate(sizeof(XElement), alignof(XElement));
    arena->retain();
    XElement* element;
    try {
        element = new (memory) XElement(arena, std::move(name), std::move(namespaceUri), std::move(attributes),
                                        std::move(children));
    } catch (...) {
        // Takes back the count for the element that never came to be; its memory simply stays
        // unused in the arena.
        arena->release();
        throw;
    }
    return XElementPtr(element);
}

// Stores the address of the name, and of the namespace unless it is empty, instead of copies, so
// both strings must live as long as the element, as those from XBuildArena::keep() in the same
// arena do. The arena must not be null here.
XElementPtr XElement::makeWithKeptName(XArena* arena, const QString& name, const QString& namespaceUri,
                                       AttributeList attributes, std::vector<XNodePtr> children)
{
    void* memory = arena->allocate(sizeof(XElement), alignof(XElement));
    arena->retain();
    XElement* element;
    try {
        element = new (memory) XElement(arena, &name, namespaceUri.isEmpty() ? &detail::kNoText : &namespaceUri,
                                        std::move(attributes), std::move(children));
    } catch (...) {
        arena->release();
        throw;
    }
    return XElementPtr(element);
}

XElement::XElement(XArena* arena, QString name, QString namespaceUri, AttributeList attributes,
                   std::vector<XNodePtr> children)
    : XParent(Kind::element, arena, -1, -1)
{
    // Has to run before the two own() calls: it reserves the block, with two slots for these
    // names, and reserve() refuses a store that is already in use. The -1 positions say that the
    // element has no place in a source text.
    takeContent(arena, 2, attributes, children);
    m_name = &own(std::move(name));
    m_namespaceUri = namespaceUri.isEmpty() ? &detail::kNoText : &own(std::move(namespaceUri));
}

XElement::XElement(XArena* arena, const QString* keptName, const QString* keptNamespaceUri,
                   AttributeList attributes, std::vector<XNodePtr> children)
    : XParent(Kind::element, arena, -1, -1), m_name(keptName), m_namespaceUri(keptNamespaceUri)
{
    takeContent(arena, 0, attributes, children);
}

// Fills a new element from lists given by the caller. `names` is the number of further strings the
// caller will put into the same block: two for an element that owns its names, none where they are
// kept elsewhere.
void XElement::takeContent(XArena* arena, size_t names, AttributeList& attributes, std::vector<XNodePtr>& children)
{
    // One block for every string and the attribute array.
    void* attributeMemory =
        m_own.reserve(names + 2 * attributes.size(), attributes.size() * sizeof(XAttribute), arena);
    if (attributeMemory)
        m_attributes.useStorage(attributeMemory, attributes.size());
    for (auto& entry : attributes) {
        // A repeated name keeps its first position and takes the last value: a=1, b=2, a=3 becomes
        // a=3, b=2. The slot reserved for the second name stays free.
        auto same = std::find_if(m_attributes.begin(), m_attributes.end(),
                                 [&](const XAttribute& a) { return *a.m_name == entry.first; });
        const QString& value = own(std::move(entry.second));
        if (same != m_attributes.end()) {
            same->setValue(value);
            same->m_newValue = &value;
            continue;
        }
        XAttribute& a = m_attributes.emplace_back(nullptr);
        a.m_name = &own(std::move(entry.first));
        a.setValue(value);
        // The value at creation and the new value share one string here; setAttribute() checks for
        // that before it writes over a new value in place.
        a.m_newValue = &value;
    }
    // Check every child before adopting any, so a failure leaves them as they were.
    for (const auto& child : children) {
        if (!child)
            throw std::invalid_argument("null XML node");
        if (child->parent())
            throw XmlStateError(kHasParent);
    }
    kids().reserve(arena, children.size());
    for (auto& child : children) {
        adopt(*child);
        kids().push_back(arena, std::move(child));
    }
}

// Gives up the builder's own count only. Elements made through it hold counts of their own and can
// outlive the builder, along with the strings kept in the arena.
XBuildArena::~XBuildArena()
{
    if (m_arena)
        m_arena->release();
}

// The arena is made on first use, so a builder that makes nothing allocates nothing.
XArena* XBuildArena::arena()
{
    if (!m_arena) {
        m_arena = XArena::create();
        // Its nodes are held one by one, never dropped as one document.
        m_arena->markShared();
    }
    return m_arena;
}

XElementPtr XBuildArena::element(QString name, QString namespaceUri, XElement::AttributeList attributes,
                                 std::vector<XNodePtr> children)
{
    return XElement::make(arena(), std::move(name), std::move(namespaceUri), std::move(attributes),
                          std::move(children));
}

// The reference stays good as long as the arena, which makes it fit for the element() overload
// that takes pointers. Names that recur need storing only once that way.
const QString& XBuildArena::keep(QString s)
{
    return arena()->keep(std::move(s));
}

XElementPtr XBuildArena::element(const QString* keptName, const QString* keptNamespaceUri,
                                 XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    return XElement::makeWithKeptName(arena(), *keptName, *keptNamespaceUri, std::move(attributes),
                                      std::move(children));
}

// For elements read from a text: the start is known, the end is still -1. The two names are
// neither copied nor owned and must outlive the element.
XElement::XElement(XSourceKey, XArena* arena, int64_t start, const QString* name, const QString* namespaceUri)
    : XParent(Kind::element, arena, start, -1),
      m_name(name),
      m_namespaceUri(namespaceUri)
{
}

// The prefix plays no part. The local name is compared first; then equal addresses settle the
// namespace without comparing characters, which works where elements share one kept string.
bool XElement::isNamed(QStringView namespaceUri, QStringView localName) const
{
    if (!detail::hasLocalPart(*m_name, localName))
        return false;
    const QString& uri = *m_namespaceUri;
    return (uri.size() == namespaceUri.size() && uri.constData() == namespaceUri.data()) || uri == namespaceUri;
}

// The nearest declaration wins, going from this element upwards. An empty prefix asks for the
// default namespace. The result is empty both for an unknown prefix and for one whose nearest
// declaration has an empty value, and in the latter case outer declarations are not consulted.
QString XElement::namespaceOf(QStringView prefix) const
{
    if (prefix == u"xml")
        return kXmlNamespace;
    for (const XNode* node = this; node; node = node->parent()) {
        auto* e = node->tryAs<XElement>();
        if (!e)
            break;
        for (const auto& a : e->attrs()) {
            if (a.removed())
                continue;
            const QString& name = a.name();
            // The 6 is the length of "xmlns:", so the prefix "w" is compared only with names of 7
            // characters.
            const bool hit = prefix.isEmpty() ? name == u"xmlns"
                                              : (name.size() == prefix.size() + 6 && name.startsWith(u"xmlns:")
                                                 && QStringView(name).mid(6) == prefix);
            if (hit)
                return a.currentValue().isEmpty() ? QString() : a.currentValue().toString();
        }
    }
    return QString();
}

// Gives only real prefixes, never the default namespace, since an attribute without a prefix
// belongs to no namespace.
std::optional<QString> XElement::prefixOf(QStringView uri) const
{
    if (uri == kXmlNamespace)
        return QStringLiteral("xml");
    if (uri.isEmpty())
        return std::nullopt;
    for (const XNode* node = this; node; node = node->parent()) {
        auto* e = node->tryAs<XElement>();
        if (!e)
            break;
        for (const auto& a : e->attrs()) {
            if (a.removed() || !a.name().startsWith(u"xmlns:") || a.currentValue() != uri)
                continue;
            const QStringView prefix = QStringView(a.name()).mid(6);
            // A nearer element may have bound the same prefix to something else. If an outer
            // element has xmlns:a="u" and this one xmlns:a="v", asking for u finds a on the outer
            // one, but a means v here, so the search goes on.
            if (namespaceOf(prefix) == uri)
                return prefix.toString();
        }
    }
    return std::nullopt;
}

// Passes over attributes marked as removed and over namespace declarations, so neither can be read
// or set through the lookups built on it.
const XAttribute* XElement::attributeNode(QStringView namespaceUri, QStringView localName) const
{
    for (const auto& a : attrs()) {
        if (a.removed() || !detail::hasLocalPart(a.name(), localName) || a.namespaceUri() != namespaceUri)
            continue;
        if (!a.isNamespaceDeclaration())
            return &a;
    }
    return nullptr;
}

XAttribute* XElement::liveAttribute(QStringView namespaceUri, QStringView localName)
{
    return const_cast<XAttribute*>(attributeNode(namespaceUri, localName));
}

// nullopt means the attribute is absent; one that is present with an empty value gives an empty
// string.
std::optional<QString> XElement::attribute(QStringView namespaceUri, QStringView localName) const
{
    const auto* a = attributeNode(namespaceUri, localName);
    return a ? std::optional<QString>(a->currentValue().toString()) : std::nullopt;
}

// Finds attributes written as "p:x" that carry no namespace, since lists given to takeContent()
// hold names only. The prefix is judged by what it is bound to at this moment; when it is bound to
// nothing, it matches if it equals the prefix the caller would use.
const XAttribute* XElement::findMemoryAttribute(QStringView namespaceUri, QStringView localName,
                                                QStringView prefix) const
{
    for (const auto& a : attrs()) {
        if (a.removed() || !a.namespaceUri().isEmpty() || a.isNamespaceDeclaration() || a.localName() != localName)
            continue;
        const QStringView p = a.prefix();
        if (p.isEmpty())
            continue;
        const QString bound = namespaceOf(p);
        if (bound == namespaceUri || (bound.isEmpty() && p == prefix))
            return &a;
    }
    return nullptr;
}

// Returns whether anything changed. An existing attribute is edited in place; otherwise one is
// appended, along with a declaration on this element if the namespace has no usable prefix yet.
// Both argument errors are thrown before anything is added.
bool XElement::setAttribute(QStringView namespaceUri, QStringView localName, const QString& value,
                            QStringView prefix)
{
    const XAttribute* found = attributeNode(namespaceUri, localName);
    if (!found && !namespaceUri.isEmpty())
        found = findMemoryAttribute(namespaceUri, localName, prefix);
    if (found) {
        // Setting the same value leaves the node unmarked, so it still counts as unchanged.
        if (found->currentValue() == value)
            return false;
        auto* edited = const_cast<XAttribute*>(found);
        // A new value set before is replaced in place, unless the attribute's
        // value at creation shares its text.
        if (edited->m_newValue && reinterpret_cast<const char16_t*>(edited->m_newValue->utf16()) != edited->m_valueData)
            *const_cast<QString*>(edited->m_newValue) = value;
        else
            edited->m_newValue = &own(value);
        markChanged();
        return true;
    }
    const auto fresh = [&](QString name, const QString* ns) {
        const QString& kept = own(value);
        XAttribute& a = attrs().emplace_back(arena());
        a.m_name = &own(std::move(name));
        a.m_namespaceUri = ns;
        a.setValue(kept);
        a.m_newValue = &kept;
    };
    if (namespaceUri.isEmpty()) {
        fresh(localName.toString(), &detail::kNoText);
    } else {
        QString usePrefix;
        // A prefix already bound to the namespace here is used in preference to the one the caller
        // passed.
        if (auto bound = prefixOf(namespaceUri)) {
            usePrefix = *bound;
        } else {
            if (prefix.isEmpty())
                throw XmlArgumentError(("sem prefixo para " + namespaceUri.toString()).toStdString());
            // prefixOf() found nothing for this namespace, so a prefix that is bound must mean a
            // different one; declaring it again here would change the meaning of names below that
            // rely on it.
            if (!namespaceOf(prefix).isEmpty())
                throw XmlArgumentError(
                    ("o prefixo " + prefix.toString() + " já quer dizer outra coisa aqui").toStdString());
            usePrefix = prefix.toString();
            const QString& uri = own(namespaceUri.toString());
            XAttribute& decl = attrs().emplace_back(arena());
            decl.m_name = &own(QStringLiteral("xmlns:") + usePrefix);
            decl.m_namespaceUri = &kXmlnsNamespace;
            decl.setValue(uri);
            decl.m_newValue = &uri;
        }
        fresh(usePrefix + u':' + localName.toString(), &own(namespaceUri.toString()));
    }
    markChanged();
    return true;
}

// The attribute stays in the list, flagged, and lookups pass over it. Setting the same name
// afterwards therefore appends a new attribute instead of reviving this one.
bool XElement::removeAttribute(QStringView namespaceUri, QStringView localName)
{
    XAttribute* a = liveAttribute(namespaceUri, localName);
    if (!a)
        return false;
    a->m_removed = true;
    markChanged();
    return true;
}

// Returns the handle of the child that was replaced. Putting a child in its own place returns it
// without marking a change.
XNodePtr XElement::replaceChild(XNode& oldChild, XNodePtr newChild)
{
    if (!newChild)
        throw std::invalid_argument("null XML node");
    const auto index = indexOf(oldChild);
    if (!index)
        throw XmlStateError(kNotChild);
    if (newChild.get() == &oldChild)
        return newChild; // already in its place
    // Comes before the exchange, so that a node refused for having a parent or for containing this
    // element leaves the old child in place.
    adopt(*newChild);
    noteShared();
    newChild->noteShared();
    XNodePtr old = std::exchange(kids()[*index], std::move(newChild));
    release(*old);
    markChanged();
    return old;
}

// Removes every child, elements included, and from the back, so no remaining handles need to
// shift. An empty text still leaves one text node behind.
void XElement::setText(const QString& text)
{
    while (!kids().empty())
        remove(*kids().back());
    append(makeNode<XText>(text));
}

void XElement::replaceChildren(const XElementTest& test, std::vector<XElementPtr> newElements, XOrder order)
{
    // Checked before any removal, so a bad list does not cost the element its present children.
    for (const auto& e : newElements) {
        if (!e)
            throw std::invalid_argument("null XML node");
        if (e->parent())
            throw XmlStateError(kHasParent);
    }
    std::optional<size_t> firstIndex;
    std::vector<XElement*> doomed;
    for (size_t i = 0; i < kids().size(); ++i) {
        auto* e = kids()[i]->tryAs<XElement>();
        if (e && test(*e)) {
            if (!firstIndex)
                firstIndex = i;
            doomed.push_back(e);
        }
    }
    for (auto* e : doomed)
        remove(*e);
    // Only children from this index on were removed, so it still marks the same spot. From a, m,
    // b, m both m go and the fallback is 1, between a and b; it counts when the order ranks none
    // of the remaining children.
    const size_t fallback = firstIndex.value_or(kids().size());
    for (auto& e : newElements) {
        // Worked out anew for each element, so it sees those already inserted; elements of equal
        // rank end up in the order given.
        const auto index = orderedIndex(e->namespaceUri(), e->localName(), order, fallback);
        insert(index, std::move(e));
    }
}

// Makes a detached deep copy on the heap, whatever memory this element is in. Children that are
// neither elements nor text are left out, and a prefix declared only on an ancestor is not
// declared in the copy. The recursion goes as deep as the elements are nested.
XElementPtr XElement::copy() const
{
    AttributeList attrs;
    for (const auto& a : attributes())
        attrs.emplace_back(a.name(), a.currentValue().toString());
    auto out = makeNode<XElement>(*m_name, *m_namespaceUri, std::move(attrs));
    out->kids().reserve(nullptr, kids().size());
    for (const auto& child : kids()) {
        XNodePtr c;
        if (auto* e = child->tryAs<XElement>())
            c = e->copy();
        else if (auto* t = child->tryAs<XText>())
            c = makeNode<XText>(t->value().toString());
        else
            continue;
        out->adopt(*c);
        out->kids().push_back(nullptr, std::move(c));
    }
    return out;
}

// ---------------------------------------------------------------- XDocument

XDocument::XDocument(QString text, std::vector<XNodePtr> children)
    : XParent(Kind::document, 0, text.size()), m_ownText(std::move(text))
{
    adoptAll(std::move(children));
}

// The document spans the whole text, which stays in the arena, where its nodes find it through
// source().
XDocument::XDocument(XSourceKey, XArena* arena, std::vector<XNodePtr> children)
    : XParent(Kind::document, arena, 0, arena->text.size())
{
    adoptAll(std::move(children));
}

// Exchanges the text that source() gives, leaving the former one in the argument. The nodes'
// offsets are not adjusted, so the new text must have the same units at the same places, as the
// narrow and the wide form of one text do.
void XDocument::swapText(XSource& text)
{
    std::swap(arena() ? arena()->text : m_ownText, text);
}

// Unlike takeContent(), this does not test for null, so each child must be a real node. Nothing is
// marked as changed, as these children are what the document starts out with.
void XDocument::adoptAll(std::vector<XNodePtr> children)
{
    kids().reserve(arena(), children.size());
    for (auto& child : children)
        kids().push_back(arena(), std::move(child));
    for (auto& child : kids())
        adopt(*child);
}

} // namespace pellavo::formats
