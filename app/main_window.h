// The main window: owns the documents, the texture planes and the preview
// stream, hosts the viewer, the mode selector and the Save button, and turns
// each user command into calls on the conversion core and the preview.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>

#include "convert/conversion.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/document/texture_pipeline.h"

class QAction;
class QComboBox;
class QFileDialog;
class QMenu;
class QMenuBar;
class QPushButton;

namespace vorlan::preview {
class SceneViewer;
}

namespace vorlan::app {

class DropTarget;
class FileWatch;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments`: the command-line arguments after the program's name; the
    // first is opened at the first show.
    explicit MainWindow(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Components, under the window's form names.
    vorlan::preview::Scene glScene1;
    vorlan::preview::SceneViewer* glSceneViewer1 = nullptr;
    QComboBox* comboBox1 = nullptr;
    QPushButton* bitBtn1 = nullptr;
    QMenuBar* mainMenu1 = nullptr;
    QMenu* file1 = nullptr;
    QAction* fileLoad1 = nullptr;
    QAction* fileSave1 = nullptr;
    QAction* fileOpenSculptMap1 = nullptr;
    QAction* fileExportSculptMap1 = nullptr;
    QAction* n1 = nullptr;
    QAction* exit1 = nullptr;
    QMenu* help1 = nullptr;
    QAction* about1 = nullptr;
    QObject* actionManager1 = nullptr;
    QAction* fileLoad = nullptr;
    QAction* fileSave = nullptr;
    QAction* fileOpenSculptMap = nullptr;
    QAction* fileExportSculptMap = nullptr;
    QFileDialog* openDialog1 = nullptr;
    QFileDialog* saveDialog1 = nullptr;
    QFileDialog* openSculptMapDialog1 = nullptr;
    QFileDialog* exportSculptMapDialog1 = nullptr;
    DropTarget* dropDst1 = nullptr;
    // The About box, created hidden at start-up; About1Click shows it.
    QDialog* aboutDlg = nullptr;

    // Document state, created by FormCreate and freed by FormDestroy.
    std::unique_ptr<vorlan::LineList> sourceLines;
    std::unique_ptr<vorlan::LineList> outputLines;
    vorlan::NumberFormat numberFormat;
    vorlan::TransformSettings transform;
    std::unique_ptr<vorlan::preview::ColorPlane> colorPlane;
    std::unique_ptr<vorlan::preview::AlphaPlane> alphaPlane;
    // The road of the open file through the members above.
    std::unique_ptr<vorlan::preview::ObjDocument> document;
    int lastMouseX = 0;
    int lastMouseY = 0;
    bool firstShow = false;

    // The open command of the dialog, the drop target and the command line. A
    // name that names no file is ignored; other errors reach the caller.
    void loadObjFile(const QString& fileName);
    // Opens a sculpt map as the OBJ text of its grid, which becomes the source
    // document as if such a file had been opened: the type from the map's text
    // chunk or a guess, the highest detail. A name that names no file is
    // ignored; a map that cannot be read changes nothing and reaches the caller.
    void loadSculptMap(const QString& fileName);
    // The command line's and a drop's open: a file whose content starts with the
    // PNG signature opens as a sculpt map, anything else as an OBJ file.
    void openDroppedOrNamedFile(const QString& fileName);

    // Event handlers. They do not catch: an error reaches the caller.
    void formCreate();
    void formShow();
    void formDestroy();
    void fileLoadExecute();
    void fileSaveExecute();
    void fileSaveUpdate();
    void fileOpenSculptMapExecute();
    // Writes the converted text when a mode has been chosen, the source
    // otherwise, as a sculpt map, and shows the prim size, offset and type.
    void fileExportSculptMapExecute();
    // Enabled whenever a document is open.
    void fileExportSculptMapUpdate();
    void exit1Click();
    void about1Click();
    void comboBox1Change();
    void dropDst1FileDrop(QObject* sender, const QStringList& files, int x, int y);
    // Camera control: errors are dropped.
    void glSceneViewer1MouseDown(Qt::MouseButton button, int x, int y);
    void glSceneViewer1MouseMove(Qt::MouseButtons buttons, int x, int y);
    void formMouseWheel(int wheelDelta);

    // Opens the document's file again after it, its material library or its
    // texture changed on disk, keeping the chosen mode (converting again) and
    // the camera. A reload that fails puts the last good model back on screen
    // and raises its error only once, until a reload has worked again; a file
    // that no longer exists leaves everything as it is.
    void reloadDocument();

    // The files whose changes reload the document.
    QStringList watchedFiles() const;

    enum class ReloadResult { Reloaded, Failed, FileMissing };
    Q_ENUM(ReloadResult)

signals:
    // After every reload that the files' changes started.
    void documentReloaded(vorlan::app::MainWindow::ReloadResult result);

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The constructor's parts, in their order.
    void createControls();
    void createActions();
    void createMenu();
    void createDialogs();
    void connectCommands();
    void placeOnScreen();

    void layoutClient();
    void scheduleActionUpdate();
    // Runs a command at its dispatch edge and refreshes the actions afterwards.
    template <class Handler>
    void runCommand(Handler&& handler);

    QStringList m_arguments;
    QWidget* m_client = nullptr;
    // Watches the files of the document now open.
    void watchDocument();
    FileWatch* m_fileWatch = nullptr;
    bool m_reloadFailed = false;
};

}  // namespace vorlan::app
