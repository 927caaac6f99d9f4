// Automatic styles of one part, shared by equal formatting.
//
// A writer describes an element's formatting as a StyleSpec and asks the
// part's AutoStylePool for a name; equal specs (by canonicalKey) share one
// style:style element. Fresh names avoid the names already in the container
// and the `reserved` names of other parts, so the pool of a patched part
// never hands out a name that is taken anywhere in the package.
#pragma once

#include "formats/odp/odf_names.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace pellavo::formats {

// One properties element of a style (style:text-properties ...).
class StyleGroup {
public:
    StyleGroup(QString qualifiedName, QString localName)
        : qualifiedName(std::move(qualifiedName)), localName(std::move(localName))
    {
    }

    // Stores the value in place (or appends it), or removes the name for none.
    std::optional<QString> set(const QString& name, std::optional<QString> value);
    [[nodiscard]] std::optional<QString> get(const QString& name) const;
    void removeAll(const std::vector<QString>& names);
    void removeChildren(QStringView namespaceUri, QStringView localName);
    // Replaces the children of that name by element (when given).
    void putChild(QStringView namespaceUri, QStringView localName, XElementPtr element);
    [[nodiscard]] bool isEmpty() const { return attributes.empty() && children.empty(); }

    QString qualifiedName;
    QString localName;
    OdfNames::Attributes attributes;
    std::vector<XElementPtr> children;
};

class StyleSpec {
public:
    explicit StyleSpec(QString family, std::optional<QString> parent = std::nullopt)
        : family(std::move(family)), parent(std::move(parent))
    {
    }

    [[nodiscard]] StyleGroup* groupNamed(QStringView localName);
    // The group, made and placed by the fixed group order when missing.
    StyleGroup& group(QStringView localName, OdfNames& names);
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] static StyleSpec fromElement(const XElement& element);
    // Equal keys mean equal styles: attribute order does not count, group
    // order does, empty groups do not.
    [[nodiscard]] QString canonicalKey() const;
    // Adopts the groups' children: the spec is spent afterwards.
    [[nodiscard]] XElementPtr toElement(const QString& name, OdfNames& names,
                                       const std::optional<QString>& displayName = std::nullopt);

    QString family;
    std::optional<QString> parent;
    OdfNames::Attributes attributes;
    std::vector<StyleGroup> groups;
    std::vector<XElementPtr> extras;
};

class AutoStylePool {
public:
    AutoStylePool(XElement& container, OdfNames& names, bool inStyles, std::set<QString> reserved = {});

    [[nodiscard]] QString nameFor(StyleSpec& spec);
    // The builder makes a complete text:list-style carrying the given name.
    [[nodiscard]] QString listStyleName(const std::function<XElementPtr(const QString&)>& builder);
    [[nodiscard]] QString freshName(const QString& base);
    // Forgets every spec of the family that was named `name` (its style left
    // the container).
    void forget(const QString& family, const QString& name);
    // The name base of a family ("gr", "P" ...; "st" for others), without "M".
    [[nodiscard]] static QString familyPrefix(QStringView family);
    // Element children as a key for list styles.
    [[nodiscard]] static QString listStyleKey(const XElement& listStyle);

    [[nodiscard]] XElement& container() const { return *m_container; }
    [[nodiscard]] OdfNames& names() const { return *m_names; }
    [[nodiscard]] bool inStyles() const { return m_inStyles; }
    [[nodiscard]] int added() const { return m_added; }
    std::set<std::pair<QString, QString>> released;
    int removed = 0;

private:
    std::unordered_map<QString, QString>& familyIndex(const QString& family);

    XElement* m_container;
    OdfNames* m_names;
    bool m_inStyles;
    std::set<QString> m_reserved;
    std::map<QString, std::unordered_map<QString, QString>> m_families;
    std::map<QString, int64_t> m_nextNumber;
    std::unordered_map<QString, QString> m_listStyles;
    bool m_listStylesIndexed = false;
    int m_added = 0;
};

} // namespace pellavo::formats
