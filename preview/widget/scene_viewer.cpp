#include "preview/widget/scene_viewer.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QtGlobal>

#include <exception>
#include <string>

#include "preview/render/offscreen.h"
#include "preview/render/renderer.h"

namespace vorlan::preview {

SceneViewer::SceneViewer(Scene& scene, QWidget* parent) : QOpenGLWidget(parent), m_scene(scene) {
    setFocusPolicy(Qt::StrongFocus);
    m_scene.onChange = [this] { update(); };
}

SceneViewer::~SceneViewer() {
    m_scene.onChange = nullptr;
    if (context()) disconnect(context(), nullptr, this, nullptr);
    if (m_renderer && context()) {
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
    delete m_renderer;
}

void SceneViewer::initializeGL() {
    // The context can go before the widget (re-parenting, closing the window):
    // the GL objects go with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
            [this] {
                makeCurrent();
                releaseGL();
                doneCurrent();
            },
            Qt::DirectConnection);
    delete m_renderer;
    m_renderer = nullptr;
    QOpenGLContext* glContext = context();
    try {
        m_renderer = new SceneRenderer(
            [glContext](const char* name) { return reinterpret_cast<void*>(glContext->getProcAddress(name)); });
    } catch (const std::exception& e) {
        // Nothing can be drawn; the viewer stays as the platform leaves it. A
        // context made again (re-parenting) fails the same way: say it once.
        if (!m_creationFailureReported) {
            m_creationFailureReported = true;
            emit previewFailed(QString::fromUtf8(e.what()));
        }
    }
}

void SceneViewer::resizeGL(int, int) {}

void SceneViewer::paintGL() {
    if (!m_renderer) {
        // Without a renderer the viewer shows the scene's background, so the
        // window looks as it does with an empty document.
        QOpenGLFunctions* gl = context()->functions();
        const Color4 background = m_scene.settings.backgroundColor;
        gl->glClearColor(background.r, background.g, background.b, background.a);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    m_renderer->render(m_scene, qRound(width() * ratio), qRound(height() * ratio), defaultFramebufferObject());
    if (const std::string error = m_renderer->takeDrawError(); !error.empty())
        emit previewFailed(QString::fromStdString(error));
}

void SceneViewer::releaseGL() {
    if (!m_renderer) return;
    m_renderer->release();
    delete m_renderer;
    m_renderer = nullptr;
}

void SceneViewer::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit mouseDown(event->button(), event->buttons(), event->modifiers(), at.x(), at.y());
}

void SceneViewer::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit mouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void configureDefaultSurfaceFormat() { QSurfaceFormat::setDefaultFormat(previewSurfaceFormat()); }

}  // namespace vorlan::preview
