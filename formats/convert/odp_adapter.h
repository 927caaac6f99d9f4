// Preparing a document styled the PPTX way for writing as ODP.
//
// A document read from PPTX (or new with the PPTX format defaults) leans on
// styling an ODP file cannot express: document-wide default text levels that
// every master inherits, object placeholders, colour maps, placeholders
// without an ODP presentation class, several placeholders of one class. The
// adapter returns a copy in which these inherited looks are written out on
// the entities ODP does carry; the presentation passed in is never changed,
// and when nothing needs adapting the very same presentation comes back.
//
// The conversion losses below list what ODP cannot carry of such a document:
// lines aligned inside the shape ("strokeAlign") and table effects
// ("effect"), in slide order.
#pragma once

#include "formats/codec/codec_loss.h"

#include <vector>

namespace pellavo::model {
class Presentation;
class ShapeObject;
class TableModel;
} // namespace pellavo::model

namespace pellavo::formats {

// What a document needs adapted before it is written as ODP.
struct OdpAdaptNeeds {
    bool defaultLevels = false;         // the root's default text levels have a level style
    bool bodyStyles = false;            // some shape's placeholder is treated as a body placeholder
    bool colorMaps = false;             // a master's map, or a layout or slide override
    bool detachedPlaceholders = false;  // a slide placeholder outside the title and body families
    bool sharedClasses = false;         // a slide placeholder whose class several layout objects share

    [[nodiscard]] bool any() const
    {
        return defaultLevels || bodyStyles || colorMaps || detachedPlaceholders || sharedClasses;
    }
    bool operator==(const OdpAdaptNeeds&) const = default;
};

class OdpAdapter {
public:
    [[nodiscard]] static OdpAdaptNeeds needs(const model::Presentation& presentation);
    // The adapted presentation, or the very same one when nothing needs adapting.
    // Writes the default text levels out on the root and on every master; turns
    // slide placeholders outside the title and body families into free shapes
    // with their resolved look; makes object placeholders (and picture, table,
    // chart and media ones that hold text) body placeholders of the same index;
    // writes out the resolved text of slide placeholders whose class several
    // layout placeholders share; and, where colour maps are in use, sends every
    // theme colour through the map in force for its entity, writes the settled
    // colours into runs and master text levels that relied on a map, and drops
    // every map. Failures of the final integrity check pass on.
    [[nodiscard]] static model::Presentation adapt(const model::Presentation& presentation);
    // Whether the shape's placeholder is to be treated as a body placeholder:
    // role object, or role picture, table, chart or media with some non-empty run.
    [[nodiscard]] static bool usesBodyStyle(const model::ShapeObject& shape);
    // Whether the document root's format defaults are the PPTX ones (those the
    // PPTX reader gives every document it reads). False without a root.
    [[nodiscard]] static bool hasPptxDefaults(const model::Presentation& presentation);
};

// A "strokeAlign" loss for every object on a slide (members of groups and
// diagrams included; groups, diagrams and preserved objects themselves not)
// whose resolved line is visible, at least 1 EMU wide and not centred.
[[nodiscard]] std::vector<CodecLoss> strokeAlignLosses(const model::Presentation& presentation);
// An "effect" loss for every table on a slide (nested ones included) whose
// kept PPTX markup holds an effect ODP cannot carry.
[[nodiscard]] std::vector<CodecLoss> tableEffectLosses(const model::Presentation& presentation);
// Whether the table's kept PPTX items (its own and its cells') hold such an effect.
[[nodiscard]] bool hasTableEffects(const model::TableModel& table);

} // namespace pellavo::formats
