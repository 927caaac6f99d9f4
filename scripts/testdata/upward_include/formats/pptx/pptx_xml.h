// What PPTX reading, writing and patching share reaches into the reader: refused.
#pragma once
#include "formats/xml/xml_tree.h"
#include "formats/pptx/read/pptx_reader.h"
