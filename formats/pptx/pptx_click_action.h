// What a click on a shape or a text run does, read from an "a:hlinkClick".
//
// Actions the model can carry out become links; every other action is kept as a
// PreservedAction (with the action text and target as read) so that it survives
// saving, and is reported as refused through the refuse callback.
#pragma once

#include "model/entity/link_action.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace pellavo::formats {

class XElement;

// One relationship of the part as a click action needs it.
struct PptxLinkTarget {
    QString target;                   // the raw target text
    bool external = false;            // target mode External
    std::optional<QString> entryName; // the package entry an internal target resolves to
};

struct PptxClickLookups {
    // Records a refused compatibility item of that feature ("action", "macro").
    std::function<void(const QString& feature)> refuse;
    // The relationship of the part with that id, or none.
    std::function<std::optional<PptxLinkTarget>(QStringView id)> relationship;
    // The id of the slide read from that package entry, or none.
    std::function<std::optional<QString>(QStringView entryName)> slideOf;
};

// The action of an "a:hlinkClick" element, or none (no element, no action, or
// "ppaction://noaction"). Any of the lookups may be empty: no refusals are
// recorded, no relationship or no slide is found.
[[nodiscard]] std::optional<model::LinkAction> linkActionOf(const XElement* hlinkClick,
                                                            const PptxClickLookups& lookups);

// The text, with leading white space removed, begins "http:", "https:" or
// "mailto:" in any case.
[[nodiscard]] bool isWebOrMailUrl(QStringView text);

} // namespace pellavo::formats
