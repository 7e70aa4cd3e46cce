// Must not compile: the model sits above the conversion core, but sees only
// its public headers; the text rules' private pieces stay inside convert/.
#include "convert/private/text_detail.h"
