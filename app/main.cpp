// vorlan [FILE]: the desktop program. FILE, when given, is opened at the first
// show of the main window.
#if defined(__linux__)
#include <malloc.h>
#endif

#include "app/application.h"
#include "preview/widget/scene_viewer.h"
#include "app/uAboutDlg.h"
#include "app/uMainFrm.h"

int main(int argc, char** argv) {
#if defined(__linux__)
    // Opening a large model passes its drawing through whole-model buffers that
    // the OpenGL driver copies again. Kept in the heap rather than in fresh
    // mappings, each reuses pages already touched, and first touches of fresh
    // memory are slow here (the first frame of a million-quad model comes about
    // twice as fast). The price: up to 1 GiB of freed heap is kept for the next open.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    // The surface format must be set before any widget exists.
    vorlan::preview::configureDefaultSurfaceFormat();
    vorlan::app::TApplication application(argc, argv);

    vorlan::app::TMainFrm MainFrm(application.arguments().mid(1));
    vorlan::app::TAboutDlg AboutDlg(&MainFrm);
    MainFrm.AboutDlg = &AboutDlg;

    MainFrm.show();
    const int exitCode = application.exec();
    MainFrm.AboutDlg = nullptr;
    return exitCode;
}
