/*
 * Defines the global EditorConfig; its four font pointers start out null.
 */
#include "settings/TEditorConfig.h"

TEditorConfig EditorConfig;
