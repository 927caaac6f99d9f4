// Slides a save removed, kept for the save that brings them back.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "model/document/presentation.h"
#include "model/objects/object_base.h"
#include "model/document/slide.h"

namespace pellavo::formats {

namespace {

// What retired slides may hold in memory across saves, all together.
constexpr int64_t kRetiredBudget = 67108864; // 64 MiB

} // namespace

// Counts the slide and notes XML plus the raw bytes of the carried entries. Content types, model
// objects and anchor maps are left out, so the result is less than the full memory held.
int64_t PptxRetiredSlide::size() const
{
    int64_t total = slideXml ? slideXml->bytes().size() : 0;
    if (notesXml)
        total += notesXml->bytes().size();
    for (const auto& [name, entry] : entries)
        total += entry.first.size();
    return total;
}

// Gathers from the baseline, the state as last anchored, what a removed slide needs to come back.
// Both the baseline anchors and the package's OPC info are dereferenced unchecked, so they must
// exist before the call.
std::optional<PptxRetiredSlide> PptxPatcher::retireSlide(const QString& slideId, const QString& slidePart,
                                                         const std::optional<QString>& notesPart)
{
    const PptxAnchors& base = *m_baselineAnchors;
    const model::Ref<model::Slide> slide = m_baseline.find<model::Slide>(slideId);
    const auto* slideXml = base.parts.find(slidePart);
    const auto* notesXml = notesPart ? base.parts.find(*notesPart) : nullptr;
    // A notes part that is named but has no parsed tree fails the whole call, so a slide is not
    // kept without its notes.
    if (!slide || !slideXml || (notesPart && !notesXml))
        return std::nullopt;

    PptxRetiredSlide retired;
    retired.slide = slide;
    retired.slidePart = slidePart;
    retired.slideXml = *slideXml;
    retired.notesPart = notesPart;
    if (notesXml)
        retired.notesXml = *notesXml;

    const OpcPackageInfo& opc = *m_package.opc();
    std::vector<QString> work{slidePart};
    // Seeding the slide and notes here keeps their own bytes out of entries, as they are held as
    // XML above. It also stops the walk when notes link back to their slide.
    std::set<QString> seen{slidePart};
    if (notesPart) {
        work.push_back(*notesPart);
        seen.insert(*notesPart);
    }
    int64_t total = 0;
    while (!work.empty()) {
        // Copied, not referenced, because pop_back destroys the element.
        const QString name = work.back();
        work.pop_back();
        if (const ZipEntry* rels = m_package.entry(relsPartName(name))) {
            QByteArray bytes = m_package.readBytes(rels->name);
            total += bytes.size();
            retired.entries.put(rels->name, {std::move(bytes), opc.contentTypeOf(rels->name)});
        }
        for (const OpcRelationship& relationship : opc.relationships(name)) {
            if (relationship.isExternal || !relationship.targetEntry)
                continue;
            const QString& target = *relationship.targetEntry;
            // Parts that were not removed are skipped along with whatever only they lead to. The
            // insert fails for a part already reached, so shared targets are read once and cycles
            // end.
            if (!isRemoved(target) || !seen.insert(target).second)
                continue;
            QByteArray bytes = m_package.readBytes(target);
            total += bytes.size();
            // Gives up the whole slide, not just this part: 40 MiB of media followed by 30 MiB
            // makes 70, over the 64 allowed.
            if (total > kRetiredBudget)
                return std::nullopt;
            retired.entries.put(target, {std::move(bytes), opc.contentTypeOf(target)});
            work.push_back(target);
        }
    }

    for (const model::Ref<model::SlideObject>& object : m_baseline.objectsUnder(*slide))
        retired.objects.push_back(object);
    // Anchors into a part whose tree as opened went before its new text
    // was written point at nothing: that part is no slide removed.
    const auto inSlide = [&](const XElement* element) {
        if (!element)
            return false;
        const auto part = base.partNameOf(*element);
        return part && (*part == slidePart || (notesPart && *part == *notesPart));
    };
    for (const auto& [id, element] : base.elements) {
        if (inSlide(element))
            retired.elements.put(id, element);
    }
    for (const auto& [textId, element] : base.textBodies) {
        if (inSlide(element))
            retired.bodies.put(textId, element);
    }
    for (const auto& [textId, paragraphs] : base.paragraphs) {
        for (const auto& paragraph : paragraphs) {
            // One paragraph inside the slide or its notes keeps the full list for that text id.
            if (inSlide(paragraph.second)) {
                retired.paragraphs.put(textId, paragraphs);
                break;
            }
        }
    }
    return retired;
}

void PptxPatcher::trimRetiredSlides(OrderedTextMap<PptxRetiredSlide>& slides)
{
    std::vector<QString> over;
    int64_t total = 0;
    // Walks from the back, so later entries win. Dropped sizes stay in the total: with 5, 30 and
    // 40 MiB, the sums are 40, 70 and 75, and both the 30 and the 5 go.
    for (auto it = slides.end(); it != slides.begin();) {
        --it;
        total += it->second.size();
        if (total > kRetiredBudget)
            over.push_back(it->first);
    }
    // Erasing waits until the walk is over, so the iterator is not disturbed.
    for (const QString& slideId : over)
        slides.erase(slideId);
}

} // namespace pellavo::formats
