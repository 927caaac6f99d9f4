// A package that reaches up into the PPTX reader: the layer check must refuse it.
#pragma once
#include "formats/zip/zip_index.h"
#include "formats/pptx/read/pptx_reader.h"
