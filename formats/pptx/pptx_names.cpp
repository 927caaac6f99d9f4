/*
 * Turns namespace URIs and local names into prefixed names, and those into elements for PPTX
 * parts. A URI is resolved to a prefix once and remembered; when there is a root element, its own
 * binding is reused or a new declaration is put on it. From there the two modes part: with a root,
 * names come from a per-thread store and elements are ordinary nodes, while without one both names
 * and elements come from the arena, where elements of one name share a single kept string. Small
 * tables of recent names sit in front of both paths, and a miss there only costs a slower lookup.
 */
#include "formats/pptx/pptx_names.h"

#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace pellavo::formats {

namespace {

// The prefixes a fresh part uses for the namespaces writers meet most.
QStringView usualPptxPrefix(const QString& uri)
{
    struct Usual {
        const QString* uri;
        QStringView prefix;
    };
    static const std::array<Usual, 8> usual{{
        {&PptxNamespaces::p, u"p"},
        {&PptxNamespaces::a, u"a"},
        {&PptxNamespaces::r, u"r"},
        {&PptxNamespaces::mc, u"mc"},
        {&PptxNamespaces::p14, u"p14"},
        {&PptxNamespaces::a14, u"a14"},
        {&PptxNamespaces::a16, u"a16"},
        {&PptxNamespaces::adec, u"adec"},
    }};
    for (const auto& entry : usual)
        if (*entry.uri == uri)
            return entry.prefix;
    // An empty view tells prefixOf to number a prefix itself.
    return {};
}

// With is_transparent on both the hash and the equality, the set can be searched by a view, so no
// QString is allocated just to ask. This relies on qHash giving a view and a QString of the same
// text the same value.
struct NameViewHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return qHash(text); }
};
struct NameViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// prefix + ':' + localName. Writers name the same few hundred elements over
// and over, so each thread keeps the names it made and hands out shared
// copies, which cost no allocation; past a bound (names read from documents
// could be endless) new names are simply made.
QString internedQualifiedName(const QString& prefix, QStringView localName)
{
    constexpr qsizetype kLongest = 96;
    constexpr size_t kMaxNames = 8192;
    const qsizetype size = prefix.size() + 1 + localName.size();
    const auto make = [&] {
        QString name;
        name.reserve(size);
        name += prefix;
        name += u':';
        name += localName;
        return name;
    };
    // This test also guards the stack buffer below, which holds exactly kLongest units.
    if (size > kLongest)
        return make();
    // The few dozen names of one writer come round again and again: a small
    // table of the latest ones, compared by their parts, is asked first.
    struct RecentName {
        QString prefix;
        QString localName;
        QString name;
    };
    constexpr size_t kRecent = 256;
    thread_local std::array<RecentName, kRecent> recent;
    // Only the prefix's length enters the slot, so "a" and "p" with "off" both land on (3*131 +
    // 111*31 + 102*7 + 1) % 256 = 197 and replace each other. That is harmless because both parts
    // are compared before an entry is used. An empty local name has no front or back to read,
    // hence slot 0.
    const size_t slot = localName.isEmpty() ? 0
                                            : (size_t(localName.size()) * 131 + localName.front().unicode() * 31
                                               + localName.back().unicode() * 7 + size_t(prefix.size()))
            % kRecent;
    RecentName& entry = recent[slot];
    if (!localName.isEmpty() && entry.localName == localName && entry.prefix == prefix)
        return entry.name;
    char16_t buffer[kLongest];
    std::copy_n(prefix.utf16(), prefix.size(), buffer);
    buffer[prefix.size()] = u':';
    std::copy_n(localName.utf16(), localName.size(), buffer + prefix.size() + 1);
    const QStringView wanted(buffer, size);
    thread_local std::unordered_set<QString, NameViewHash, NameViewEqual> names;
    const auto remember = [&](const QString& name) {
        // Empty local names are never stored, as an unfilled entry has empty parts too and could
        // not be told from them.
        if (!localName.isEmpty())
            entry = RecentName{prefix, localName.toString(), name};
        return name;
    };
    if (const auto found = names.find(wanted); found != names.end())
        return remember(*found);
    QString name = make();
    // Once the set is full a new name still enters the recent table, so repeated use stays cheap.
    if (names.size() < kMaxNames)
        names.insert(name);
    return remember(name);
}

bool declaresPrefix(const XElement& element, QStringView prefix)
{
    for (const auto& attribute : element.attributes())
        if (attribute.isNamespaceDeclaration() && attribute.prefix() == u"xmlns" && attribute.localName() == prefix)
            return true;
    return false;
}

} // namespace

