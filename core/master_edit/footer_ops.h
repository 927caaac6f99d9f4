// Footers, dates and slide numbers of slides. The two file forms keep them
// differently: a "pptx" document has footer placeholder objects on each slide
// (`objects`), any other keeps a footer record on the slide that says which of the
// master's footer placeholders show (`flags`). Edits follow the document's form,
// and slides pasted from a document of the other form are converted.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/placeholder.h"
#include "model/text/text_body.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
class RandomIdSource;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::core {

// What the footer dialog sets.
struct FooterSettings {
    bool date = false;
    std::optional<QString> dateText{}; // none: the automatic date
    bool number = false;
    bool footer = false;
    QString footerText{};
    bool skipTitle = false; // nothing shown on slides of a title layout

    bool operator==(const FooterSettings&) const = default;

    // What the slide shows: its footer placeholders when it has any, else its record.
    [[nodiscard]] static FooterSettings read(const model::Presentation& presentation, const QString& slideId);
};

enum class FooterShape : uint8_t { objects, flags };
[[nodiscard]] QString toString(FooterShape shape); // "FooterShape.objects"

class FooterOps {
public:
    // "editFooter" counting the slides asked for; none when nothing changes.
    [[nodiscard]] static std::optional<model::Change> apply(const model::Presentation& presentation,
                                                            const QStringList& slideIds,
                                                            const FooterSettings& settings,
                                                            model::RandomIdSource& ids, FooterShape shape);
    // The numbers (from 1) of the slides whose layout and master hold no footer,
    // date or slide-number placeholder: no footer setting shows on them.
    [[nodiscard]] static QList<int> slidesWithoutFooterBoxes(const model::Presentation& presentation);
    // The footers of slides pasted from a document of the other form, in the target's.
    [[nodiscard]] static std::optional<model::Change> convert(const model::Presentation& presentation,
                                                              model::RandomIdSource& ids,
                                                              const QStringList& slideIds, FooterShape target);

    [[nodiscard]] static FooterShape shapeFor(const QString& format);
    [[nodiscard]] static model::SlideFooter slideFooterFor(const FooterSettings& settings, const model::Slide& slide,
                                                           const model::Presentation& presentation);
    // The steps that make the slide's footer objects show the record (and leave the
    // record empty).
    [[nodiscard]] static std::vector<model::EntityOp> placeFooterShapes(const model::Presentation& presentation,
                                                                        const model::Slide& slide,
                                                                        const model::SlideFooter& record,
                                                                        model::RandomIdSource& ids,
                                                                        const model::IdTakenTest& taken,
                                                                        QSet<QString>& takenSet);
    [[nodiscard]] static model::Ref<model::TextContent> footerContent(model::PlaceholderFamily family,
                                                                      const model::SlideFooter& record);
    // Same paragraphs and runs by text and field kind; formatting is not compared.
    [[nodiscard]] static bool sameRuns(const model::TextContent& a, const model::TextContent& b);
    // The slide's direct footer-family placeholders by family, first position kept,
    // the last object of a family winning.
    [[nodiscard]] static std::vector<std::pair<model::PlaceholderFamily, model::Ref<model::SlideObject>>>
    footerPlaceholders(const model::Presentation& presentation, const model::Slide& slide);
};

} // namespace pellavo::core
