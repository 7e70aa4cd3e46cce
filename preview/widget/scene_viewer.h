// GLSceneViewer1: the QOpenGLWidget that shows the preview scene. It only draws;
// the main window wires its mouse signals to the camera control. Wheel events
// are left unhandled so they reach the window.
#pragma once

#include <QOpenGLWidget>

#include "preview/core/scene.h"

namespace vorlan::preview {

class SceneRenderer;

class TGLSceneViewer : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TGLSceneViewer(TGLScene& scene, QWidget* parent = nullptr);
    ~TGLSceneViewer() override;

    // The renderer while the viewer has an OpenGL context (for measurements);
    // null before the first show and after a shader failed.
    const SceneRenderer* Renderer() const { return m_renderer; }

signals:
    // Client coordinates in pixels, y downward.
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void releaseGL();

    TGLScene& m_scene;
    SceneRenderer* m_renderer = nullptr;
};

// Sets the default surface format (OpenGL version, depth buffer, double
// buffering); call before the QApplication is created.
void ConfigureDefaultSurfaceFormat();

}  // namespace vorlan::preview
