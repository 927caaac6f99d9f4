/*
 * Gives equal formatting one shared style element under a fresh name. nameFor turns a StyleSpec
 * into its canonical key and looks it up in an index of the family, built from the container on
 * first use; a hit returns the known name, a miss takes a new name, builds the element and inserts
 * it. List styles take the same path through listStyleName, keyed by their child elements. The
 * indexes and number counters do not watch the container, so a style removed from it has to be
 * reported through forget.
 */
#include "formats/odp/auto_style_pool.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/xml/xml_copies.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace pellavo::formats {

namespace {

// The rank decides where StyleSpec::group inserts a group; fromElement keeps style children ranked
// -1 as extras.
int poolGroupPlace(QStringView localName)
{
    if (localName == u"drawing-page-properties")
        return 0;
    if (localName == u"graphic-properties")
        return 1;
    if (localName == u"paragraph-properties")
        return 2;
    if (localName == u"text-properties")
        return 3;
    return -1;
}

bool poolIsDeclaration(QStringView name)
{
    return name == u"xmlns" || name.startsWith(u"xmlns:");
}

void poolAppendSorted(QString& key, const OdfNames::Attributes& attributes)
{
    // Sorts pointers, so the spec keeps its own attribute order for writing and only the key is
    // independent of it.
    std::vector<const std::pair<QString, QString>*> sorted;
    sorted.reserve(attributes.size());
    for (const auto& entry : attributes)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : sorted) {
        key += QChar(0x2);
        key += entry->first;
        key += u'=';
        key += entry->second;
    }
}

} // namespace

std::optional<QString> StyleGroup::set(const QString& name, std::optional<QString> value)
{
    if (!value) {
        std::erase_if(attributes, [&](const auto& entry) { return entry.first == name; });
        return std::nullopt;
    }
    putOrdered(attributes, name, *value);
    return value;
}

std::optional<QString> StyleGroup::get(const QString& name) const
{
    for (const auto& entry : attributes)
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}

void StyleGroup::removeAll(const std::vector<QString>& names)
{
    for (const QString& name : names)
        set(name, std::nullopt);
}

void StyleGroup::removeChildren(QStringView namespaceUri, QStringView localName)
{
    std::erase_if(children, [&](const XElementPtr& child) { return child->isNamed(namespaceUri, localName); });
}

void StyleGroup::putChild(QStringView namespaceUri, QStringView localName, XElementPtr element)
{
    // The old children go first, so the new one lands at the end of the list, not in their place.
    removeChildren(namespaceUri, localName);
    if (element)
        children.push_back(std::move(element));
}

StyleGroup* StyleSpec::groupNamed(QStringView localName)
{
    for (StyleGroup& group : groups)
        if (group.localName == localName)
            return &group;
    return nullptr;
}

StyleGroup& StyleSpec::group(QStringView localName, OdfNames& names)
{
    if (StyleGroup* found = groupNamed(localName))
        return *found;
    const int place = poolGroupPlace(localName);
    // Inserts before the first group of higher rank: between drawing-page-properties (0) and
    // text-properties (3), paragraph-properties (2) goes in the middle. The insertion can move the
    // vector's elements, so pointers and references to groups obtained earlier must not be used
    // afterwards.
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const StyleGroup& group) { return poolGroupPlace(group.localName) > place; });
    return *groups.insert(at, StyleGroup(names.styleName(localName), localName.toString()));
}

// Family and parent do not count: a spec that only names a parent is empty.
bool StyleSpec::isEmpty() const
{
    return attributes.empty() && extras.empty() &&
           std::all_of(groups.begin(), groups.end(), [](const StyleGroup& group) { return group.isEmpty(); });
}

