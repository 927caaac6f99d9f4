// A value that reaches up into the edits: the layer check must refuse it.
#pragma once
#include "model/base/hash.h"
#include "model/edits/object_ops.h"
