/*
 * Gathers selected objects in two passes: collect walks an object and its children, adding the
 * objects and their text, and addReferences then follows what those objects refer to. Both fill
 * m_parts, so addReferences has to come after the last collect call. Ids that cannot be found are
 * skipped without an error.
 */
#include "render/build/object_fragment.h"

#include "model/document/presentation.h"
#include "model/geometry/frame_math.h"
#include "model/media/media_item.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

namespace pellavo::render {

ObjectFragmentCollector::ObjectFragmentCollector(const model::Presentation& document, SceneLookup scene,
                                                 model::Affine containerTransform)
    : m_document(document), m_scene(std::move(scene)), m_container(containerTransform)
{
}

void ObjectFragmentCollector::collect(const QString& id, bool top)
{
    const auto found = m_scene(id);
    if (!found)
        return;
    model::Ref<model::SlideObject> object = found->first;
    if (top) {
        // The scene's frame replaces the object's own here, and a negative size becomes 0 before
        // the rounding to EMU.
        model::ObjectFrame absolute = model::FrameMath::transform(found->second, m_container);
        absolute.width = std::max(absolute.width, 0.0);
        absolute.height = std::max(absolute.height, 0.0);
        object = object->withFrame(absolute.toEmu());
    }
    // A container goes in ahead of its descendants, and the text follows the same order.
    m_parts.objects.push_back(object);
    if (const auto text = object->text()) {
        const QString plain = text->plainText();
        // Blank text adds no line, but text that is kept is not trimmed: "A", " " and "B " give
        // "A", a newline and "B ".
        if (!plain.trimmed().isEmpty()) {
            if (!m_parts.text.isEmpty())
                m_parts.text += QLatin1Char('\n');
            m_parts.text += plain;
        }
    }
    if (const auto* container = dynamic_cast<const model::ObjectContainer*>(object.get())) {
        for (const QString& child : container->children())
            collect(child, false);
    }
}

void ObjectFragmentCollector::addReference(const QString& id, model::RefKind kind)
{
    if (kind == model::RefKind::media) {
        if (const auto item = m_document.find<model::MediaItem>(id))
            m_parts.media[id] = item;
    } else if (kind == model::RefKind::style) {
        style(id);
    }
}

void ObjectFragmentCollector::addReferences()
{
    const auto objects = m_parts.objects;
    for (const auto& object : objects)
        object->forEachRef([this](const QString& id, model::RefKind kind) { addReference(id, kind); });
}

void ObjectFragmentCollector::style(const QString& id)
{
    if (m_parts.styles.count(id))
        return;
    const auto named = m_document.find<model::NamedStyle>(id);
    if (!named)
        return;
    // Stored before its references are followed: if A is based on B and B on A, the second visit
    // to A finds this entry and stops.
    m_parts.styles.emplace(id, named);
    // The style it is based on, then the pictures of its fill and line; a style
    // already collected is not visited again, which ends cycles.
    named->forEachRef([this](const QString& ref, model::RefKind kind) { addReference(ref, kind); });
}

} // namespace pellavo::render