// The spec gets clones of the child elements, so spending it in toElement leaves the source
// element whole. The style's name is not taken over, so styles that differ only in name give equal
// keys.
StyleSpec StyleSpec::fromElement(const XElement& element)
{
    StyleSpec spec(element.odfAttr(kOdfStyleNs, u"family").value_or(QString()),
                   element.odfAttr(kOdfStyleNs, u"parent-style-name"));
    for (const XAttribute& a : element.attributes()) {
        if (a.isNamespaceDeclaration())
            continue;
        // A prefixed attribute may carry no namespace of its own; the prefix is then looked up on
        // the element, and if that gives nothing either, the literal prefix "style" is accepted
        // below.
        const QString uri = a.namespaceUri().isEmpty() && !a.prefix().isEmpty()
                                ? element.namespaceOf(a.prefix())
                                : a.namespaceUri();
        const bool styleNs = uri == kOdfStyleNs || (uri.isEmpty() && a.prefix() == u"style");
        if (styleNs && (a.localName() == u"name" || a.localName() == u"family" || a.localName() == u"parent-style-name"))
            continue;
        spec.attributes.emplace_back(a.name(), a.currentValue().toString());
    }
    for (const XNodePtr& node : element.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        const bool styleNs = child->namespaceUri() == kOdfStyleNs;
        if (styleNs && poolGroupPlace(child->localName()) >= 0) {
            StyleGroup group(child->name(), child->localName().toString());
            for (const XAttribute& a : child->attributes())
                if (!poolIsDeclaration(a.name()))
                    group.attributes.emplace_back(a.name(), a.currentValue().toString());
            for (const XNodePtr& grand : child->childNodes())
                if (const XElement* e = grand->tryAs<XElement>())
                    group.children.push_back(XmlCopies::clone(*e));
            spec.groups.push_back(std::move(group));
        } else {
            spec.extras.push_back(XmlCopies::clone(*child));
        }
    }
    return spec;
}

// Control characters mark off the parts; XML 1.0 text cannot contain them, so values parsed from
// such a file cannot imitate a separator. Family "text" without a parent and with
// fo:color="#ff0000" gives "text", 0x1, 0x2, "fo:color=#ff0000". A missing parent and an empty one
// give the same key.
QString StyleSpec::canonicalKey() const
{
    QString key = family;
    key += QChar(0x1);
    key += parent.value_or(QString());
    poolAppendSorted(key, attributes);
    for (const StyleGroup& group : groups) {
        if (group.isEmpty())
            continue;
        key += QChar(0x3);
        key += group.localName;
        poolAppendSorted(key, group.attributes);
        for (const XElementPtr& child : group.children) {
            key += QChar(0x4);
            key += XmlCopies::canonical(*child);
        }
    }
    for (const XElementPtr& extra : extras) {
        key += QChar(0x5);
        key += XmlCopies::canonical(*extra);
    }
    return key;
}

XElementPtr StyleSpec::toElement(const QString& name, OdfNames& names, const std::optional<QString>& displayName)
{
    OdfNames::Attributes attrs;
    attrs.emplace_back(names.styleName(u"name"), name);
    if (displayName)
        attrs.emplace_back(names.styleName(u"display-name"), *displayName);
    attrs.emplace_back(names.styleName(u"family"), family);
    if (parent)
        attrs.emplace_back(names.styleName(u"parent-style-name"), *parent);
    for (const auto& [attrName, value] : attributes)
        putOrdered(attrs, attrName, value);
    std::vector<XNodePtr> children;
    for (StyleGroup& group : groups) {
        if (group.isEmpty())
            continue;
        std::vector<XNodePtr> grand(group.children.begin(), group.children.end());
        children.push_back(
            makeNode<XElement>(group.qualifiedName, kOdfStyleNs, group.attributes, std::move(grand)));
        // The new element holds these children now; a second call on the same spec would write the
        // group without them.
        group.children.clear();
    }
    for (XElementPtr& extra : extras)
        children.push_back(std::move(extra));
    extras.clear();
    return names.element(kOdfStyleNs, u"style", std::move(attrs), std::move(children));
}

AutoStylePool::AutoStylePool(XElement& container, OdfNames& names, bool inStyles, std::set<QString> reserved)
    : m_container(&container), m_names(&names), m_inStyles(inStyles), m_reserved(std::move(reserved))
{
}

QString AutoStylePool::familyPrefix(QStringView family)
{
    static const std::pair<const char16_t*, const char16_t*> table[] = {
        {u"graphic", u"gr"},      {u"presentation", u"pr"}, {u"paragraph", u"P"},   {u"text", u"T"},
        {u"drawing-page", u"dp"}, {u"table-column", u"co"}, {u"table-row", u"ro"}, {u"table-cell", u"ce"},
    };
    for (const auto& [name, base] : table)
        if (family == name)
            return QString::fromUtf16(base);
    return QStringLiteral("st");
}

std::unordered_map<QString, QString>& AutoStylePool::familyIndex(const QString& family)
{
    auto found = m_families.find(family);
    if (found != m_families.end())
        return found->second;
    // The entry exists before the scan, so a family without styles is scanned only once.
    // References into a std::map stay valid when other families are added.
    auto& index = m_families[family];
    for (const XElement* style : m_container->elements(kOdfStyleNs, u"style")) {
        const auto name = style->odfAttr(kOdfStyleNs, u"name");
        if (!name || style->odfAttr(kOdfStyleNs, u"family") != family)
            continue;
        // The first of several equal styles wins: if P1 and a later P4 have the same key, P1 is
        // given out.
        index.try_emplace(StyleSpec::fromElement(*style).canonicalKey(), *name);
    }
    return index;
}

