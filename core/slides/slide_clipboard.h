// Copied slides: a SlideFragment holds the slides of one copy with everything they
// refer to, so that a paste can rebuild them in the same document or another one.
// Masters, layouts and themes are never carried: a paste always lands on a layout
// the target already has.
#pragma once

#include "model/base/future.h"
#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/layout.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class DocumentState;
class MediaItem;
class NamedStyle;
class Slide;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::core {

using MediaBytes = model::Future<std::optional<QByteArray>>;
// The source session's reader of an item's bytes.
using MediaReader = std::function<MediaBytes(const model::MediaItem&)>;
// The target session's intake of bytes still being produced, under a media id.
using MediaReceiver = std::function<void(const QString& mediaId, MediaBytes bytes)>;

class SlideFragment {
public:
    // The given slides that exist, in deck order, with their objects, the media and
    // styles they refer to (styles recursively) and the bytes of that media, read at
    // once through reader (may be empty: no bytes). None without any slide. The
    // fragment holds owner (what keeps state alive: its session) while it lives.
    [[nodiscard]] static std::shared_ptr<const SlideFragment> capture(const model::DocumentState& state,
                                                                      const QStringList& slideIds,
                                                                      const MediaReader& reader,
                                                                      std::shared_ptr<const void> owner = {});

    // Compared by identity only, to tell a paste into the same document.
    const model::DocumentState* source = nullptr;
    std::shared_ptr<const void> owner;
    // The revision the slides were copied from.
    model::Presentation revision;
    std::vector<model::Ref<model::Slide>> slides;
    // Every object under each slide, nested ones included, depth first.
    QHash<QString, std::vector<model::Ref<model::SlideObject>>> objects;
    // In first-reference order, so that a paste re-creates them predictably.
    std::vector<model::Ref<model::MediaItem>> media;
    QHash<QString, MediaBytes> mediaBytes;
    std::vector<model::Ref<model::NamedStyle>> styles;
    QHash<QString, model::LayoutRole> layoutRoles;
    // For placeholders directly on a copied slide without a frame of their own: the
    // frame their layout gave them at copy time.
    QHash<QString, model::EmuFrame> frames;
};

// The window's one slide clipboard, shared by all its document tabs.
class SlideClipboard {
public:
    [[nodiscard]] const std::shared_ptr<const SlideFragment>& fragment() const { return m_fragment; }
    // A copy that captured nothing clears the clipboard: store its none too.
    void set(std::shared_ptr<const SlideFragment> fragment) { m_fragment = std::move(fragment); }

private:
    std::shared_ptr<const SlideFragment> m_fragment;
};

} // namespace pellavo::core
