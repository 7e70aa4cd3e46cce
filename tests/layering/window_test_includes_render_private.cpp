// Must not compile: a window test links the renderer through the window, yet
// only the renderer's own tests may ask for its private GL functions.
#include "preview/render/private/gl_api.h"
