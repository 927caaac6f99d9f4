/*
 * Builds the specs that choose an editor tool and derives their names, default cursors and printed
 * form. The factories fill in just the fields their tool needs and leave the rest at the struct's
 * defaults. Kind names feed toString.
 */
#include "engine/editor/tools/editor_tool.h"

namespace pellavo::engine {

QString editorToolKindName(EditorToolKind kind)
{
    switch (kind) {
    case EditorToolKind::select: return QStringLiteral("select");
    case EditorToolKind::hand: return QStringLiteral("hand");
    case EditorToolKind::crop: return QStringLiteral("crop");
    case EditorToolKind::freeform: return QStringLiteral("freeform");
    case EditorToolKind::editPoints: return QStringLiteral("editPoints");
    case EditorToolKind::shape: return QStringLiteral("shape");
    case EditorToolKind::textBox: return QStringLiteral("textBox");
    case EditorToolKind::line: return QStringLiteral("line");
    case EditorToolKind::connector: return QStringLiteral("connector");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind is not handled.
    return {};
}

// Matches names exactly, including case. "bentConnector3" becomes an elbow connector with an
// arrow, while "ellipse" falls through to the shape tool with the name as its variant.
EditorToolSpec EditorToolSpec::forGalleryShape(const QString& name)
{
    using model::ConnectorKind;
    if (name == QLatin1String("line"))
        return {.kind = EditorToolKind::line};
    const auto connector = [](ConnectorKind kind) {
        // Designated initializers must follow the order of the struct's members, so connectorKind
        // comes before kind.
        return EditorToolSpec{.connectorKind = kind, .kind = EditorToolKind::connector, .arrow = true};
    };
    if (name == QLatin1String("straightConnector1"))
        return connector(ConnectorKind::straight);
    if (name == QLatin1String("bentConnector3"))
        return connector(ConnectorKind::elbow);
    if (name == QLatin1String("curvedConnector3"))
        return connector(ConnectorKind::curved);
    return {.kind = EditorToolKind::shape, .variant = name};
}

EditorToolSpec EditorToolSpec::freeform(bool smooth)
{
    return {.kind = EditorToolKind::freeform,
            .variant = smooth ? QStringLiteral("curve") : QStringLiteral("polygon")};
}

// The target is part of the spec's equality, so crop specs for two different objects compare
// unequal.
EditorToolSpec EditorToolSpec::crop(const QString& objectId)
{
    return {.kind = EditorToolKind::crop, .target = objectId};
}

EditorToolSpec EditorToolSpec::editPoints(const QString& objectId)
{
    return {.kind = EditorToolKind::editPoints, .target = objectId};
}

EditorCursor EditorToolSpec::defaultCursor() const
{
    switch (kind) {
    case EditorToolKind::hand: return EditorCursor::grab;
    case EditorToolKind::textBox: return EditorCursor::text;
    case EditorToolKind::freeform:
    case EditorToolKind::shape:
    case EditorToolKind::line:
    case EditorToolKind::connector: return EditorCursor::precise;
    case EditorToolKind::select:
    case EditorToolKind::crop:
    case EditorToolKind::editPoints: return EditorCursor::basic;
    }
    return EditorCursor::basic;
}

// Prints kind and variant, so freeform(true) gives "EditorToolSpec(freeform curve)". Target, arrow
// and connector kind are left out, which means unequal specs can print alike.
QString EditorToolSpec::toString() const
{
    QString text = QStringLiteral("EditorToolSpec(") + editorToolKindName(kind);
    if (variant)
        text += QLatin1Char(' ') + *variant;
    return text + QLatin1Char(')');
}

} // namespace pellavo::engine
