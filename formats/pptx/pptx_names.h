// Namespace prefixes and element names of one PPTX part being written.
//
// Writers and the in-place patcher build every element through one PptxNames
// per part, so each namespace gets one prefix per part. A fresh part (no root)
// gets the usual prefixes and declares nothing: the writer of that part puts
// the declarations on its root, or on the element itself for namespaces the
// root does not declare. An existing part (a root given) keeps the prefixes it
// already binds, and a namespace it lacks is declared once on its root.
//
// Not thread-safe: one writer of one part uses it at a time.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pellavo::formats {

class PptxNames {
public:
    // root: the root element of an existing part, or null for a part written
    // anew. Not owned: whoever gives it keeps its tree alive for as long as
    // this object is used. Only namespace declarations are ever added to it.
    explicit PptxNames(XElement* root = nullptr);
    // Moving keeps the remembered prefix where it is; a copy would point into
    // the original's table.
    PptxNames(PptxNames&&) noexcept;
    PptxNames& operator=(PptxNames&&) noexcept;
    ~PptxNames();
    PptxNames(const PptxNames&) = delete;
    PptxNames& operator=(const PptxNames&) = delete;

    [[nodiscard]] XElement* root() const { return m_root; }

    // The prefix of namespaceUri in this part, never empty. The first answer
    // for a URI is kept. XmlArgumentError for the empty URI: no prefix can
    // stand for "no namespace".
    [[nodiscard]] QString prefixOf(const QString& namespaceUri);
    // prefixOf(namespaceUri) + ':' + localName.
    [[nodiscard]] QString qualify(const QString& namespaceUri, QStringView localName);

    // A new element in namespaceUri named through qualify(). Attribute names
    // are plain texts ("val", r("id"), "xmlns:p14") and keep their order.
    [[nodiscard]] XElementPtr element(const QString& namespaceUri, QStringView localName,
                                      XElement::AttributeList attributes = {},
                                      std::vector<XNodePtr> children = {});
    // element() in the DrawingML main namespace.
    [[nodiscard]] XElementPtr a(QStringView localName, XElement::AttributeList attributes = {},
                                std::vector<XNodePtr> children = {});
    // element() in the PresentationML namespace.
    [[nodiscard]] XElementPtr p(QStringView localName, XElement::AttributeList attributes = {},
                                std::vector<XNodePtr> children = {});
    // The qualified name of an attribute in the relationships namespace ("r:id").
    [[nodiscard]] QString r(QStringView localName);

private:
    // The prefix of namespaceUri as prefixOf() gives it, without a copy.
    const QString& prefixRef(const QString& namespaceUri);

    // A qualified name and its namespace URI as the arena keeps them, once
    // for every element of the part that has them.
    struct KeptName {
        const QString* name = nullptr;
        const QString* namespaceUri = nullptr;
    };
    KeptName keptName(const QString& namespaceUri, QStringView localName);
    // The last names asked for, by URI text and local name.
    struct RecentKeptName {
        QString uri; // held, so that its text cannot be another URI's later
        QStringView localName; // within *kept.name
        KeptName kept;
    };
    struct KeptNames;

    XElement* m_root;
    // A part written anew is built, written and dropped as one tree: its
    // elements share one arena. Elements made for an existing part go into
    // a tree that may outlive this object by far, and come from the heap.
    XBuildArena m_arena;
    std::unique_ptr<KeptNames> m_kept; // made with the first element of a fresh part
    std::unordered_map<QString, QString> m_prefixes; // URI to prefix; nodes never move
    // The last URI asked for and its prefix in m_prefixes: writers pass the
    // same URI string many times in a row.
    QString m_lastUri;
    const QString* m_lastPrefix = nullptr;
};

} // namespace pellavo::formats
