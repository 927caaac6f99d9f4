/*
 * Turns a presentation into the full list of entries of a PPTX package, along with the losses met
 * on the way. The run gathers media bytes, normalises the document, writes media, assigns part
 * names, then writes masters, notes master, slides and the presentation part, and finally packages
 * it all. The steps share one state object holding the entries, the content types and the tables
 * from ids to part paths. Their order matters: relationships are looked up in those tables, and a
 * part is serialised the moment it is written.
 */
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_generator_state.h"
#include "formats/pptx/write/pptx_native.h"

#include "formats/package/media_entries.h"
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_doc_props.h"
#include "formats/pptx/write/pptx_pending_losses.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/pptx/write/pptx_theme_part.h"
#include "formats/pptx/write/pptx_write.h"
#include "formats/xml/xml_write.h"

#include "model/base/text_form.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/media/image_format.h"
#include "model/media/media_format.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/theme/deck_theme.h"

#include <map>

namespace pellavo::formats {

namespace {

// Keys of the poster placeholder pictures in the media path table: the
// leading NUL keeps them apart from every media id.
const QString kVideoPosterKey = QChar(u'\0') + QStringLiteral("pellavo:capa-de-reserva");
const QString kAudioPosterKey = QChar(u'\0') + QStringLiteral("pellavo:capa-de-reserva-do-som");

// Defaults give a type by file extension and overrides give one by part. Entries are named without
// a leading slash but PartName requires one, so "ppt/presentation.xml" is listed as
// "/ppt/presentation.xml".
XElementPtr contentTypesElement(const pptx_generator_detail::OrderedTypes& defaults,
                                const pptx_generator_detail::OrderedTypes& overrides)
{
    static const QString ns = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
    std::vector<XNodePtr> children;
    for (const auto& [extension, type] : defaults.entries())
        children.push_back(makeNode<XElement>(
            QStringLiteral("Default"), ns,
            XElement::AttributeList{{QStringLiteral("Extension"), extension}, {QStringLiteral("ContentType"), type}}));
    for (const auto& [part, type] : overrides.entries())
        children.push_back(makeNode<XElement>(QStringLiteral("Override"), ns,
                                              XElement::AttributeList{{QStringLiteral("PartName"), u'/' + part},
                                                                      {QStringLiteral("ContentType"), type}}));
    return makeNode<XElement>(QStringLiteral("Types"), ns, XElement::AttributeList{{QStringLiteral("xmlns"), ns}},
                              std::move(children));
}

// A loss told once, however many places find it.
void noteLoss(std::vector<CodecLoss>& losses, CodecLoss loss)
{
    // The first finding keeps its place, so losses stay in the order they were met.
    if (std::find(losses.begin(), losses.end(), loss) == losses.end())
        losses.push_back(std::move(loss));
}

} // namespace


PptxGenerator::PptxGenerator(model::Presentation presentation, MediaBytes mediaBytes,
                             std::optional<QByteArray> thumbnail)
    : m(std::make_unique<State>(State{std::move(presentation), std::move(mediaBytes), std::move(thumbnail)}))
{
    // Relationship parts get no override in writePart, so this default is what gives them their
    // type.
    m->defaults.set(QStringLiteral("rels"), PptxContentTypes::relationships);
    m->defaults.set(QStringLiteral("xml"), QStringLiteral("application/xml"));
}

PptxGenerator::~PptxGenerator() = default;

// Answers the source until generate has normalised it, and the normalised document from then on.
// The reference points into the generator's state and must not outlive it.
const model::Presentation& PptxGenerator::presentation() const
{
    return m->normalised ? *m->normalised : m->source;
}

QByteArray PptxGenerator::serialize(const XElement& element)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    element.writeTo(text);
    return xmlTextToUtf8(text);
}

// Serialises the element and its relationships at once, so relations must be complete by now: an
// id added later would not reach the package. A part without relationships gets no .rels entry.
void PptxGenerator::writePart(const QString& partName, const XElement& element, const QString& contentType,
                              const PptxRelations* relations)
{
    m->entries.push_back(NewEntry{partName, serialize(element), false, std::nullopt});
    m->overrides.set(partName, contentType);
    if (relations && !relations->isEmpty())
        m->entries.push_back(NewEntry{PptxRelations::relationshipsPartName(partName),
                                      serialize(*relations->element()), false, std::nullopt});
}

