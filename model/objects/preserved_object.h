// An object a reader could not turn into one of the other kinds, kept so that the
// writer of the same format can put it back; drawn as its preview picture, if any.
#pragma once

#include "model/objects/slide_object.h"

namespace pellavo::model {

class PreservedObject final : public SlideObjectOf<PreservedObject, EntityKind::preservedObject> {
public:
    // preservedKind names what was kept ("image", "linkedImage", "media",
    // "linkedMedia", "formula", "chart", "smartArt", "embedded", "unknown");
    // fallback is the media item of a preview picture.
    PreservedObject(QString id, ObjectBase base, QString preservedKind, std::optional<QString> fallback = std::nullopt);
    PreservedObject(const PreservedObject& other, QString id, ObjectBase base);

    // The field called "kind" in the files; kind() is the entity kind.
    [[nodiscard]] const QString& preservedKind() const { return m_preservedKind; }
    [[nodiscard]] const std::optional<QString>& fallback() const { return m_fallback; }

    // The fallback when set.
    [[nodiscard]] QStringList mediaIds() const override;

private:
    friend class SlideObjectOf<PreservedObject, EntityKind::preservedObject>;
    // content: kind and fallback.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const PreservedObject& other) const;

    QString m_preservedKind;
    std::optional<QString> m_fallback;
};

} // namespace pellavo::model
