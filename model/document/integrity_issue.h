// One structural problem of a document revision, as the integrity check reports it.
#pragma once

#include <QString>

namespace pellavo::model {

struct IntegrityIssue {
    QString entityId; // the entity the problem is reported on
    QString code;     // short problem code, e.g. "missingChild"
    QString message;  // Portuguese sentence for developers

    bool operator==(const IntegrityIssue&) const = default;
    [[nodiscard]] size_t hash() const;
    // "IntegrityIssue(id: code — message)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