// Builds a relationship table for one part that can resolve media and slide ids and create chart
// or poster parts on demand. The lookups refer to the live tables of the state, so paths added
// later are still found. They also capture this generator, so the result must not outlive it.
std::unique_ptr<PptxRelations> PptxGenerator::relationsFor(const QString& partName)
{
    State* state = m.get();
    auto lookup = [](const std::unordered_map<QString, QString>& table) {
        return [&table](const QString& id) -> std::optional<QString> {
            // An unknown id answers nothing instead of throwing, which leaves the decision to the
            // relationship code.
            const auto found = table.find(id);
            return found == table.end() ? std::nullopt : std::optional<QString>(found->second);
        };
    };
    return std::make_unique<PptxRelations>(partName, lookup(state->mediaPath), lookup(state->slidePath),
                                           [this](const model::ChartObject& chart) { return chartPart(chart); },
                                           [this](bool audio) { return placeholderPath(audio); });
}

std::optional<PptxMediaName> PptxGenerator::mediaPartName(const model::MediaItem& item, const QByteArray& bytes)
{
    using model::MediaKind;
    // For sound and video the container is recognised from the bytes, and an unrecognised one has
    // no name. Pictures always get one, from the format detected in their bytes.
    if (item.mediaKind() == MediaKind::audio || item.mediaKind() == MediaKind::video) {
        const auto container = MediaEntries::containerOf(bytes);
        if (!container)
            return std::nullopt;
        return PptxMediaName{QStringLiteral("ppt/media/media"), model::MediaFormat::extensionOf(*container),
                             model::MediaFormat::of(*container).mimeType};
    }
    // JPEG is spelled "jpeg" here in place of the model's own extension; the thumbnail in packaged
    // uses the same spelling.
    const model::ImageFormat format = model::ImageFormats::detect(bytes);
    const QString extension =
        format == model::ImageFormat::jpeg ? QStringLiteral("jpeg") : model::ImageFormats::extension(format);
    return PptxMediaName{QStringLiteral("ppt/media/image"), extension, model::ImageFormats::mimeType(format)};
}

// Writes a new chart part on every call, even for the same chart, along with the workbook that
// holds its data. Both share one number: the first call gives chart1.xml and
// Microsoft_Excel_Worksheet1.xlsx.
QString PptxGenerator::chartPart(const model::ChartObject& chart)
{
    const QString n = model::intText(++m->chartCount);
    const QString part = QStringLiteral("ppt/charts/chart") + n + QStringLiteral(".xml");
    const QString workbook = QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet") + n + QStringLiteral(".xlsx");
    PptxRelations rels(part);
    // The workbook's relationship comes first because the chart XML has to quote its id, and
    // writePart then saves both together.
    const QString workbookId = rels.addPart(PptxRelationshipTypes::package, workbook);
    m->entries.push_back(NewEntry{workbook, PptxCharts::workbook(*chart.model()), false, {}});
    m->defaults.set(QStringLiteral("xlsx"), PptxContentTypes::workbook);
    writePart(part, *PptxCharts::chartSpace(*chart.model(), workbookId), PptxContentTypes::chart, &rels);
    return part;
}

// Creates the placeholder picture on first request and returns the same path afterwards, so a deck
// with ten such videos holds one copy. The path is remembered in mediaPath under a reserved key,
// with one for sound and one for video.
QString PptxGenerator::placeholderPath(bool audio)
{
    const QString& key = audio ? kAudioPosterKey : kVideoPosterKey;
    if (const auto found = m->mediaPath.find(key); found != m->mediaPath.end())
        return found->second;
    const QString name = audio ? QStringLiteral("ppt/media/pellavo-poster-audio.png")
                               : QStringLiteral("ppt/media/pellavo-poster.png");
    m->defaults.set(QStringLiteral("png"), QStringLiteral("image/png"));
    m->entries.push_back(
        NewEntry{name, audio ? MediaPosterPlaceholder::speakerPng() : MediaPosterPlaceholder::png(), true, {}});
    m->mediaPath.emplace(key, name);
    return name;
}

