// The masters record that ODP files of the program keep in their meta part.
//
// ODF has no place for some facts about masters and layouts (how many shared
// copies a layout page has, a layout's display name), so the ODP writer keeps
// them as JSON in a user-defined metadata field named "pellavo:masters". The
// ODP patcher reads and updates that record through these operations; they
// edit only the record's text, so the rest of the meta part is written back
// as it was read. Nothing here throws for a missing part, record or malformed
// JSON: the operations give none or false, or change nothing.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellavo::formats {

class XElement;
class XmlPart;

class OdpMastersRecord {
public:
    using Json = nlohmann::ordered_json;

    // The program's own namespace, and the name of the record field.
    static const QString ownNamespace;
    static const QString recordName;
    // Arrays and objects nested deeper than this (the record's own object
    // counting as one) make a record unreadable, as malformed JSON does: a
    // record is written back whole, and writing recurses through it. Layout
    // entries stand five deep.
    static constexpr int kMaxDepth = 32;
    // Longer record text (UTF-16 code units) is unreadable too: a crafted
    // meta part must not make the reader build a huge JSON tree.
    static constexpr qsizetype kMaxTextLength = qsizetype(1) << 22;

    // The first record element (under office:meta) whose text is a JSON object
    // with "v" 1, with that object; elements with any other value are passed
    // over, text that is not JSON ends the search with none.
    [[nodiscard]] static std::optional<std::pair<XElement*, Json>> read(const XmlPart* meta);
    // The "shared" integer of the first layout entry (masters, then layouts, in
    // order) whose "page" is pageName and whose "shared" is an integer.
    [[nodiscard]] static std::optional<int64_t> sharedCount(const XmlPart* meta, const QString& pageName);
    // Sets "shared" to count in every layout entry of pageName where it differs;
    // the record is rewritten only when something changed.
    static void setSharedCount(const XmlPart* meta, const QString& pageName, int64_t count);
    // Renames a layout: its page's own "layout-name" attribute when the page has
    // the own "master" attribute, and "name" in every record (any version) entry
    // of pageName. Whether anything was renamed. A page attribute that cannot
    // be written there (the prefix "pellavo" bound to another namespace and no
    // other prefix for the own one) is left alone and counts as not renamed.
    static bool renameLayout(const XmlPart* meta, const QString& newName, XElement& pageElement,
                             const QString& pageName);
    // Records the theme fonts of every named master page: "themes"/name gets
    // "heading" and "body" (each [latin, east Asian, complex]). The last record
    // of version 1 is updated with its other members kept; a record whose text
    // is not JSON gives way to a fresh one; a record of another version is left
    // whole (a later program may rely on its members) and the fonts go into a
    // version 1 record beside it. False when the part has no office:meta.
    static bool setThemeFonts(const XmlPart* meta, const std::vector<QString>& masterNames, const Json& heading,
                              const Json& body);
};

} // namespace pellavo::formats
