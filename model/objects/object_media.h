// Per-object rewrites used when objects move between documents: re-keying the
// media they reference and settling theme colours to fixed ones.
#pragma once

#include "model/base/ref.h"
#include "model/style/fill.h"

#include <QStringList>

namespace pellavo::model {

class ColorMap;
class SlideObject;
class ThemeColors;

struct SlideObjectMedia {
    // Every media id the object references replaced by map(id): picture fills of
    // its appearance, a picture's media and vector media, a media object's media
    // and poster, a kept object's fallback and the picture fills of table cells.
    // The very object when nothing changes.
    [[nodiscard]] static Ref<SlideObject> remapMedia(const Ref<SlideObject>& object, const MediaIdMap& map);

    // The object with the theme colours of its appearance (and of a shape's text)
    // replaced by the fixed colours they stand for under the colour set and map,
    // so that pasted objects keep their look under another theme.
    [[nodiscard]] static Ref<SlideObject> withFixedColors(const Ref<SlideObject>& object, const ThemeColors& colors,
                                                          const ColorMap& map);

    // The media ids the ODP patcher attributes to an object: a media object's
    // media then poster, a picture's media only, else the appearance's picture fill.
    [[nodiscard]] static QStringList packageMediaIds(const SlideObject& object);
};

} // namespace pellavo::model
