// The main window: holds the document and hosts the viewer, the mode selector
// and the Save button, and turns each user command into a call on the
// document. Its parts carry object names (below) that tests and the Windows
// window driver find them by.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QFileDialog;
class QMenu;
class QPushButton;

namespace vorlan::preview {
class ObjDocument;
class SceneViewer;
}  // namespace vorlan::preview

namespace vorlan::app {

class DropTarget;
class FileWatch;

// Object names of the window's parts: "modeBox" (the mode selector),
// "saveButton", "viewer", the menus "fileMenu" and "helpMenu", the actions
// "loadAction", "saveAction", "openSculptMapAction", "exportSculptMapAction",
// "exitAction", "aboutAction", the dialogs "openDialog", "saveDialog",
// "openSculptMapDialog", "exportSculptMapDialog", and "dropTarget".
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments`: the command-line arguments after the program's name; the
    // first is opened at the first show.
    explicit MainWindow(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The About box that Help, "About ..." shows; the window does not own it.
    void setAboutBox(QDialog* box);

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

    // The open document: its lines, its mode and the scene the viewer draws.
    const preview::ObjDocument& document() const { return *m_document; }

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
    void createDropTarget();
    void connectCommands();
    void placeOnScreen();

    void layoutClient();
    void scheduleActionUpdate();
    void updateActions();
    // Runs a command at its dispatch edge and refreshes the actions afterwards.
    template <class Handler>
    void runCommand(Handler&& handler);
    // What every open does once the document has read its file: Save's state
    // refreshed and the selector back to "None".
    void afterLoad();
    void watchDocument();

    // The commands. They do not catch: an error reaches the caller.
    void firstShow();
    void loadFromDialog();
    void save();
    void openSculptMapFromDialog();
    // Writes the converted text when a mode has been chosen, the source
    // otherwise, as a sculpt map, and shows the prim size, offset and type.
    void exportSculptMap();
    void showAbout();
    void chooseMode();
    void filesDropped(const QStringList& files);
    // Camera control: errors are dropped.
    void viewerPressed(QPoint position);
    void viewerDragged(Qt::MouseButtons buttons, QPoint position);
    void zoom(int wheelDelta);

    QStringList m_arguments;
    std::unique_ptr<preview::ObjDocument> m_document;
    QWidget* m_client = nullptr;
    QComboBox* m_modeBox = nullptr;
    QPushButton* m_saveButton = nullptr;
    preview::SceneViewer* m_viewer = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_loadAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_openSculptMapAction = nullptr;
    QAction* m_exportSculptMapAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QFileDialog* m_openDialog = nullptr;
    QFileDialog* m_saveDialog = nullptr;
    QFileDialog* m_openSculptMapDialog = nullptr;
    QFileDialog* m_exportSculptMapDialog = nullptr;
    DropTarget* m_dropTarget = nullptr;
    QDialog* m_aboutBox = nullptr;
    FileWatch* m_fileWatch = nullptr;
    // Where the last press or drag step of the camera control was.
    QPoint m_lastMouse;
    bool m_firstShowPending = true;
    bool m_reloadFailed = false;
};

}  // namespace vorlan::app