QString AutoStylePool::nameFor(StyleSpec& spec)
{
    auto& index = familyIndex(spec.family);
    // The key must be taken before toElement, which empties the spec's children; taken later, it
    // could describe a different style.
    QString key = spec.canonicalKey();
    if (const auto found = index.find(key); found != index.end()) {
        // The name is in use again, so it must not stay listed as released.
        released.erase({spec.family, found->second});
        return found->second;
    }
    const QString name = freshName((m_inStyles ? QStringLiteral("M") : QString()) + familyPrefix(spec.family));
    XElementPtr element = spec.toElement(name, *m_names);
    // Finds the place after the last style:style child: with children style, style, list-style,
    // the new one goes in at 2, before the list style. With no style present it goes first.
    size_t at = 0;
    const XNodeList& children = m_container->childNodes();
    for (size_t i = 0; i < children.size(); ++i)
        if (const XElement* e = children[i]->tryAs<XElement>(); e && e->isNamed(kOdfStyleNs, u"style"))
            at = i + 1;
    m_container->insert(at, std::move(element));
    index.emplace(std::move(key), name);
    ++m_added;
    return name;
}

void AutoStylePool::forget(const QString& family, const QString& name)
{
    // A family not indexed yet has nothing to forget, as its index will be built from what the
    // container holds by then. An indexed one would go on giving out a name whose element is gone.
    const auto found = m_families.find(family);
    if (found == m_families.end())
        return;
    std::erase_if(found->second, [&name](const auto& entry) { return entry.second == name; });
}

// The first call for a base scans the container's child elements, whatever their kind or family;
// later calls only count on. With gr1 and gr7 present and gr8 reserved, base "gr" starts at 8,
// moves to 9, returns gr9 and stores 10 for the next call.
QString AutoStylePool::freshName(const QString& base)
{
    auto next = m_nextNumber.find(base);
    if (next == m_nextNumber.end()) {
        int64_t start = 1;
        for (const XNodePtr& node : m_container->childNodes()) {
            const XElement* e = node->tryAs<XElement>();
            if (!e)
                continue;
            const QString name = e->odfAttr(kOdfStyleNs, u"name").value_or(QString());
            if (!name.startsWith(base) || name.size() == base.size())
                continue;
            const QStringView digits = QStringView(name).mid(base.size());
            if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                continue;
            // Digit runs too long for a number are passed over.
            const std::string ascii = digits.toLatin1().toStdString();
            int64_t number = 0;
            const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
            // The largest value is left out so that number + 1 cannot overflow.
            if (res.ec == std::errc() && number < INT64_MAX)
                start = std::max(start, number + 1);
        }
        next = m_nextNumber.emplace(base, start).first;
    }
    int64_t number = next->second;
    QString name = base + QString::number(number);
    while (m_reserved.count(name)) {
        ++number;
        name = base + QString::number(number);
    }
    next->second = number + 1;
    return name;
}

// Neither the list style's name nor its other attributes enter the key, so a probe built under a
// different name still matches.
QString AutoStylePool::listStyleKey(const XElement& listStyle)
{
    QString key;
    bool first = true;
    for (const XNodePtr& node : listStyle.childNodes()) {
        const XElement* e = node->tryAs<XElement>();
        if (!e)
            continue;
        if (!first)
            key += QChar(0x1);
        first = false;
        key += XmlCopies::canonical(*e);
    }
    return key;
}

QString AutoStylePool::listStyleName(const std::function<XElementPtr(const QString&)>& builder)
{
    if (!m_listStylesIndexed) {
        for (const XElement* list : m_container->elements(kOdfTextNs, u"list-style"))
            if (const auto name = list->odfAttr(kOdfStyleNs, u"name"))
                m_listStyles.try_emplace(listStyleKey(*list), *name);
        m_listStylesIndexed = true;
    }
    // The builder runs once for the key and, on a miss, again with the real name. It must make the
    // same children both times, or the stored key would not fit the element appended.
    XElementPtr probe = builder(QString());
    QString key = listStyleKey(*probe);
    if (const auto found = m_listStyles.find(key); found != m_listStyles.end())
        return found->second;
    const QString name = freshName(m_inStyles ? QStringLiteral("ML") : QStringLiteral("L"));
    m_container->append(builder(name));
    m_listStyles.emplace(std::move(key), name);
    ++m_added;
    return name;
}

} // namespace pellavo::formats
