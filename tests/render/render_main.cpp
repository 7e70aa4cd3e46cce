// GoogleTest with a QApplication (the viewer is a widget), the surface format
// set before it as the program does.
#include <gtest/gtest.h>

#include <QApplication>

#include "preview/widget/scene_viewer.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    vorlan::preview::configureDefaultSurfaceFormat();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
