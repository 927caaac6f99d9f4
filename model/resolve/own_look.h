// What an object takes from the bottom of the cascade (the document defaults, the
// format's defaults and the standard values) differs from one document to another:
// an ODP file's default graphic style gives every object without a style of its own
// a blue fill, a thin blue line and serif text. An object that is made here, or
// pasted from another document, must look as it looked where it came from, so the
// fields it would take from the new document's bottom layer, and that layer gives
// otherwise, are set on the object itself. Everything the document's design gives it
// above that layer (named styles, placeholders, the master's text styles) still
// applies.
#pragma once

#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/style/appearance_props.h"
#include "model/text/body_props.h"
#include "model/text/text_levels.h"

#include <array>

namespace pellavo::model {

class DocumentRoot;
class Presentation;
class SlideObject;

// The properties an object shows, every inheritable field settled as far as the
// cascade settles it, before colours are fixed.
struct ObjectLook {
    static constexpr int kLevels = 9;

    Ref<AppearanceProps> appearance = AppearanceProps::empty();
    Ref<BodyProps> body = BodyProps::empty();
    std::array<Ref<TextLevelStyle>, kLevels> levels{}; // never null once built

    // The bottom layer of a document: its defaults over its format defaults over
    // the standard values.
    [[nodiscard]] static ObjectLook bottomOf(const DocumentRoot& root);
    // The bottom layer of a new document of ours.
    [[nodiscard]] static const ObjectLook& newDocument();

    // The whole cascade of an object of presentation (it must be there): its own
    // properties, its named styles, its placeholders, the master's text styles for
    // its role, then the bottom layer.
    [[nodiscard]] static ObjectLook of(const SlideObject& object, const Presentation& presentation);
};

class OwnLook {
public:
    // object as it will stand in target under containerId (a slide, layout or master
    // of target, or a slide about to be added as `container`): each field that
    // nothing above target's bottom layer sets and that the layer gives otherwise
    // than `look` does, set on the object to look's value (appearance, text-frame
    // properties and, for a body whose paragraphs carry no named style, the levels of
    // its list style). The object itself when nothing differs.
    [[nodiscard]] static Ref<SlideObject> keep(const Ref<SlideObject>& object, const Presentation& target,
                                               const EntityRef& container, const ObjectLook& look);

    // An object made here: what target's bottom layer would give it otherwise than a
    // new document of ours does becomes its own. Only for documents of the ODF
    // flavour: their makers give every object they make a named style, so their
    // defaults were never meant for new objects; a PPTX deck's defaults are what its
    // maker gives a new object, and stay in force.
    [[nodiscard]] static Ref<SlideObject> made(const Ref<SlideObject>& object, const Presentation& target,
                                               const EntityRef& container);
};

} // namespace pellavo::model
