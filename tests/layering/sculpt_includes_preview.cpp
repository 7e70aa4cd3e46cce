// Must not compile: sculpt maps sit beside the preview, below the application,
// and know no Qt.
#include "preview/pictures/picture_decoders.h"
