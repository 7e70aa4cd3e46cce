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
class TGLSceneViewer;
}

namespace vorlan::app {

class TDropDst;
class FileWatch;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    // `arguments`: the command-line arguments after the program's name; the
    // first is opened at the first show.
    explicit TMainFrm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Components, under the window's form names.
    vorlan::preview::TGLScene GLScene1;
    vorlan::preview::TGLSceneViewer* GLSceneViewer1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* FileLoad1 = nullptr;
    QAction* FileSave1 = nullptr;
    QAction* FileOpenSculptMap1 = nullptr;
    QAction* FileExportSculptMap1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QObject* ActionManager1 = nullptr;
    QAction* FileLoad = nullptr;
    QAction* FileSave = nullptr;
    QAction* FileOpenSculptMap = nullptr;
    QAction* FileExportSculptMap = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QFileDialog* OpenSculptMapDialog1 = nullptr;
    QFileDialog* ExportSculptMapDialog1 = nullptr;
    TDropDst* DropDst1 = nullptr;
    // The About box, created hidden at start-up; About1Click shows it.
    QDialog* AboutDlg = nullptr;

    // Document state, created by FormCreate and freed by FormDestroy.
    std::unique_ptr<vorlan::LineList> SourceLines;
    std::unique_ptr<vorlan::LineList> OutputLines;
    vorlan::NumberFormat NumberFormat;
    vorlan::TransformSettings Transform;
    std::unique_ptr<vorlan::preview::TColorPlane> ColorPlane;
    std::unique_ptr<vorlan::preview::TAlphaPlane> AlphaPlane;
    // The road of the open file through the members above.
    std::unique_ptr<vorlan::preview::ObjDocument> Document;
    int LastMouseX = 0;
    int LastMouseY = 0;
    bool FirstShow = false;

    // The open command of the dialog, the drop target and the command line. A
    // name that names no file is ignored; other errors reach the caller.
    void LoadObjFile(const QString& fileName);
    // Opens a sculpt map as the OBJ text of its grid, which becomes the source
    // document as if such a file had been opened: the type from the map's text
    // chunk or a guess, the highest detail. A name that names no file is
    // ignored; a map that cannot be read changes nothing and reaches the caller.
    void loadSculptMap(const QString& fileName);
    // The command line's and a drop's open: a file whose content starts with the
    // PNG signature opens as a sculpt map, anything else as an OBJ file.
    void openDroppedOrNamedFile(const QString& fileName);

    // Event handlers. They do not catch: an error reaches the caller.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FileLoadExecute();
    void FileSaveExecute();
    void FileSaveUpdate();
    void FileOpenSculptMapExecute();
    // Writes the converted text when a mode has been chosen, the source
    // otherwise, as a sculpt map, and shows the prim size, offset and type.
    void FileExportSculptMapExecute();
    // Enabled whenever a document is open.
    void FileExportSculptMapUpdate();
    void Exit1Click();
    void About1Click();
    void ComboBox1Change();
    void DropDst1FileDrop(QObject* Sender, const QStringList& Files, int X, int Y);
    // Camera control: errors are dropped.
    void GLSceneViewer1MouseDown(Qt::MouseButton button, int X, int Y);
    void GLSceneViewer1MouseMove(Qt::MouseButtons buttons, int X, int Y);
    void FormMouseWheel(int WheelDelta);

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
    void documentReloaded(vorlan::app::TMainFrm::ReloadResult result);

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
    // What the destructor undoes, also for a window whose making failed.
    void releaseParts();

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
