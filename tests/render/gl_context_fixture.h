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
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    GlApi m_gl;

    void SetUp() override {
        m_surface.setFormat(previewSurfaceFormat());
        m_surface.create();
        m_context.setFormat(previewSurfaceFormat());
        ASSERT_TRUE(m_context.create());
        ASSERT_TRUE(m_context.makeCurrent(&m_surface));
        m_gl.load([this](const char* name) { return reinterpret_cast<void*>(m_context.getProcAddress(name)); });
    }
    void TearDown() override { m_context.doneCurrent(); }
};

}  // namespace vorlan::preview::test
