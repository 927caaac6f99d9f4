// Text bodies of changed objects: paragraphs and spans written in place.
#include "formats/odp/patch/odp_patcher.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

namespace pellavo::formats {

void OdpPatcher::patchText(const model::SlideObject& /*before*/, const model::SlideObject& after,
                           XElement& /*element*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), QStringLiteral("text"));
}

void OdpPatcher::patchParagraphs(const QString& objectId, XElement& /*container*/, const model::TextBody* /*before*/,
                                 const model::TextBody& /*after*/, const model::ResolvedBody& /*resolved*/,
                                 OdpPartWriter& /*writer*/, AutoStylePool& /*pool*/, const std::set<int>& /*relist*/)
{
    unsupported(objectId, QStringLiteral("text"));
}

void OdpPatcher::relistInherited(const model::Slide& slide)
{
    unsupported(slide.id(), QStringLiteral("text"));
}

void OdpPatcher::anchorParagraphs(const QString& objectId, XElement& /*container*/, const model::TextBody& /*body*/)
{
    unsupported(objectId, QStringLiteral("text"));
}

void OdpPatcher::refusePictureBullets(const model::SlideObject& object)
{
    // Until bullets are looked into, any text refuses: a picture bullet
    // written as something else would change the slide.
    std::vector<model::Ref<model::SlideObject>> all{m_edited.object(object.id())};
    for (const auto& inner : m_edited.objectsUnder(object))
        all.push_back(inner);
    for (const auto& each : all)
        if (each->text())
            unsupported(object.id(), QStringLiteral("text.pictureBullet"));
}

} // namespace pellavo::formats
