#include "model/document/integrity_issue.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t IntegrityIssue::hash() const
{
    return hashAll(entityId, code, message);
}

QString IntegrityIssue::toString() const
{
    return QStringLiteral("IntegrityIssue(") + entityId + QStringLiteral(": ") + code + QStringLiteral(" \u2014 ")
        + message + u')';
}

} // namespace pellavo::model
