#include "formats/odp/patch/odp_save.h"

#include "formats/codec/actor_failure.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/patch/odp_rebuild.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"

#include <QRegularExpression>

namespace pellavo::formats {

QString toString(OdpRegenerationRefusal refusal)
{
    switch (refusal) {
    case OdpRegenerationRefusal::foreignEntries: return QStringLiteral("OdpRegenerationRefusal.foreignEntries");
    case OdpRegenerationRefusal::foreignGenerator: return QStringLiteral("OdpRegenerationRefusal.foreignGenerator");
    case OdpRegenerationRefusal::preservedContent: return QStringLiteral("OdpRegenerationRefusal.preservedContent");
    }
    return {};
}

bool OdpRegeneration::isOwnEntry(const QString& name)
{
    static const QRegularExpression embedded(QStringLiteral("^Object \\d+/"));
    for (const char16_t* own : {u"mimetype", u"META-INF/manifest.xml", u"META-INF/", u"content.xml", u"styles.xml",
                                u"meta.xml", u"Thumbnails/", u"Thumbnails/thumbnail.png"})
        if (name == QStringView(own))
            return true;
    for (const char16_t* folder : {u"Pictures/", u"Media/", u"ObjectReplacements/"})
        if (name.startsWith(QStringView(folder)))
            return true;
    return embedded.match(name).hasMatch();
}

std::optional<OdpRegenerationRefusal> OdpRegeneration::refusalFor(const Package& package, const OdpAnchors& anchors)
{
    QString generator;
    if (const XmlPart* meta = anchors.meta.get(); meta && meta->root())
        if (const XElement* officeMeta = meta->root()->element(kOdfOfficeNs, u"meta"))
            if (const XElement* element = officeMeta->element(kOdfMetaNs, u"generator"))
                generator = element->text();
    if (!generator.startsWith(u"Pellavo/"))
        return OdpRegenerationRefusal::foreignGenerator;
    if (!anchors.inventory.items().empty())
        return OdpRegenerationRefusal::preservedContent;
    for (const ZipEntry& entry : package.index().entries())
        if (!isOwnEntry(entry.name))
            return OdpRegenerationRefusal::foreignEntries;
    return std::nullopt;
}

RebuiltEdit OdpRegeneration::rebuild(const Package& package, const model::Presentation& edited,
                                     const MediaBytes& mediaBytes, const std::map<QString, QString>& mediaPaths)
{
    const std::vector<std::pair<QString, QString>> entries(mediaPaths.begin(), mediaPaths.end());
    return rebuildAsEdit(package, mediaBytes, entries,
                         [&edited](const MediaBytes& bytes, const std::map<QString, QString>& map) {
                             OdpGenerator generator(edited, bytes, std::nullopt, map);
                             CodecGenerated generated = generator.build();
                             return OdpGeneration{std::move(generated.entries), std::move(generated.losses),
                                                  generator.mediaPaths()};
                         });
}

namespace {

CodecSave odpSaveRegenerate(Package& package, const CodecDocument& document, const model::Presentation& edited,
                            const model::PresentationDiff& diff, const CancelToken& token,
                            const MediaBytes& mediaBytes, const std::map<QString, QString>& mediaPaths)
{
    RebuiltEdit rebuilt = OdpRegeneration::rebuild(package, edited, mediaBytes, mediaPaths);
    if (!rebuilt.edit) {
        QString detail = structuralChangeId(diff);
        if (!rebuilt.losses.empty())
            detail = rebuilt.losses.front().slideId.value_or(rebuilt.losses.front().entityId.value_or(detail));
        throw ActorFailure::withDetail(ActorErrorCode::unsupported, detail);
    }
    token.check();
    return CodecSave{std::move(*rebuilt.edit),
                     CodecDocument{edited, std::make_shared<OdpRegenerated>(std::move(rebuilt.mediaPaths)),
                                   document.inventory}};
}

} // namespace

CodecSave patchOdpPackage(Package& package, const CodecDocument& document, const model::Presentation& edited,
                          const model::PresentationDiff& diff, const CancelToken& token, const MediaBytes& mediaBytes)
{
    if (const auto* regenerated = dynamic_cast<const OdpRegenerated*>(document.anchors.get()))
        return odpSaveRegenerate(package, document, edited, diff, token, mediaBytes, regenerated->mediaPaths());
    const auto anchors = std::dynamic_pointer_cast<const OdpAnchors>(document.anchors);
    if (!anchors)
        throw ActorFailure(ActorErrorCode::internal);

    if (needsRegeneration(diff)) {
        if (OdpRegeneration::refusalFor(package, *anchors))
            throw ActorFailure::withDetail(ActorErrorCode::unsupported, structuralChangeId(diff));
        std::map<QString, QString> paths;
        for (const auto& [id, path] : anchors->mediaEntries)
            paths.emplace(id, path);
        return odpSaveRegenerate(package, document, edited, diff, token, mediaBytes, paths);
    }

    OdpPatcher patcher(package, anchors, document.presentation, edited, diff, mediaBytes);
    PackageEdit edit(package);
    try {
        edit = patcher.patch();
    } catch (const OdpPatchUnsupported& refusal) {
        throw ActorFailure::withDetail(ActorErrorCode::unsupported, refusal.entityId());
    }
    token.check();
    return CodecSave{std::move(edit), CodecDocument{edited, std::const_pointer_cast<OdpAnchors>(patcher.anchors()), document.inventory}};
}

} // namespace pellavo::formats
