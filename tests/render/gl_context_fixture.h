// A test fixture holding a current OpenGL 3.3 core context on an offscreen
// surface, with the preview's function table loaded from it.
#pragma once

// The loader's header first: Qt's OpenGL headers would hide its declarations.
#include "preview/render/gl_api.h"

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "preview/render/offscreen.h"

namespace vorlan::preview::test {

class GlContextTest : public testing::Test {
protected:
    QOffscreenSurface surface;
    QOpenGLContext context;
    GlApi gl;

    void SetUp() override {
        surface.setFormat(previewSurfaceFormat());
        surface.create();
        context.setFormat(previewSurfaceFormat());
        ASSERT_TRUE(context.create());
        ASSERT_TRUE(context.makeCurrent(&surface));
        gl.Load([this](const char* name) { return reinterpret_cast<void*>(context.getProcAddress(name)); });
    }
    void TearDown() override { context.doneCurrent(); }
};

}  // namespace vorlan::preview::test
