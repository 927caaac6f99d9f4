// The PPTX normalisations live with the PPTX writer; the ODP conversion
// borrows two of them.
#pragma once

#include "formats/pptx/write/pptx_native.h"