// Runs once per generator, because the entries, counters and path tables are filled as it goes and
// are not reset.
CodecGenerated PptxGenerator::generate()
{
    if (m->ran)
        throw XmlStateError("o gerador já correu");
    // Set before any work, so a run that ends in an exception cannot be repeated either.
    m->ran = true;

    // Has to precede normalisation, whose callback asks bytesByMedia which items have content.
    gatherMediaBytes();

    // Normalised: from here on only the PPTX-native document is read.
    PptxNative native = PptxNative::normalize(
        m->source, [this](const model::MediaItem& item) { return m->bytesByMedia.count(item.id()) > 0; });
    m->normalised = native.presentation();
    std::vector<CodecLoss> losses = native.losses();
    const model::Presentation& doc = *m->normalised;
    // Slides whose file timing was not read whole lose what was left unread.
    for (auto& loss : pptxAnimationLosses(m->source))
        if (doc.contains(*loss.slideId))
            noteLoss(losses, std::move(loss));

    // Comes before any part that refers to media, since mediaPath is filled here.
    writeMediaParts(losses);
    const auto masters = doc.masters();
    const auto slides = doc.slides();
    // All names are fixed before the first slide is written, so a slide can link to one that comes
    // later in the deck.
    nameParts(masters, slides);

    const QString presentationPart = QStringLiteral("ppt/presentation.xml");
    auto presentationRels = relationsFor(presentationPart);
    PptxNames names;
    std::vector<XNodePtr> masterIds = writeMasters(masters, *presentationRels, names);
    const std::optional<NotesMasterPart> notesMaster = writeNotesMasterIfAny(masters, slides, *presentationRels);
    const std::optional<QString> notesMasterPath =
        notesMaster ? std::optional<QString>(notesMaster->path) : std::nullopt;

    std::vector<XNodePtr> slideIds;
    for (size_t k = 0; k < slides.size(); ++k) {
        const QString rid =
            presentationRels->addPart(PptxRelationshipTypes::slide, m->slidePath.at(slides[k]->id()));
        // Slide ids start at 256, the lowest the format allows: k = 0 gives 255 + 0 + 1 = 256 and
        // the third slide gets 258.
        slideIds.push_back(names.p(u"sldId", {{QStringLiteral("id"), model::intText(255 + int64_t(k) + 1)},
                                              {names.r(u"id"), rid}}));
        // Slide numbers count from 1, while k counts from 0.
        slidePart(*slides[k], int(k) + 1, notesMasterPath);
    }
    // Merged through noteLoss after the slides, so a timing loss already in the list is not
    // repeated.
    for (auto& loss : m->timingLosses)
        noteLoss(losses, std::move(loss));
    m->timingLosses.clear();

    // The presentation part goes last because its relationships collect the masters, the notes
    // master and every slide, and writePart saves them as they stand.
    writePresentationPart(presentationPart, *presentationRels, names, std::move(masterIds),
                          notesMaster ? std::optional<QString>(notesMaster->rid) : std::nullopt, std::move(slideIds));
    return packaged(presentationPart, int64_t(slides.size()), std::move(losses));
}

// The bytes of every medium the caller has.
void PptxGenerator::gatherMediaBytes()
{
    for (const auto& entity : m->source.whereType(model::EntityFilter(model::EntityKind::mediaItem))) {
        const auto& item = static_cast<const model::MediaItem&>(*entity);
        // The callback may be unset, which counts as having no bytes for any item. Empty bytes are
        // dropped too, so for the rest of the run an empty medium is the same as an absent one.
        auto bytes = m->mediaBytes ? m->mediaBytes(item) : std::nullopt;
        if (bytes && !bytes->isEmpty())
            m->bytesByMedia.emplace(item.id(), std::move(*bytes));
    }
}

