// Audio and video of a PPTX slide: a p:pic whose non-visual properties name a
// media file, and the playback settings spread over the slide's timing.
#pragma once
#include "formats/xml/xml_tree.h"
#include "model/objects/media_object.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class Slide;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;

// Whether p:nvPr names a media file (video, audio, wave, QuickTime, CD).
[[nodiscard]] bool hasMediaFile(const XElement* nvPr);
// The clip's relationship ids in the order they are tried.
[[nodiscard]] QStringList mediaRelationshipIds(const XElement& nvPr);

struct PptxMediaOptions {
    bool loop = false;
    QStringList options; // playback options the model does not carry
    double volume = 1.0;
};

// A clip's volume as p:cMediaNode states it: vol in 1/100000, or muted.
struct PptxMediaVolume {
    int vol = 100000;
    bool mute = false;
    bool operator==(const PptxMediaVolume&) const = default;
};

// Playback of a slide's clips lives in its p:timing: a media node (p:video or
// p:audio) per clip and a media call that starts it, with the slide or on a
// click. The reader takes start, loop and volume from there; the writer keeps
// the tree in step with the model (pptx_media_timing_writer.cpp).
class PptxMediaTiming {
public:
    // --- Reading ---

    [[nodiscard]] static PptxMediaOptions options(const XElement& root, const std::optional<QString>& shapeId,
                                                  const XElement& nvPr);
    [[nodiscard]] static model::MediaStart startOf(const XElement& root, const QString& shapeId);
    [[nodiscard]] static bool startsAutomatically(const XElement* mainSequence, const XElement& call);
    [[nodiscard]] static bool groupStartsAutomatically(const XElement& group);
    // A p:par whose p:cTn has presetClass "mediacall".
    [[nodiscard]] static bool isCall(const XElement& element);
    // The media calls under root's p:timing whose first p:spTgt names the
    // shape, in document order.
    [[nodiscard]] static std::vector<XElement*> calls(const XElement& root, const QString& shapeId);
    // The first media node under root's p:timing that targets the shape.
    [[nodiscard]] static XElement* mediaNodeFor(const XElement& root, const QString& shapeId);
    // 0..1 from the vol and mute attributes of p:cMediaNode (50000 when vol is
    // absent or unreadable).
    [[nodiscard]] static double volume(const std::optional<QString>& vol, const std::optional<QString>& mute);

    // --- Writing ---

    // One clip to reconcile: the object, its shape id in the part, video or audio.
    struct Entry {
        const model::MediaObject* object = nullptr;
        QString shapeId;
        bool video = false;
    };
    using ShapeIds = std::function<int(const QString& objectId)>;
    // The timing of a part that is edited in place, rewritten by the caller.
    using Rewrite = std::function<void()>;

    // Adds the media nodes and calls of the slide's clips (groups included) to
    // root's p:timing, made in schema order when missing. Clips without a shape
    // in root's p:cSld are skipped. Returns root.
    static XElement& forSlide(XElement& root, PptxNames& names, const model::Presentation& presentation,
                              const model::Slide& slide, const ShapeIds& shapeIds);
    // Brings root's media timing in line with entries: drops the nodes and
    // calls of shapes the part no longer has, adds what is missing, updates
    // what differs; renumbers the time nodes, or removes a p:timing left
    // empty. True when the tree changed.
    static bool sync(XElement& root, PptxNames& names, const std::vector<Entry>& entries);
    // Runs rewrite, which rewrites root's animation timing in place, and keeps
    // the media nodes and calls across it.
    static void carryOver(XElement& root, PptxNames& names, const Rewrite& rewrite);

    // The written volume: clamped to 0..1 (not a number counts as 1), mute at 0.
    [[nodiscard]] static PptxMediaVolume volumeAttribute(double volume);
    // The child order of p:cTn used when a child list is added to one.
    [[nodiscard]] static XOrder timeNodeOrder();

    // Builders; every time node id is "0" until the timing is renumbered.
    [[nodiscard]] static XElementPtr mediaNode(PptxNames& names, const QString& shapeId,
                                               const model::MediaObject& object, bool video);
    // after: starts with the step before it (automatic), else on a click.
    [[nodiscard]] static XElementPtr call(PptxNames& names, const QString& shapeId, bool after);
    [[nodiscard]] static XElementPtr stepGroup(PptxNames& names, XElementPtr node);
    // beginWith: the main sequence id that an automatic group begins with.
    [[nodiscard]] static XElementPtr clickGroup(PptxNames& names, XElementPtr node,
                                                const std::optional<QString>& beginWith = std::nullopt);

    // Tree helpers on a slide part root; the first three make what is missing.
    static XElement& timing(XElement& root, PptxNames& names);
    static XElement& rootList(XElement& root, PptxNames& names);
    // The main sequence's p:cTn, which then holds a p:childTnLst.
    static XElement& mainSequence(XElement& root, PptxNames& names);
    // Puts an automatic call first in the main sequence: into its first group
    // when that one starts by itself, else in a new group that begins with it.
    static void addAutoCall(XElement& root, PptxNames& names, XElementPtr call);
    // Removes node, and with it every group left empty that only held it.
    static void prune(XElement& node);
    // Drops empty sequences and a p:timing left empty, else renumbers it.
    static void tidy(XElement& root);
};

} // namespace pellavo::formats
