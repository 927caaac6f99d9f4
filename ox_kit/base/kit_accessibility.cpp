/*
 * Keeps one process-wide list of makers, filled by registration and searched by a single factory
 * that is installed in Qt when the first class registers.
 */
#include "ox_kit/base/kit_accessibility.h"

#include <QAccessible>
#include <QMetaObject>
#include <QObject>

#include <vector>

namespace pellavo::ox {

namespace {

struct Maker {
    const QMetaObject* type;
    KitAccessibleMaker make;
};

std::vector<Maker>& makers()
{
    static std::vector<Maker> list;
    return list;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object) {
        return nullptr;
    }
    // The most derived registered class wins.
    for (const QMetaObject* mo = object->metaObject(); mo; mo = mo->superClass()) {
        // Meta-objects are compared by address, one inheritance level at a time, so a base class's
        // maker serves subclasses that register none.
        for (const auto& m : makers()) {
            if (m.type == mo) {
                return m.make(object);
            }
        }
    }
    // Null leaves the object to Qt's other factories and its built-in interfaces.
    return nullptr;
}

} // namespace

void registerKitAccessible(const QMetaObject& type, KitAccessibleMaker maker)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    for (auto& m : makers()) {
        if (m.type == &type) {
            m.make = std::move(maker);
            return;
        }
    }
    makers().push_back({&type, std::move(maker)});
}

} // namespace pellavo::ox
