// Collecting the objects the editor copies: the selected objects with their frames
// made absolute, their plain text, and every named style and media item they use
// (styles a style is based on included), so a paste elsewhere finds everything.
#pragma once

#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/geometry/affine.h"
#include "model/geometry/object_frame.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::model {
class MediaItem;
class NamedStyle;
class Presentation;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::render {

struct FragmentParts {
    std::vector<model::Ref<model::SlideObject>> objects;
    QString text;
    std::map<QString, model::Ref<model::MediaItem>> media;
    std::map<QString, model::Ref<model::NamedStyle>> styles;
};

class ObjectFragmentCollector {
public:
    // The editor's scene: an object's model object and its frame, or none.
    using SceneLookup =
        std::function<std::optional<std::pair<model::Ref<model::SlideObject>, model::ObjectFrame>>(const QString&)>;

    ObjectFragmentCollector(const model::Presentation& document, SceneLookup scene,
                            model::Affine containerTransform = model::Affine::identity);

    // A selected object (`top`: its frame carried into slide coordinates and rounded
    // to whole EMU) and, for containers, its descendants with their own frames.
    void collect(const QString& id, bool top);
    // The media items and styles every collected object refers to.
    void addReferences();
    void style(const QString& id);

    [[nodiscard]] const FragmentParts& parts() const { return m_parts; }

private:
    void addReference(const QString& id, model::RefKind kind);

    const model::Presentation& m_document;
    SceneLookup m_scene;
    model::Affine m_container;
    FragmentParts m_parts;
};

} // namespace pellavo::render
