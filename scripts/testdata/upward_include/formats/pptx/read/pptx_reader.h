// The reader stands on timing and on what PPTX shares: the layer check lets it be.
#pragma once
#include "formats/timing/pptx_timing.h"
#include "formats/pptx/pptx_xml.h"
