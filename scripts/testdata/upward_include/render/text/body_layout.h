// Text layout that reaches up into the object builders: the layer check must refuse it.
#pragma once
#include "render/fonts/font_registry.h"
#include "render/build/placement.h"
