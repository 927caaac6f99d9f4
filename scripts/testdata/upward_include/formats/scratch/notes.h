// A folder nobody placed in the order: the layer check must name it.
#pragma once
#include "formats/xml/xml_tree.h"
