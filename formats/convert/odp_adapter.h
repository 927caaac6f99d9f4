// Preparing a document styled the PPTX way for writing as ODP.
//
// A document read from PPTX (or new with the PPTX format defaults) leans on
// styling an ODP file cannot express. The conversion losses below list what
// ODP cannot carry of such a document: lines aligned inside the shape
// ("strokeAlign") and table effects ("effect"), in slide order.
#pragma once

#include "formats/codec/codec_loss.h"

#include <vector>

namespace pellavo::model {
class Presentation;
struct TableModel;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpAdapter {
public:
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
