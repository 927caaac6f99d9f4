#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace pellavo::formats {

namespace {

// The text of a time node number. Slides number their nodes from 1 up, mostly
// to a few thousand: those texts are made once a thread and shared.
QString timeNodeNumberText(int number)
{
    constexpr int kShared = 8192;
    if (number >= kShared)
        return QString::number(number);
    thread_local std::vector<QString> texts;
    while (texts.size() <= size_t(number))
        texts.push_back(QString::number(texts.size()));
    return texts[size_t(number)];
}

} // namespace

void PptxTimingWriter::renumberTimeNodes(XElement& element)
{
    QHash<QString, QString> renamed;
    std::vector<XElement*> references;
    int next = 0;
    const auto number = [&](XElement& e) {
        // A text is only made for a number that changes: a node written
        // anew carries "0", a node saved again mostly its number already.
        char digits[12];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, ++next);
        const QLatin1StringView text(digits, end - digits);
        const XAttribute* old = e.attributeNode({}, u"id");
        if (old && old->currentValue() != u"0") {
            const QString oldId = old->currentValue().toString();
            if (!renamed.contains(oldId))
                renamed.insert(oldId, timeNodeNumberText(next));
        }
        if (!old || old->currentValue() != text)
            e.putAttr(u"id", timeNodeNumberText(next));
    };
    // Elements of one name mostly share its text and namespace: the last few
    // seen that are neither node nor reference are passed over by identity,
    // before any text is compared.
    using Identity = std::pair<const QString*, const QString*>;
    std::array<Identity, 8> others{};
    size_t nextOther = 0;
    const auto visit = [&](XElement& e) {
        const Identity identity(&e.name(), &e.namespaceUri());
        if (std::find(others.begin(), others.end(), identity) != others.end())
            return;
        // Most elements are neither: their local name settles it before the
        // namespace is compared.
        const QStringView local = e.localName();
        if (local == u"tn" && e.namespaceUri() == PptxNamespaces::p) {
            references.push_back(&e);
            return;
        }
        if (local == u"cTn" && e.namespaceUri() == PptxNamespaces::p) {
            number(e);
            return;
        }
        others[nextOther++ % others.size()] = identity;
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
