// The main window: owns the documents, the texture planes and the preview
// stream, hosts the viewer, the mode selector and the Save button, and turns
// each user command into calls on the conversion core and the preview.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

#include "convert/conversion.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "convert/stream.h"
#include "preview/core/obj_document.h"
#include "preview/core/scene.h"
#include "preview/texture/texture_pipeline.h"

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
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QObject* ActionManager1 = nullptr;
    QAction* FileLoad = nullptr;
    QAction* FileSave = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    TDropDst* DropDst1 = nullptr;
    // The About box, created hidden at start-up; About1Click shows it.
    QDialog* AboutDlg = nullptr;

    // Document state, created by FormCreate and freed by FormDestroy.
    std::unique_ptr<vorlan::LineList> SourceLines;
    std::unique_ptr<vorlan::LineList> OutputLines;
    std::unique_ptr<vorlan::TMemoryStream> PreviewStream;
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

    // Event handlers. They do not catch: an error reaches the caller.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FileLoadExecute();
    void FileSaveExecute();
    void FileSaveUpdate();
    void Exit1Click();
    void About1Click();
    void ComboBox1Change();
    void DropDst1FileDrop(QObject* Sender, const QStringList& Files, int X, int Y);
    // Camera control: errors are dropped.
    void GLSceneViewer1MouseDown(Qt::MouseButton button, int X, int Y);
    void GLSceneViewer1MouseMove(Qt::MouseButtons buttons, int X, int Y);
    void FormMouseWheel(int WheelDelta);

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutClient();
    void scheduleActionUpdate();
    // Runs a command at its dispatch edge and refreshes the actions afterwards.
    template <class Handler>
    void runCommand(Handler&& handler);

    QStringList m_arguments;
    QWidget* m_client = nullptr;
};

}  // namespace vorlan::app
