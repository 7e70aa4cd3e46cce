// Must not compile: a test sees only the libraries its program links; this
// probe links what the conversion tests link (the conversion core and the
// shared test helpers), not the sculpt library.
#include "sculpt/sculpt_map.h"
