#pragma once
// Features may use each other, and the tab interface below the shell.
#include "desktop/features/diagrams/diagram_editor.h"
#include "desktop/features/tab/document_tab.h"
#include "desktop/shared/app_command.h"
