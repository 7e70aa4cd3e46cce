// vorlan [FILE]: the desktop program. FILE, when given, is opened at the first
// show of the main window.
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/about_box.h"
#include "platform/library.h"

namespace {

// The manual page is made from this text and the version line, so it follows
// the GNU layout that help2man reads: usage, description, options.
constexpr const char* kHelpText =
    "Usage: vorlan [FILE]\n"
    "       vorlan --help | --version\n"
    "\n"
    "Opens FILE, a Wavefront OBJ model of a sculpted prim, in the VORLAN window:\n"
    "an interactive preview of the model wearing the picture that its material\n"
    "library names, a choice of eight conversions of its coordinates, and Save\n"
    "for the converted text. FILE is opened whatever its extension; a relative\n"
    "name is taken against the current folder, so the material library beside\n"
    "the model is found. Without FILE the window starts empty.\n"
    "\n"
    "While a model is shown, the window watches it, its material library and its\n"
    "texture picture, and opens the model again a quarter of a second after one of\n"
    "them changed on disk, keeping the chosen conversion and the camera.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Any other first argument is the file to open; to open a file whose name\n"
    "starts with a dash, give it as ./NAME.\n"
    "\n"
    "Environment:\n"
    "  VORLAN_CODEPAGE=N  the ANSI code page of text without a byte-order mark\n"
    "                     and of all text saved: 874, 932, 936, 949, 950 or 1250\n"
    "                     to 1258 (default 1252, on Windows the system's). A byte\n"
    "                     the code page cannot map reads as Windows reads it; a\n"
    "                     character it cannot hold is saved as \"?\" (on Windows\n"
    "                     as Windows writes it). An unknown code page is reported\n"
    "                     and the default is used\n"
    "\n"
    "See also vorlan-cli --help: the same core from the command line.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelpText, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        // The About box's version: on Windows the program file's own record.
        const QString version = vorlan::app::readFileVersion(QString::fromStdString(vorlan::platform::ownProgramPath()));
        std::fputs(("VORLAN " + version.toStdString() + "\n").c_str(), stdout);
        return 0;
    }
    return vorlan::app::runWindow(argc, argv);
}
