#pragma once
// The master view reaching into the shell: above its layer.

#include "desktop/app/tab_editor.h"
