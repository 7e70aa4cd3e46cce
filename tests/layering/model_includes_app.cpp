// Must not compile: the model sits below the application.
#include "app/main_window.h"