struct PptxNames::KeptNames {
    struct ViewHash {
        size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    static constexpr size_t kRecent = 64;
    std::array<RecentKeptName, kRecent> recent;
    std::unordered_map<QStringView, KeptName, ViewHash> byName; // keys view the kept names
    std::vector<std::pair<QString, const QString*>> uris;       // URI to its kept copy
};

PptxNames::PptxNames(XElement* root) : m_root(root) {}
// The move members and the destructor are defined here, after KeptNames is complete, because
// destroying the owned tables needs the full type.
PptxNames::PptxNames(PptxNames&&) noexcept = default;
PptxNames& PptxNames::operator=(PptxNames&&) noexcept = default;
PptxNames::~PptxNames() = default;

PptxNames::KeptName PptxNames::keptName(const QString& namespaceUri, QStringView localName)
{
    if (!m_kept)
        m_kept = std::make_unique<KeptNames>();
    const size_t slot = localName.isEmpty() ? 0
                                            : (size_t(localName.size()) * 131 + localName.front().unicode() * 31
                                               + localName.back().unicode() * 7)
            % KeptNames::kRecent;
    RecentKeptName& entry = m_kept->recent[slot];
    // The URI is compared by address, not text. The entry holds a share of the string, so that
    // address cannot pass to another URI meanwhile; an equal URI stored elsewhere just takes the
    // longer way below. The name check rejects slots not yet filled.
    if (entry.kept.name && entry.uri.constData() == namespaceUri.constData()
        && entry.uri.size() == namespaceUri.size() && entry.localName == localName)
        return entry.kept;
    const QString& prefix = prefixRef(namespaceUri);
    char16_t buffer[128];
    const qsizetype size = prefix.size() + 1 + localName.size();
    KeptName kept;
    // Names longer than the buffer skip this lookup and are made below.
    if (size_t(size) <= std::size(buffer)) {
        std::copy_n(prefix.utf16(), prefix.size(), buffer);
        buffer[prefix.size()] = u':';
        std::copy_n(localName.utf16(), localName.size(), buffer + prefix.size() + 1);
        if (const auto found = m_kept->byName.find(QStringView(buffer, size)); found != m_kept->byName.end())
            kept = found->second;
    }
    if (!kept.name) {
        kept.name = &m_arena.keep(qualify(namespaceUri, localName));
        for (const auto& [uri, copy] : m_kept->uris)
            if (uri == namespaceUri)
                kept.namespaceUri = copy;
        if (!kept.namespaceUri) {
            kept.namespaceUri = &m_arena.keep(namespaceUri);
            m_kept->uris.emplace_back(namespaceUri, kept.namespaceUri);
        }
        // The key must view the arena's string, not the buffer, which is gone on return.
        m_kept->byName.emplace(QStringView(*kept.name), kept);
    }
    entry.uri = namespaceUri;
    // Cut from the kept name rather than taken from the argument, whose text may not outlive the
    // call: "p:sp" with prefix "p" gives "sp" from position 2.
    entry.localName = QStringView(*kept.name).mid(prefix.size() + 1);
    entry.kept = kept;
    return kept;
}

QString PptxNames::prefixOf(const QString& namespaceUri)
{
    if (namespaceUri.isEmpty())
        throw XmlArgumentError("sem espaço de nomes não há prefixo");
    if (const auto cached = m_prefixes.find(namespaceUri); cached != m_prefixes.end())
        return cached->second;

    const QStringView usual = usualPptxPrefix(namespaceUri);
    // The number is the count of URIs resolved so far, so after two of them an unknown one gets
    // "ns2". The count grows with each URI, which keeps numbered prefixes distinct even without a
    // root to check against.
    QString prefix = usual.isEmpty() ? QStringLiteral("ns") + model::intText(int64_t(m_prefixes.size()))
                                     : usual.toString();
    if (m_root) {
        // A binding the part already has wins over the usual prefix, so no second one is declared
        // for the same URI.
        if (auto bound = m_root->prefixOf(namespaceUri)) {
            prefix = std::move(*bound);
        } else {
            // A prefix the part already uses for something else would rename
            // that namespace's elements in scope: number ours instead.
            // So would a second declaration of a prefix the root declares
            // empty: the attribute would be there twice.
            const QString base = prefix;
            // Numbers are added to the base, not to the last attempt: with "p" and "p1" taken the
            // result is "p2", not "p12".
            for (int64_t n = 1; !m_root->namespaceOf(prefix).isEmpty() || declaresPrefix(*m_root, prefix); ++n)
                prefix = base + model::intText(n);
            m_root->putAttr(QString(QStringLiteral("xmlns:") + prefix), namespaceUri);
        }
    }
    m_prefixes.emplace(namespaceUri, prefix);
    return prefix;
}

const QString& PptxNames::prefixRef(const QString& namespaceUri)
{
    // The same text data is the same URI, without hashing it.
    if (m_lastPrefix && m_lastUri.constData() == namespaceUri.constData() && m_lastUri.size() == namespaceUri.size())
        return *m_lastPrefix;
    (void)prefixOf(namespaceUri);
    // prefixOf has just stored the URI, so the find below cannot miss. It throws on an empty URI
    // before the remembered pair is touched.
    m_lastUri = namespaceUri;
    m_lastPrefix = &m_prefixes.find(namespaceUri)->second;
    return *m_lastPrefix;
}

QString PptxNames::qualify(const QString& namespaceUri, QStringView localName)
{
    return internedQualifiedName(prefixRef(namespaceUri), localName);
}

XElementPtr PptxNames::element(const QString& namespaceUri, QStringView localName,
                               XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    // Rooted elements carry their own name and URI; the arena's get pointers to kept strings.
    if (m_root)
        return makeNode<XElement>(qualify(namespaceUri, localName), namespaceUri, std::move(attributes),
                                  std::move(children));
    const KeptName kept = keptName(namespaceUri, localName);
    return m_arena.element(kept.name, kept.namespaceUri, std::move(attributes), std::move(children));
}

XElementPtr PptxNames::a(QStringView localName, XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    return element(PptxNamespaces::a, localName, std::move(attributes), std::move(children));
}

XElementPtr PptxNames::p(QStringView localName, XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    return element(PptxNamespaces::p, localName, std::move(attributes), std::move(children));
}

// Gives a name, not an element, for attributes such as r:id. With a root, asking for it may add
// the namespace declaration there.
QString PptxNames::r(QStringView localName)
{
    return qualify(PptxNamespaces::r, localName);
}

} // namespace pellavo::formats
