// An id source for one batch of new objects that must not collide with each other
// or with ids reserved up front (the id chosen for a new container, say).
#pragma once

#include "model/entity/ids.h"

#include <QSet>
#include <QString>

namespace pellavo::model {

class AvoidingIdSource final : public RandomIdSource {
public:
    // Draws from source, which must outlive this object; issued starts with the
    // reserved ids.
    explicit AvoidingIdSource(RandomIdSource& source, QSet<QString> issued = {})
        : m_source(source), m_issued(std::move(issued))
    {
    }

    // An object id (whatever kind is asked) that neither the issued set nor taken
    // claims; it joins the issued set.
    [[nodiscard]] QString next(IdKind kind, const IdTakenTest& taken = {}) override;

    [[nodiscard]] const QSet<QString>& issued() const { return m_issued; }

private:
    RandomIdSource& m_source;
    QSet<QString> m_issued;
};

} // namespace pellavo::model
