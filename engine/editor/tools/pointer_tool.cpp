/*
 * Turns a choice from the shape gallery or the freeform menu into an EditorToolSpec, and prints
 * such a spec as text. Each function works from its arguments alone, and
 * EditorToolSpec::forGalleryShape only forwards to galleryToolSpec, so the matching of gallery
 * names lives in one place.
 */
#include "engine/editor/tools/pointer_tool.h"

namespace pellavo::engine {

EditorToolSpec galleryToolSpec(const QString& name)
{
    using model::ConnectorKind;
    EditorToolSpec spec;
    if (name == QLatin1String("line")) {
        spec.kind = EditorToolKind::line;
        return spec;
    }
    const auto connector = [&](ConnectorKind kind) {
        spec.kind = EditorToolKind::connector;
        spec.connectorKind = kind;
        spec.arrow = true;
        return spec;
    };
    if (name == QLatin1String("straightConnector1"))
        return connector(ConnectorKind::straight);
    if (name == QLatin1String("bentConnector3"))
        return connector(ConnectorKind::elbow);
    if (name == QLatin1String("curvedConnector3"))
        return connector(ConnectorKind::curved);
    // No name is rejected: whatever string gets this far, even an empty one, becomes the shape
    // variant unchanged.
    spec.kind = EditorToolKind::shape;
    spec.variant = name;
    return spec;
}

EditorToolSpec EditorToolSpec::forGalleryShape(const QString& preset)
{
    return galleryToolSpec(preset);
}

EditorToolSpec freeformToolSpec(bool smooth)
{
    EditorToolSpec spec;
    spec.kind = EditorToolKind::freeform;
    spec.variant = smooth ? QStringLiteral("curve") : QStringLiteral("polygon");
    return spec;
}

QString toolSpecText(const EditorToolSpec& spec)
{
    QString text = QStringLiteral("EditorToolSpec(") + editorToolKindName(spec.kind);
    if (!spec.variant.isEmpty())
        text += QLatin1Char(' ') + spec.variant;
    return text + QLatin1Char(')');
}

} // namespace pellavo::engine
