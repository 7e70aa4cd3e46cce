// Must not compile: the window links the picture decoders, but takes them
// only through pictureDecoders(); the decoders' own pieces stay inside
// preview/pictures/.
#include "preview/pictures/private/decoders.h"
