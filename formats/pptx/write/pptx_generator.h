// Writes a whole new PPTX package from a document.
//
// A generator is made for one document and run once. It names every part,
// writes each one as an element tree serialised once, and collects the
// entries in package order: content types and package relationships first,
// then media, masters with their themes and layouts, the notes master, the
// slides with their notes, the presentation part, the document properties
// and the thumbnail. The same document always gives the same bytes.
#pragma once

#include "formats/codec/document_codec.h"
#include "formats/xml/xml_tree.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class ChartObject;
class Layout;
class Master;
class MediaItem;
class Slide;
struct TextBody;
struct TextLevels;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;
class PptxPartWriter;

class PptxRelations;

// The part name pieces and content type of one media part.
struct PptxMediaName {
    QString prefix;    // "ppt/media/image", "ppt/media/media"
    QString extension; // "png", "jpeg", "mp4"
    QString contentType;
    bool operator==(const PptxMediaName&) const = default;
};

namespace PptxContentTypes {
inline const QString presentation =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
inline const QString slideMaster =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
inline const QString slideLayout =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml");
inline const QString slide = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
inline const QString notesMaster =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesMaster+xml");
inline const QString notesSlide =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml");
inline const QString theme = QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml");
inline const QString chart = QStringLiteral("application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
inline const QString coreProperties = QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml");
inline const QString extendedProperties =
    QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml");
inline const QString relationships = QStringLiteral("application/vnd.openxmlformats-package.relationships+xml");
inline const QString workbook = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
} // namespace PptxContentTypes

class PptxGenerator {
public:
    PptxGenerator(model::Presentation presentation, MediaBytes mediaBytes, std::optional<QByteArray> thumbnail);
    ~PptxGenerator();
    PptxGenerator(const PptxGenerator&) = delete;
    PptxGenerator& operator=(const PptxGenerator&) = delete;

    // Runs once; a second call is a state error. Throws the model's lookup
    // errors for a document whose references do not resolve.
    [[nodiscard]] CodecGenerated generate();

    // --- For the writers of single parts ---

    // The document being written (the normalised one once generation started).
    [[nodiscard]] const model::Presentation& presentation() const;
    // Serialises the element, appends it deflated with its content type, and
    // its relationships part right after it when it has any.
    void writePart(const QString& partName, const XElement& element, const QString& contentType,
                   const PptxRelations* relations = nullptr);
    // New relationships of the part, wired to this generator's part names.
    [[nodiscard]] std::unique_ptr<PptxRelations> relationsFor(const QString& partName);

    // The declaration every generated part starts with, then the element.
    [[nodiscard]] static QByteArray serialize(const XElement& element);
    // Where a media item's bytes go, from what the bytes are; nothing for
    // audio or video of a container that is not recognised.
    [[nodiscard]] static std::optional<PptxMediaName> mediaPartName(const model::MediaItem& item,
                                                                    const QByteArray& bytes);

    // The p:notesMaster root (slide image and notes placeholders, the
    // standard colour map, the notes text style) in the writer's names.
    [[nodiscard]] static XElementPtr notesMasterElement(PptxPartWriter& writer, const model::TextLevels& notesLevels);
    // The p:notes root of a slide's notes holding the body.
    [[nodiscard]] static XElementPtr notesSlideElement(PptxPartWriter& writer, const model::TextBody& notes);

private:
    struct State;
    // The notes master's part and its relationship from the presentation.
    struct NotesMasterPart {
        QString path;
        QString rid;
    };

    void gatherMediaBytes();
    void writeMediaParts(std::vector<CodecLoss>& losses);
    void nameParts(const std::vector<model::Ref<model::Master>>& masters,
                   const std::vector<model::Ref<model::Slide>>& slides);
    [[nodiscard]] std::vector<XNodePtr> writeMasters(const std::vector<model::Ref<model::Master>>& masters,
                                                     PptxRelations& presentationRels, PptxNames& names);
    [[nodiscard]] std::optional<NotesMasterPart>
    writeNotesMasterIfAny(const std::vector<model::Ref<model::Master>>& masters,
                          const std::vector<model::Ref<model::Slide>>& slides, PptxRelations& presentationRels);
    void writePresentationPart(const QString& presentationPart, PptxRelations& presentationRels, PptxNames& names,
                               std::vector<XNodePtr> masterIds, const std::optional<QString>& notesMasterRid,
                               std::vector<XNodePtr> slideIds);
    [[nodiscard]] CodecGenerated packaged(const QString& presentationPart, int64_t slideCount,
                                          std::vector<CodecLoss> losses);

    void writeMaster(const model::Master& master, const QString& themePart, const std::vector<int64_t>& layoutIds);
    void writeLayout(const model::Layout& layout);
    void writeNotesMaster(const QString& themePart, const model::TextLevels& notesLevels);
    void slidePart(const model::Slide& slide, int position, const std::optional<QString>& notesMasterPath);
    void notesSlidePart(const QString& notesPath, const QString& slidePath, const model::Slide& slide);
    // Writes the chart's workbook and chart part and answers the part's name.
    QString chartPart(const model::ChartObject& chart);
    QString placeholderPath(bool audio);

    std::unique_ptr<State> m;
};

} // namespace pellavo::formats
