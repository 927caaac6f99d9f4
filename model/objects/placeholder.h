// Placeholder links and roles.
//
// An object that stands in for a placeholder carries a PlaceholderLink: a role and
// an index. Property resolution follows the link from a slide object to the
// matching layout placeholder and on to the master placeholder. Roles form
// families; roles of one family can stand in for one another, and the body family
// is matched more finely (same role, then role body, or by index).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace pellavo::model {

// Order fixed.
enum class PlaceholderFamily : uint8_t { title, body, footer, date, slideNumber };

// Order fixed.
enum class PlaceholderRole : uint8_t {
    title,
    centeredTitle,
    subtitle,
    body,
    picture,
    table,
    chart,
    media,
    object,
    footer,
    date,
    slideNumber,
};

// The keys of a master's text styles. Order fixed.
enum class TextStyleRole : uint8_t { title, subtitle, body, notes, other };

[[nodiscard]] PlaceholderFamily placeholderFamilyOf(PlaceholderRole role);

[[nodiscard]] QString placeholderFamilyName(PlaceholderFamily family); // "title", ...
[[nodiscard]] QString placeholderRoleName(PlaceholderRole role);       // "centeredTitle", ...
[[nodiscard]] QString textStyleRoleName(TextStyleRole role);           // "notes", ...
[[nodiscard]] QString toString(PlaceholderFamily family);              // "PlaceholderFamily.body"
[[nodiscard]] QString toString(PlaceholderRole role);                  // "PlaceholderRole.title"
[[nodiscard]] QString toString(TextStyleRole role);                    // "TextStyleRole.other"

struct PlaceholderLink {
    PlaceholderRole role = PlaceholderRole::body;
    int index = 0; // tells apart body-family placeholders of one layout

    bool operator==(const PlaceholderLink&) const = default;
    [[nodiscard]] size_t hash() const;
    // "PlaceholderLink(title, 0)"
    [[nodiscard]] QString toString() const;

    [[nodiscard]] PlaceholderFamily family() const { return placeholderFamilyOf(role); }

    // The master text styles a linked object's text uses: title for the title
    // family, subtitle for subtitle, body for the other body roles, other for
    // footer, date and slide number. Notes text uses notes directly; no role maps
    // to it.
    [[nodiscard]] TextStyleRole textStyleRole() const;

    // Matching against the placeholders of a layout or master. candidates are the
    // links of that container's placeholder objects in child order; the answer is
    // the position of the matching one. No allocation; never fails.
    //
    // By index (a slide's placeholder on its layout): only the link's family
    // counts; outside the body family the first of it; in the body family only
    // candidates with the same index, the first with the same role too winning,
    // else the first with the index; none when no candidate has the index.
    [[nodiscard]] std::optional<size_t> matchIndex(std::span<const PlaceholderLink> candidates) const;
    // By role (the master placeholder): only the link's family counts; outside the
    // body family the first of it; in the body family the first with the same
    // role, else the first with role body, else the first of the family. Indexes
    // play no part.
    [[nodiscard]] std::optional<size_t> matchRole(std::span<const PlaceholderLink> candidates) const;
};

// The text style role of an optional link; no link gives other.
[[nodiscard]] TextStyleRole textStyleRoleOf(const std::optional<PlaceholderLink>& link);

} // namespace pellavo::model
