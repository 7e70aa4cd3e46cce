// Must not compile: the conversion core sits below the preview, so the
// preview's headers are not on its include path.
#include "preview/document/scene.h"
