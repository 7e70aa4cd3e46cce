// GLSceneViewer1: the QOpenGLWidget that shows the preview scene. It only draws;
// the main window wires its mouse signals to the camera control and its
// failures to the error box. Wheel events are left unhandled so they reach the
// window.
#pragma once

#include <QOpenGLWidget>

#include "preview/document/scene.h"

namespace vorlan::preview {

class SceneRenderer;

class SceneViewer : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit SceneViewer(Scene& scene, QWidget* parent = nullptr);
    ~SceneViewer() override;

    // The renderer while the viewer has an OpenGL context (for measurements);
    // null before the first show and after the renderer could not be created.
    const SceneRenderer* renderer() const { return m_renderer; }

signals:
    // Client coordinates in pixels, y downward.
    void mouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    // The preview cannot draw: the renderer could not be created (reported
    // once per viewer, which then shows only the background), or a mesh
    // cannot be drawn (reported once per mesh, which draws nothing until it
    // changes). Emitted while painting: a receiver that opens a modal box
    // connects queued.
    void previewFailed(const QString& message);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void releaseGL();

    Scene& m_scene;
    SceneRenderer* m_renderer = nullptr;
    bool m_creationFailureReported = false;
};

// Sets the default surface format (OpenGL version, depth buffer, double
// buffering); call before the QApplication is created.
void configureDefaultSurfaceFormat();

}  // namespace vorlan::preview