// Media parts, one per distinct content, in id order.
void PptxGenerator::writeMediaParts(std::vector<CodecLoss>& losses)
{
    const model::Presentation& doc = *m->normalised;
    std::vector<QString> ids;
    for (const auto& entity : doc.entities())
        ids.push_back(entity->id());
    // Sorting makes the numbering of media parts depend on the ids alone, not on the order in
    // which the document lists its entities.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return QStringView(a).compare(QStringView(b)) < 0;
    });
    // Written parts by the size of their bytes: only bytes of the same
    // size can be the same content, and comparing those is cheaper than
    // digesting every item.
    std::unordered_map<qsizetype, std::vector<std::pair<const QByteArray*, QString>>> partsBySize;
    int counter = 0;
    for (const QString& id : ids) {
        const auto bytes = m->bytesByMedia.find(id);
        if (bytes == m->bytesByMedia.end())
            continue;
        const auto item = doc.find<model::MediaItem>(id);
        if (!item)
            continue;
        // The bytes at hand decide, not an item's stored digest, which may
        // be empty (pictures are not read whole when a file opens).
        auto& sameSize = partsBySize[bytes->second.size()];
        const auto same = std::find_if(sameSize.begin(), sameSize.end(),
                                       [&](const auto& part) { return *part.first == bytes->second; });
        // Items with equal bytes share one part: the second id maps to the path of the first, and
        // neither the counter nor the entries grow.
        if (same != sameSize.end()) {
            m->mediaPath.emplace(id, same->second);
            continue;
        }
        const auto name = mediaPartName(*item, bytes->second);
        if (!name) {
            // Audio or video in a container PPTX readers would not know:
            // the object cannot be written, and that is said.
            for (const auto& [object, slideId] : pptxObjectsInDeckOrder(doc))
                if (object->mediaIds().contains(id))
                    noteLoss(losses, CodecLoss{QStringLiteral("media"), slideId, object->id()});
            // No path is recorded, so a lookup of this id answers nothing, and the counter stays
            // put, so the numbering has no gap.
            continue;
        }
        // One counter serves pictures, sound and video alike: a PNG first and a video second give
        // image1.png and then media2 with the extension of its container.
        const QString partName = name->prefix + model::intText(++counter) + u'.' + name->extension;
        // Keeps a pointer to the bytes in bytesByMedia, not a copy, so that table must not change
        // while this loop runs.
        sameSize.emplace_back(&bytes->second, partName);
        m->mediaPath.emplace(id, partName);
        m->defaults.set(name->extension, name->contentType);
        m->entries.push_back(NewEntry{partName, bytes->second, true, {}});
    }
}

// The part names of the masters, their layouts and the slides.
void PptxGenerator::nameParts(const std::vector<model::Ref<model::Master>>& masters,
                              const std::vector<model::Ref<model::Slide>>& slides)
{
    // Layout numbers run on across masters, since all layouts share one folder: after a master
    // with three layouts, the next one's first is slideLayout4.xml.
    int layoutNumber = 0;
    for (size_t i = 0; i < masters.size(); ++i) {
        m->masterPath.emplace(masters[i]->id(), QStringLiteral("ppt/slideMasters/slideMaster")
                                                    + model::intText(int64_t(i) + 1) + QStringLiteral(".xml"));
        for (const QString& layoutId : masters[i]->layoutIds())
            m->layoutPath.emplace(layoutId, QStringLiteral("ppt/slideLayouts/slideLayout")
                                                + model::intText(++layoutNumber) + QStringLiteral(".xml"));
    }
    // Slides are numbered by deck position, which generate also follows when it looks their paths
    // up.
    for (size_t k = 0; k < slides.size(); ++k)
        m->slidePath.emplace(slides[k]->id(), QStringLiteral("ppt/slides/slide") + model::intText(int64_t(k) + 1)
                                                  + QStringLiteral(".xml"));
}

// Masters with their themes and layouts; answers their entries of the presentation part.
std::vector<XNodePtr> PptxGenerator::writeMasters(const std::vector<model::Ref<model::Master>>& masters,
                                                  PptxRelations& presentationRels, PptxNames& names)
{
    const model::Presentation& doc = *m->normalised;
    std::vector<XNodePtr> masterIds;
    // Master ids start at this value, the lowest the format allows, and master and layout ids must
    // be unique together, so both draw on one running number.
    int64_t runningId = 2147483648LL;
    for (size_t i = 0; i < masters.size(); ++i) {
        const model::Master& master = *masters[i];
        const QString themePart = QStringLiteral("ppt/theme/theme") + model::intText(int64_t(i) + 1)
                                  + QStringLiteral(".xml");
        const auto theme = doc.require<model::DeckTheme>(master.themeId());
        writePart(themePart, *PptxThemePart::themeElement(theme.get()), PptxContentTypes::theme);
        // The path must already have been set by nameParts; at() throws for a master without one.
        const QString rid =
            presentationRels.addPart(PptxRelationshipTypes::slideMaster, m->masterPath.at(master.id()));
        masterIds.push_back(names.p(u"sldMasterId", {{QStringLiteral("id"), model::intText(runningId)},
                                                     {names.r(u"id"), rid}}));
        // Each master takes one id and its layouts the ones right after it. With two layouts, the
        // first master has 2147483648, its layouts 2147483649 and 2147483650, and the next master
        // starts at 2147483651.
        std::vector<int64_t> layoutIds;
        for (qsizetype l = 0; l < master.layoutIds().size(); ++l)
            layoutIds.push_back(runningId + 1 + l);
        runningId += 1 + master.layoutIds().size();
        writeMaster(master, themePart, layoutIds);
        for (const auto& layout : doc.layoutsOf(master))
            writeLayout(*layout);
    }
    return masterIds;
}

