#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include <QHash>

#include <charconv>

namespace pellavo::formats {

void PptxTimingWriter::renumberTimeNodes(XElement& element)
{
    QHash<QString, QString> renamed;
    std::vector<XElement*> references;
    int next = 0;
    const auto visit = [&](XElement& e) {
        // Most elements are neither: their local name settles it before the
        // namespace is compared.
        const QStringView local = e.localName();
        if (local == u"tn") {
            if (e.namespaceUri() == PptxNamespaces::p)
                references.push_back(&e);
            return;
        }
        if (local != u"cTn" || e.namespaceUri() != PptxNamespaces::p)
            return;
        // A text is only made for a number that changes: a node written
        // anew carries "0", a node saved again mostly its number already.
        char digits[12];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, ++next);
        const QLatin1StringView number(digits, end - digits);
        const XAttribute* old = e.attributeNode({}, u"id");
        if (old && old->currentValue() != u"0") {
            const QString oldId = old->currentValue().toString();
            if (!renamed.contains(oldId))
                renamed.insert(oldId, number.toString());
        }
        if (!old || old->currentValue() != number)
            e.putAttr(u"id", number.toString());
    };
    // Document order, each element before its children; only attributes
    // change on the way, never a child list.
    std::vector<std::pair<const XParent*, size_t>> stack;
    stack.reserve(32);
    stack.emplace_back(&element, 0);
    while (!stack.empty()) {
        auto& [parent, index] = stack.back();
        const XNodeList& children = parent->childNodes();
        if (index == children.size()) {
            stack.pop_back();
            continue;
        }
        XElement* child = children[index++]->tryAs<XElement>();
        if (!child)
            continue;
        visit(*child);
        if (child->childCount())
            stack.emplace_back(child, 0);
    }
    // References are followed once every node has its number: a p:tn may
    // name a node that comes after it.
    for (XElement* tn : references)
        if (const auto value = tn->attr(u"val"); value && renamed.contains(*value))
            tn->putAttr(u"val", renamed.value(*value));
}

} // namespace pellavo::formats
