// Must not compile: vorlan-cli's sources sit in a folder inside the window's,
// but the window's library (and every test that links it) sees none of them.
#include "app/cli/progress.h"
