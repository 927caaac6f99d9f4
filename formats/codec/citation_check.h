// Finds references that a package edit newly leaves dangling.
//
// The check reads the raw text of parts before and after the edit with
// regular expressions (never parsed trees) and reports a reference only when
// the edit breaks it: a citation already dangling in the package as read is
// not held against the edit. It looks only where the edit can have broken
// something (rewritten or added parts, their relationships, and everything
// when entries are removed), so an edit that removes nothing reads no part it
// leaves alone apart from the relationships parts of rewritten parts.
// It never throws for bad content: bytes are decoded leniently, and parts that
// cannot be read count as absent.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::formats {

class Package;
class PackageEdit;

class CitationCheck {
public:
    // The messages of the citations the edit newly breaks, in the order found,
    // each distinct message once per part; empty when there are none.
    //   relationship id:     "<part> cita r:<local>=\"<value as written>\""
    //   relationship target: "<rels part>: <Id> → <resolved target>"
    //   ODF link:            "<part> cita <resolved path>"
    [[nodiscard]] static QStringList check(const Package& package, const PackageEdit& edit);

    // Entry names of one state of a package; OPC names match ignoring case.
    // Those inserted, and those of a package the set stands on (without the
    // ones an edit removes), looked up there rather than copied: a large deck
    // has thousands of entries and an edit touches a few.
    class Names {
    public:
        Names(bool ignoreCase) : m_ignoreCase(ignoreCase) {}
        // The entries of `package`, less those `removing` removes (when given).
        Names(const Package& package, const PackageEdit* removing, bool ignoreCase)
            : m_package(&package), m_removing(removing), m_ignoreCase(ignoreCase)
        {
        }
        void insert(const QString& name);
        [[nodiscard]] bool contains(const QString& name) const;
        // The stored name equal to name (apart from case where that applies);
        // an inserted one before one of the package.
        [[nodiscard]] std::optional<QString> actual(const QString& name) const;
        [[nodiscard]] bool anyStartsWith(const QString& prefix) const;

    private:
        // The package's entry of that name, unless removed.
        [[nodiscard]] const QString* packageName(const QString& name) const;

        const Package* m_package = nullptr;
        const PackageEdit* m_removing = nullptr;
        QSet<QString> m_names;
        bool m_ignoreCase;
        QHash<QString, QString> m_lower; // later equal names win
    };

    // The part's bytes as UTF-8, malformed sequences replaced; "" for none.
    [[nodiscard]] static QString partText(const std::optional<QByteArray>& bytes);
    // "&quot;", "&apos;", "&lt;", "&gt;" and then "&amp;" replaced.
    [[nodiscard]] static QString unescape(QString value);
    // Attribute name -> unescaped value of one attribute text; later names win.
    [[nodiscard]] static std::map<QString, QString> attributesOf(const QString& attributeText);
    // The Id of every Relationship element.
    [[nodiscard]] static QSet<QString> relationshipIds(const std::optional<QByteArray>& relsBytes);
    [[nodiscard]] static QStringList relationshipIdCitations(const QString& part,
                                                             const std::optional<QByteArray>& bytes,
                                                             const QSet<QString>& ids);
    [[nodiscard]] static QStringList targetCitations(const QString& relsPart, const std::optional<QByteArray>& bytes,
                                                     const Names& names);
    // Byte stretches [from, to) of a part, in increasing order.
    using Stretches = std::vector<std::pair<int64_t, int64_t>>;
    // The links of the part to missing targets, passing over the stretches
    // `passed` (whole elements; ignored unless increasing, apart and within
    // the part).
    [[nodiscard]] static QStringList hrefCitations(const QString& part, const std::optional<QByteArray>& bytes,
                                                   const Names& names, const Stretches& passed = {});
    // "ppt/slides/_rels/slide1.xml.rels" -> "ppt/slides/slide1.xml"; none for
    // "_rels/.rels" and names of another form.
    [[nodiscard]] static std::optional<QString> sourceOfRels(const QString& relsPart);
    // "ppt/slides/slide1.xml" -> "ppt/slides/_rels/slide1.xml.rels"; "a.xml" -> "_rels/a.xml.rels".
    [[nodiscard]] static QString relsPartOf(const QString& part);
    // The entry name a relationship target stands for, from the folder of the
    // source part (the root for none or a target starting with "/"); none for
    // an empty target and one that climbs out of the package.
    [[nodiscard]] static std::optional<QString> resolveTarget(const std::optional<QString>& sourcePart,
                                                              const QString& target);
};

} // namespace pellavo::formats
