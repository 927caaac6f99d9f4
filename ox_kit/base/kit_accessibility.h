// The one accessibility factory of the kits: each kit control class registers how
// its QAccessibleInterface is made, and the factory, installed once, asks the
// nearest registered class of an object.
#pragma once

#include <functional>

class QAccessibleInterface;
class QObject;
struct QMetaObject;

namespace pellavo::ox {

using KitAccessibleMaker = std::function<QAccessibleInterface*(QObject*)>;

// Registers the maker of a class (once per class; later registrations replace it).
void registerKitAccessible(const QMetaObject& type, KitAccessibleMaker maker);

} // namespace pellavo::ox
