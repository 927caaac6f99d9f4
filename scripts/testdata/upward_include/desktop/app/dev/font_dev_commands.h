#pragma once
// The developer mode registers the features: both may be included.
#include "desktop/app/tab_editor.h"
#include "desktop/features/fonts/font_picker_panel.h"
