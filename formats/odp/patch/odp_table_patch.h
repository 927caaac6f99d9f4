// Tables of an opened ODP package patched inside the table:table element the
// package already holds.
//
// Rows and cells that survive an edit keep their elements, their unmodelled
// attributes and their automatic styles; only what changed is written. A
// table under a table template of the package stays a reference to it: its
// cells hold only their own formatting, and a switch to another template of
// the package changes table:template-name alone. When the change cannot be
// placed (both dimensions changed, rows grouped under other elements, a baked
// table style that changed), the table element is written again whole while
// the rest of the frame stays. Style names an edit stops using are handed to
// the release callback for pruning.
#pragma once

#include <QString>

#include <functional>

namespace pellavo::model {
class TableObject;
struct TextBody;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpAnchors;
class OdpPartWriter;
class XElement;

class OdpTablePatch {
public:
    struct Context {
        OdpAnchors* anchors = nullptr;
        OdpPartWriter* writer = nullptr;
        // Whether the frame lies in content.xml (else styles.xml).
        bool inContent = true;
        // Offers the style names one element refers to (not its descendants)
        // for pruning. Without one, nothing is released.
        std::function<void(const XElement&)> release;
        // Brings a kept cell's paragraphs from before to after: the cell key,
        // the cell element, both bodies and the cell's position in the edited
        // table. Without one, a changed cell's paragraphs are written anew.
        std::function<void(const QString& key, XElement& cell, const model::TextBody& before,
                           const model::TextBody& after, int row, int column)>
            paragraphs;
    };

    // Patches in place or rewrites. False, with nothing changed, when the table
    // has no anchor or the edited model is not valid.
    static bool patch(const Context& context, const model::TableObject& before, const model::TableObject& after,
                      XElement& frame);
    // Replaces the frame's table element by a fresh one and anchors it.
    static void rewrite(const Context& context, const model::TableObject& after, XElement& frame);
    // Anchors the first table:table child of the frame: rows, cells, cell
    // styles and the cell text containers. Nothing without one.
    static void anchor(OdpAnchors& anchors, const QString& tableId, XElement& frame);
    // Forgets the text containers and paragraph maps of the table's cells.
    static void dropCellAnchors(OdpAnchors& anchors, const QString& tableId);
    // "cell:" + table id + ":" + row + ":" + column.
    [[nodiscard]] static QString cellKey(const QString& tableId, int row, int column);
};

} // namespace pellavo::formats
