// A QOpenGLWidget that clears to a colour, prints the OpenGL version and the
// colour it read back, then quits: Qt's DLLs, the qwindows platform plugin and
// the OpenGL context all work.
#include <QApplication>
#include <QImageReader>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

class Clear : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
  void initializeGL() override {
    initializeOpenGLFunctions();
    std::printf("GL_VERSION: %s\n", reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    std::printf("GL_RENDERER: %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
  }
  void paintGL() override {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    std::printf("pixel: %d %d %d\n", px[0], px[1], px[2]);
    std::fflush(stdout);
    if (!reported) {
      reported = true;
      QTimer::singleShot(0, qApp, &QApplication::quit);
    }
  }
  bool reported = false;
};

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("styles: %s\n", qPrintable(QStyleFactory::keys().join(' ')));
  QStringList formats;
  for (const QByteArray &f : QImageReader::supportedImageFormats()) formats << QString::fromLatin1(f);
  std::printf("image formats: %s\n", qPrintable(formats.join(' ')));
  std::fflush(stdout);
  Clear w;
  w.resize(160, 120);
  w.show();
  // Fails the test rather than hanging when nothing is ever drawn.
  QTimer::singleShot(20000, &app, [] { std::puts("timeout: nothing drawn"); std::exit(2); });
  return app.exec();
}
