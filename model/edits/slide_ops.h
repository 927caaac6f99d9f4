// Slide and object operations: creating, duplicating, hiding and resizing slides,
// and inserting objects.
//
// Each operation is a pure function of one Presentation revision: it returns a
// Change (with a fixed name and its operations in a fixed order) and whatever ids
// the caller selects afterwards. Nothing is applied here; the caller hands the
// change to its DocumentState, whose integrity check has the last word. Limits are
// checked first: an operation over a model limit throws ModelLimitException before
// anything is built.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/entity/ids.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

class MediaItem;
class MediaObject;
class Presentation;
class ShapeObject;
class Slide;
class SlideObject;
struct SlideSize;
struct TextBody;

// What createSlide gives back: the change and the new slide.
struct CreatedSlide {
    Change change;
    Ref<Slide> slide;
};

// What duplicateSlides gives back: the change and the new slide ids in deck order.
struct DuplicatedSlides {
    Change change;
    QStringList slideIds;
};

// What assignMatchKeys gives back: the edits of the objects that got a key, and
// the key each of them got.
struct AssignedMatchKeys {
    std::vector<EntityOp> ops;
    QHash<QString, QString> keys; // object id -> assigned key
};

class SlideOps {
public:
    // A new slide on the layout at index (clamped to 0..slides; none: the end): the
    // layout's title and body placeholders as empty text shapes, and the footer
    // settings and footer, date and slide-number placeholders of the slide before
    // the position (the first slide when inserting at 0). "createSlide".
    // Throws ModelLimitException ("slides") first, then std::logic_error when the
    // layout id names no layout.
    [[nodiscard]] static CreatedSlide createSlide(const Presentation& presentation, const QString& layoutId,
                                                  RandomIdSource& idSource, std::optional<int> index = std::nullopt);

    // Empty placeholder text shapes under parentId for the layout placeholders of
    // the title and body families, in order: no frame (it is inherited through the
    // link), the layout placeholder's name and link, a "rect" geometry and the empty
    // text body.
    [[nodiscard]] static std::vector<Ref<ShapeObject>> placeholdersFrom(
        const QString& parentId, const std::vector<Ref<SlideObject>>& layoutPlaceholders, RandomIdSource& idSource,
        const IdTakenTest& taken);

    // Copies of the slides in the deck among slideIds (deck order, repeats once)
    // inserted after the last of them, with their objects, effects and settings.
    // Source objects without a match key get "k-" + their id, shared by their copy,
    // so that morph pairs them. "duplicateSlides" with the number of new slides.
    // Throws ModelLimitException ("slides") before anything is built.
    [[nodiscard]] static DuplicatedSlides duplicateSlides(const Presentation& presentation,
                                                          const QStringList& slideIds, RandomIdSource& idSource);

    // The slide under newId with its children and animated objects renamed through
    // objectIds (old object id to new); effects on objects not copied are dropped,
    // the others get new ids and empty extras.
    [[nodiscard]] static Ref<Slide> copiedSlide(const Slide& source, const QString& newId,
                                                const QHash<QString, QString>& objectIds, RandomIdSource& idSource);

    // The key "k-" + id for every object under the slide that has none.
    [[nodiscard]] static AssignedMatchKeys assignMatchKeys(const Presentation& presentation, const Slide& slide);

    // Hides or shows the slides among slideIds whose flag differs; "hideSlides" or
    // "showSlides" with the number of operations. May be empty.
    [[nodiscard]] static Change setHidden(const Presentation& presentation, const QStringList& slideIds, bool hidden);

    // Puts the objects (nested ones included, each naming its parent) into the
    // container: those whose parent is the container are appended to its children.
    // "create" with the number of those as count and, for exactly one, its object
    // type name as subject. Throws ModelLimitException ("objectsPerSlide") when the
    // owning slide, layout or master would hold more than 5000 objects, and
    // std::logic_error when the container is missing or holds no objects.
    [[nodiscard]] static Change insertObjects(const Presentation& presentation, const QString& containerId,
                                              const std::vector<Ref<SlideObject>>& objects);

    // The slide moved onto another layout through SlideRelink::relinkSlide, which a
    // deck's restyle shares. "changeLayout"; empty when the slide already uses the
    // layout. Throws std::logic_error for a missing slide or layout.
    [[nodiscard]] static Change changeLayout(const Presentation& presentation, const QString& slideId,
                                             const QString& layoutId, RandomIdSource& idSource);

    // A media object through insertObjects, preceded by the creation of each given
    // media item that the presentation does not hold yet (each once).
    [[nodiscard]] static Change insertMediaObject(const Presentation& presentation, const Ref<MediaObject>& object,
                                                  const std::vector<Ref<MediaItem>>& items);

    // The slides among slideIds (deck order) lifted out and put back as one block at
    // index among the slides that stay (clamped). "moveSlides" with the number of
    // moving slides; empty when the order would not change.
    [[nodiscard]] static Change moveSlides(const Presentation& presentation, const QStringList& slideIds, int index);

    // The layout all the given slides share; none for no slide or several layouts.
    // Ids that name no slide are ignored.
    [[nodiscard]] static std::optional<QString> commonLayoutId(const Presentation& presentation,
                                                               const QStringList& slideIds);

    // Deletes the slides among slideIds with every object under them: the deck
    // order first, then each slide followed by its objects, then the unlinkDeleted
    // steps. "deleteSlides" with the number of slides; no steps without any.
    [[nodiscard]] static Change deleteSlides(const Presentation& presentation, const QStringList& slideIds);

    // The steps that drop every link to the deleted slides from what remains: click
    // actions and texts (table cells included) of objects on surviving slides,
    // layouts and masters, and the notes of surviving slides.
    [[nodiscard]] static std::vector<EntityOp> unlinkDeleted(const Presentation& presentation,
                                                             const QSet<QString>& deletedSlideIds);

    // The body without the links to deleted slides: such runs keep their text and
    // properties without the link, and runs of equal properties are joined. The same
    // body when no run links to a deleted slide; null for null.
    [[nodiscard]] static Ref<TextBody> unlinkText(const QSet<QString>& deletedSlideIds, const Ref<TextBody>& body);

    // A new slide size. With scaleContent the content is scaled by the factor that
    // fits the old slide into the new one and centred (lengths of objects, named
    // styles, master text styles other than notes, document defaults); slide notes,
    // backgrounds and guides stay. "changeSlideSize"; empty for the current size.
    // Throws ModelLimitException for a side outside 914400..51206400 EMU, the width
    // before the height, before anything else.
    [[nodiscard]] static Change changeSlideSize(const Presentation& presentation, const SlideSize& size,
                                                bool scaleContent = true);

    // Throws ModelLimitException ("slideSideMin" below 914400, "slideSide" above
    // 51206400).
    static void checkSlideSide(int64_t side);
};

} // namespace pellavo::model