// A notes master when any slide has notes or any master a notes style.
std::optional<PptxGenerator::NotesMasterPart>
PptxGenerator::writeNotesMasterIfAny(const std::vector<model::Ref<model::Master>>& masters,
                                     const std::vector<model::Ref<model::Slide>>& slides,
                                     PptxRelations& presentationRels)
{
    // Slide notes need a notes master to refer to; a notes style needs one because that is where
    // it is written.
    const bool needed =
        std::any_of(slides.begin(), slides.end(), [](const auto& slide) { return slide->notes() != nullptr; })
        || std::any_of(masters.begin(), masters.end(), [](const auto& master) {
               return master->textStyles().count(model::TextStyleRole::notes) > 0;
           });
    if (!needed)
        return std::nullopt;
    const model::Presentation& doc = *m->normalised;
    // A notes master has a theme part of its own, numbered after those of the masters: with two
    // masters it is theme3.xml.
    const QString themePart = QStringLiteral("ppt/theme/theme") + model::intText(int64_t(masters.size()) + 1)
                              + QStringLiteral(".xml");
    // The first master's theme is reused; with no masters the theme pointer is null.
    model::Ref<model::DeckTheme> firstTheme =
        masters.empty() ? nullptr : doc.require<model::DeckTheme>(masters.front()->themeId());
    writePart(themePart, *PptxThemePart::themeElement(firstTheme.get()), PptxContentTypes::theme);
    // The levels start out empty and are replaced only if the first master has a notes style that
    // is not null.
    model::Ref<model::TextLevels> notesLevels = model::TextLevels::empty();
    if (!masters.empty())
        if (const auto found = masters.front()->textStyles().find(model::TextStyleRole::notes);
            found != masters.front()->textStyles().end() && found->second)
            notesLevels = found->second;
    writeNotesMaster(themePart, *notesLevels);
    const QString path = QStringLiteral("ppt/notesMasters/notesMaster1.xml");
    return NotesMasterPart{path, presentationRels.addPart(PptxRelationshipTypes::notesMaster, path)};
}

// The children are added in the order the schema demands: masters, notes master, slides, slide
// size, notes size, default text style, extensions. A new child has to go in at its schema
// position, not simply at the end.
void PptxGenerator::writePresentationPart(const QString& presentationPart, PptxRelations& presentationRels,
                                          PptxNames& names, std::vector<XNodePtr> masterIds,
                                          const std::optional<QString>& notesMasterRid, std::vector<XNodePtr> slideIds)
{
    const model::Presentation& doc = *m->normalised;
    const auto root = doc.require<model::DocumentRoot>(model::DocumentRoot::rootId());
    XElement::AttributeList attributes{{QStringLiteral("xmlns:a"), PptxNamespaces::a},
                                       {QStringLiteral("xmlns:r"), PptxNamespaces::r},
                                       {QStringLiteral("xmlns:p"), PptxNamespaces::p}};
    // The format takes 1 when the attribute is absent, so only another number is written.
    if (root->firstSlideNumber() != 1)
        attributes.emplace_back(QStringLiteral("firstSlideNum"), model::intText(root->firstSlideNumber()));
    // Bound to presentationRels, so its work has to be finished before writePart below saves those
    // relationships.
    PptxWrite write(names, presentationRels);
    std::vector<XNodePtr> children;
    children.push_back(names.p(u"sldMasterIdLst", {}, std::move(masterIds)));
    if (notesMasterRid) {
        std::vector<XNodePtr> notesIds;
        notesIds.push_back(names.p(u"notesMasterId", {{names.r(u"id"), *notesMasterRid}}));
        children.push_back(names.p(u"notesMasterIdLst", {}, std::move(notesIds)));
    }
    // A deck without slides leaves the list out altogether.
    if (!slideIds.empty())
        children.push_back(names.p(u"sldIdLst", {}, std::move(slideIds)));
    children.push_back(names.p(u"sldSz", {{QStringLiteral("cx"), model::intText(root->slideSize().width)},
                                          {QStringLiteral("cy"), model::intText(root->slideSize().height)}}));
    children.push_back(names.p(u"notesSz", {{QStringLiteral("cx"), QStringLiteral("6858000")},
                                            {QStringLiteral("cy"), QStringLiteral("9144000")}}));
    children.push_back(names.p(u"defaultTextStyle", {}, write.levelStyles(*root->defaults().levels)));
    if (!root->guides().empty()) {
        std::vector<XNodePtr> extensions;
        extensions.push_back(PptxWrite::guideListExtension(names, root->guides()));
        children.push_back(names.p(u"extLst", {}, std::move(extensions)));
    }
    const auto element = names.p(u"presentation", std::move(attributes), std::move(children));
    writePart(presentationPart, *element, PptxContentTypes::presentation, &presentationRels);
}

