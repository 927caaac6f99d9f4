/*
 * Converts between an item tree and indented text. Writing recurses through the tree and appends
 * to one string; reading goes line by line, hangs heap nodes under a root by means of a stack of
 * open ancestors, then copies that tree into plain items.
 */
#include "model/diagram/diagram_outline.h"

#include <memory>
#include <utility>
#include <vector>

namespace pellavo::model {

namespace {

void write(QString& out, const DiagramItems& items, int depth)
{
    for (const DiagramItem& item : items) {
        if (!out.isEmpty())
            out.append(u'\n');
        out.append(QString(depth, u'\t'));
        QString line;
        line.reserve(item.text.size());
        bool inBreak = false;
        for (const QChar c : item.text) {
            const bool isBreak = c == u'\r' || c == u'\n' || c == u'\t';
            // A run of breaks gives one space, written at its first character: "a\r\n\tb" becomes
            // "a b".
            if (isBreak && !inBreak)
                line.append(u' ');
            else if (!isBreak)
                line.append(c);
            inBreak = isBreak;
        }
        out.append(line);
        write(out, item.children, depth + 1);
    }
}

struct Node {
    QString text;
    // Held by pointer so that a node keeps its address while its parent's list grows; the stack in
    // parse keeps raw pointers to nodes.
    std::vector<std::unique_ptr<Node>> children;
};

DiagramItems itemsOf(const Node& node)
{
    DiagramItems items;
    items.reserve(node.children.size());
    for (const auto& child : node.children)
        items.push_back(DiagramItem{child->text, itemsOf(*child)});
    return items;
}

} // namespace

QString DiagramOutline::format(const DiagramItems& items)
{
    QString out;
    write(out, items, 0);
    return out;
}

DiagramItems DiagramOutline::parse(const QString& text)
{
    Node root;
    std::vector<std::pair<int, Node*>> stack{{-1, &root}};
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        int level = 0;
        int spaces = 0;
        qsizetype at = start;
        for (; at < end; ++at) {
            const QChar c = text.at(at);
            if (c == u'\t') {
                ++level;
                // A tab drops a pending single space, so a space and a tab make one level, as do
                // three spaces.
                spaces = 0;
            } else if (c == u' ') {
                if (++spaces == 2) {
                    ++level;
                    spaces = 0;
                }
            } else {
                break;
            }
        }
        const QString item = text.mid(at, end - at).trimmed();
        if (!item.isEmpty()) {
            // Closes siblings and deeper items, which leaves the nearest shallower line as the
            // parent: with levels 0, 3, 1 the last two lines are both children of the first. The
            // root's level of -1 is below any line's.
            while (stack.size() > 1 && stack.back().first >= level)
                stack.pop_back();
            auto node = std::make_unique<Node>();
            node->text = item;
            Node* raw = node.get();
            stack.back().second->children.push_back(std::move(node));
            stack.emplace_back(level, raw);
        }
        start = end + 1;
        if (end < n && text.at(end) == u'\r' && start < n && text.at(start) == u'\n')
            ++start;
    }
    return itemsOf(root);
}

} // namespace pellavo::model
