#pragma once
// A shared adapter reaching up into a feature.

#include "desktop/features/export/export_commands.h"
