// Master objects repeated on layout pages, kept in step with their master.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/odp_masters_record.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"

namespace pellavo::formats {

namespace {

constexpr int kCopiesMaxGroupSteps = 33;

// The layout or master holding an object, following parents up through groups.
model::EntityRef copiesContainerOf(const model::Presentation& presentation, const QString& objectId)
{
    QString id = objectId;
    for (int step = 0; step <= kCopiesMaxGroupSteps; ++step) {
        const model::EntityRef entity = presentation[id];
        if (!entity)
            return nullptr;
        if (!entity->is<model::SlideObject>())
            return entity;
        id = entity->as<model::SlideObject>().base().parentId;
    }
    return nullptr;
}

QString copiesDisplayName(const XElement& page)
{
    if (auto display = page.odfAttr(kOdfStyleNs, u"display-name"))
        return *display;
    return OdpReader::decodeStyleName(page.odfAttr(kOdfStyleNs, u"name").value_or(QString()));
}

} // namespace

void OdpPatcher::syncMasterCopies(const ObjectDiffs& objectDiffs, const ObjectDiffs& otherDiffs)
{
    std::vector<QString> masters;
    const auto add = [&masters](const QString& id) {
        if (std::find(masters.begin(), masters.end(), id) == masters.end())
            masters.push_back(id);
    };
    for (const model::EntityDiff* entry : objectDiffs) {
        for (const model::Presentation* presentation : {&m_edited, &m_baseline}) {
            const model::EntityRef container = copiesContainerOf(*presentation, entry->id);
            if (!container)
                continue;
            if (container->is<model::Master>()) {
                add(container->id());
            } else if (container->is<model::Layout>() && (!entry->before || !entry->after)) {
                const auto& object = (entry->after ? entry->after : entry->before)->as<model::SlideObject>();
                const auto& link = object.base().placeholder;
                if (link && link->family() != model::PlaceholderFamily::body
                    && link->family() != model::PlaceholderFamily::title)
                    add(container->as<model::Layout>().masterId());
            }
        }
    }
    for (const model::EntityDiff* entry : otherDiffs) {
        const model::EntityRef entity = entry->after ? entry->after : entry->before;
        if (entity->is<model::Master>() && entry->touches(model::Facet::children))
            add(entity->id());
        else if (entity->is<model::Layout>() && entry->before && entry->after
                 && (entry->touches(model::Facet::behavior) || entry->touches(model::Facet::children)))
            add(entity->as<model::Layout>().masterId());
    }
    if (masters.empty() || !m_stylesWriter)
        return;
    for (const QString& masterId : masters) {
        const model::Ref<model::Master> master = m_edited.find<model::Master>(masterId);
        if (!master)
            continue;
        XElement* masterPage = findElement(masterId);
        for (const auto& layout : m_edited.layoutsOf(*master)) {
            XElement* page = findElement(layout->id());
            if (!page || page == masterPage)
                continue;
            std::vector<XElement*> copies;
            for (const XNodePtr& node : page->childNodes())
                if (XElement* child = node->tryAs<XElement>(); child && child->odfAttr(kOdfOwnNs, u"owner") == u"master")
                    copies.push_back(child);
            const QString displayName = copiesDisplayName(*page);
            if (copies.empty() && OdpMastersRecord::sharedCount(m_anchors->meta.get(), displayName).value_or(0) > 0)
                unsupported(layout->id(), QStringLiteral("sharedCopies"));
            for (XElement* copy : copies)
                (void)page->remove(*copy);
            useColorsOf(layout.get());
            size_t at = page->childCount();
            for (size_t i = 0; i < page->childCount(); ++i)
                if (const XElement* child = page->childNodes()[i]->tryAs<XElement>();
                    child && !(child->namespaceUri() == kOdfLoextNs && child->localName() == u"theme")) {
                    at = i;
                    break;
                }
            const auto shared = odpSharedMasterObjects(m_edited, *layout, *master);
            for (const auto& object : shared) {
                m_current = object->id();
                XElementPtr element = m_stylesWriter->object(*object, [this](const QString& id) { return imageInfo(id); },
                                                             QStringLiteral("master"));
                if (!element)
                    unsupported(object->id(), model::objectTypeName(object->type()));
                page->insert(std::min(at++, page->childCount()), std::move(element));
            }
            OdpMastersRecord::setSharedCount(m_anchors->meta.get(), displayName, int64_t(shared.size()));
        }
    }
}

} // namespace pellavo::formats
