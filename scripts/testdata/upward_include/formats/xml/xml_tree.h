// A format that reaches up into drawing: the layer check must refuse it.
#pragma once
#include "model/text/run_props.h"
#include "render/drawlist/paints.h"
