// Copied objects held in memory for paste and duplicate: the objects with what
// they need to be pasted into any deck (media, named styles, the colours their
// theme references resolve to) and their plain text.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/box.h"
#include "model/resolve/own_look.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <future>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::model {
class DocumentState;
class MediaItem;
class NamedStyle;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::engine {

struct ObjectFragment {
    QString id; // "pellavo-fragment-..."
    model::DocumentState* source = nullptr; // the document copied from; not owned
    std::optional<QString> containerId;
    // The top-level objects in slide coordinates, each followed by the objects
    // nested in it, as they are.
    std::vector<model::Ref<model::SlideObject>> objects;
    // What each of objects looked like where it was copied, in the same order: a
    // paste into another deck keeps it.
    std::vector<model::ObjectLook> looks;
    QStringList rootIds; // the top-level objects, back to front
    std::map<QString, model::Ref<model::MediaItem>> media;
    std::map<QString, model::Ref<model::NamedStyle>> styles;
    model::ThemeColors themeColors = model::ThemeColors::office();
    model::ColorMap colorMap;
    model::Box bounds; // of the top-level objects; all zero when none has bounds
    QString text;      // the objects' plain texts, one per line
    // Each media item's bytes, read on first request; none when the read failed.
    std::map<QString, std::shared_future<std::optional<QByteArray>>> mediaBytes;
};

} // namespace pellavo::engine
