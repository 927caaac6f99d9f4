/*
 * Asks the wrapped source with a widened taken test, then records the id so that later calls
 * refuse it.
 */
#include "model/document/avoiding_id_source.h"

namespace pellavo::model {

QString AvoidingIdSource::next(IdKind, const IdTakenTest& taken)
{
    QString id = m_source.next(IdKind::object, [&](const QString& candidate) {
        return m_issued.contains(candidate) || (taken && taken(candidate));
    });
    m_issued.insert(id);
    return id;
}

} // namespace pellavo::model
