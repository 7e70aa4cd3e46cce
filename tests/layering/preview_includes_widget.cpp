// Must not compile: the preview core (used by vorlan-cli) links no widget code.
#include "preview/widget/scene_viewer.h"
