#include "model/resolve/content_resolvers.h"

#include "model/resolve/chart_resolution.h"
#include "model/resolve/table_resolution.h"

namespace pellavo::model {

ContentResolver contentResolverOf(ObjectType type)
{
    // Only tables and charts have settled content; their resolvers are entered here
    // as they are written. Every other kind has none.
    switch (type) {
    case ObjectType::table:
        return &TableResolution::resolveContent;
    case ObjectType::chart:
        return &ChartResolution::resolve;
    default:
        return nullptr;
    }
}

} // namespace pellavo::model