// Document properties, the package's relationships and the thumbnail, then the
// content types first and everything else after.
CodecGenerated PptxGenerator::packaged(const QString& presentationPart, int64_t slideCount,
                                       std::vector<CodecLoss> losses)
{
    const model::Presentation& doc = *m->normalised;
    const auto& metadata = doc.require<model::DocumentRoot>(model::DocumentRoot::rootId())->metadata();
    // Both property parts go through writePart, so their overrides are recorded before the content
    // types are built below.
    writePart(QStringLiteral("docProps/core.xml"), *PptxDocProps::corePropertiesElement(metadata),
              PptxContentTypes::coreProperties);
    writePart(QStringLiteral("docProps/app.xml"), *PptxDocProps::extendedPropertiesElement(slideCount),
              PptxContentTypes::extendedProperties);

    // 12-13. Package relationships and the thumbnail.
    PptxRelations packageRels{QString()};
    // The empty part name above makes the package itself the source, so the targets are the entry
    // points a reader starts from.
    packageRels.add(PptxRelationshipTypes::officeDocument, presentationPart);
    packageRels.add(PptxRelationshipTypes::coreProperties, QStringLiteral("docProps/core.xml"));
    packageRels.add(PptxRelationshipTypes::extendedProperties, QStringLiteral("docProps/app.xml"));
    // The thumbnail is optional: absent, empty or in a format other than PNG or JPEG, it adds
    // neither an entry nor a relationship. The bytes decide the format, and with it the extension
    // and type.
    if (m->thumbnail && !m->thumbnail->isEmpty()) {
        const model::ImageFormat format = model::ImageFormats::detect(*m->thumbnail);
        if (format == model::ImageFormat::png || format == model::ImageFormat::jpeg) {
            const QString extension = format == model::ImageFormat::png ? QStringLiteral("png") : QStringLiteral("jpeg");
            const QString name = QStringLiteral("docProps/thumbnail.") + extension;
            m->entries.push_back(NewEntry{name, *m->thumbnail, true, {}});
            m->defaults.set(extension, model::ImageFormats::mimeType(format));
            packageRels.add(PptxRelationshipTypes::thumbnail, name);
        }
    }

    // 14-15. Content types, package relationships, then everything else.
    CodecGenerated result;
    // Two more than the collected entries: the content types and the package relationships.
    result.entries.reserve(m->entries.size() + 2);
    // Built only now, because any part written earlier may have added a default or an override.
    result.entries.emplace_back(NewEntry{QStringLiteral("[Content_Types].xml"),
                                         serialize(*contentTypesElement(m->defaults, m->overrides)), false, {}});
    result.entries.emplace_back(NewEntry{QStringLiteral("_rels/.rels"), serialize(*packageRels.element()), false, {}});
    // The remaining entries keep the order in which they were written, with media ahead of the
    // parts that use them. They are moved out, so the emptied list is cleared and the result holds
    // the bytes.
    for (auto& entry : m->entries)
        result.entries.emplace_back(std::move(entry));
    m->entries.clear();
    result.losses = std::move(losses);
    return result;}

} // namespace pellavo::formats
