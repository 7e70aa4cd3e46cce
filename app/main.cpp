// vorlan [FILE]: the desktop program. FILE, when given, is opened at the first
// show of the main window.
#include "application.h"
#include "preview/widget/scene_viewer.h"
#include "uAboutDlg.h"
#include "uMainFrm.h"

int main(int argc, char** argv) {
    // The surface format must be set before any widget exists.
    vorlan::preview::ConfigureDefaultSurfaceFormat();
    vorlan::app::TApplication application(argc, argv);

    vorlan::app::TMainFrm MainFrm(application.arguments().mid(1));
    vorlan::app::TAboutDlg AboutDlg(&MainFrm);
    MainFrm.AboutDlg = &AboutDlg;

    MainFrm.show();
    const int exitCode = application.exec();
    MainFrm.AboutDlg = nullptr;
    return exitCode;
}
