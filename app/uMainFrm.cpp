/*
 * Runs the main window: it builds the controls, actions, menus and dialogs, and turns menu
 * choices, dropped files, a command-line name and changes on disk into calls on the document. Menu
 * commands, mode choices and reloads pass through runCommand, which dispatches the handler and
 * then queues a refresh of the save and export actions. The window owns the line lists, texture
 * planes and scene that the document is built on, so FormCreate makes the document last and
 * FormDestroy releases it first. Loading a model or a map also sets the mode box and the list of
 * watched files.
 */
#include "app/uMainFrm.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "app/application.h"
#include "app/dropfiles/DROPDST.h"
#include "app/file_watch.h"
#include "convert/error.h"
#include "convert/text.h"
#include "preview/document/camera_math.h"
#include "preview/document/obj_document.h"
#include "preview/document/sculpt_files.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/widget/scene_viewer.h"

namespace vorlan::app {

namespace {

// Size of the client area at 96 DPI, without the menu bar; placeOnScreen scales it and adds the
// menu's height.
constexpr int kClientWidth = 378;
constexpr int kClientHeight = 394;

// Names inside the program are UTF-8 with the system's separators ("\" on
// Windows, where the path rules look for it); Qt's own 8-bit form would be
// the ANSI code page there. On Linux Qt's 8-bit form is UTF-8 as well.
std::string toFileName(const QString& name) { return QDir::toNativeSeparators(name).toStdString(); }
QString fromFileName(const std::string& name) { return QString::fromStdString(name); }

// The client area: lays out its controls by the window's resize rules.
class TClientArea : public QWidget {
public:
    // May be empty. createControls sets it only after the combo box, button and viewer exist,
    // because layoutClient uses all three.
    std::function<void()> OnResize;
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (OnResize) OnResize();
    }
};

// Disables a widget and lets it be drawn so before the work starts; enables it
// again when the work ends, also when it ends with an error, so the widget is
// usable again before the error box shows.
class BusyGuard {
public:
    explicit BusyGuard(QWidget& widget) : m_widget(&widget) {
        widget.setEnabled(false);
        // Handles the events already pending, the repaint among them. Other handlers can therefore
        // run inside this constructor, before the guarded work begins.
        QCoreApplication::processEvents();
    }
    ~BusyGuard() { release(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // May be called early and again by the destructor: the pointer is cleared after the first
    // call, so the second does nothing. QPointer also becomes null if the widget is deleted during
    // the work.
    void release() {
        if (m_widget) m_widget->setEnabled(true);
        m_widget = nullptr;
    }

private:
    QPointer<QWidget> m_widget;
};

// The file the user chose in `dialog`; nothing when it was cancelled.
std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList names = dialog.selectedFiles();
    if (names.isEmpty()) return std::nullopt;
    return names.first();
}

// A menu item that carries an action's caption and enabled state and runs it.
QAction* menuItemFor(QAction* action, const char* name, QMenu* menu) {
    auto* item = menu->addAction(action->text());
    item->setObjectName(QLatin1String(name));
    item->setEnabled(action->isEnabled());
    // The enabled state flows from the action to the item, and the click flows back from the item
    // to the action. The caption is copied once, so a later change of the action's text does not
    // reach the menu.
    QObject::connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    return item;
}

}  // namespace

// The handler runs through dispatch with this window as its first argument, and the refresh is
// queued once dispatch has returned. The template is defined in this source file, so only code
// here can use it.
template <class Handler>
void TMainFrm::runCommand(Handler&& handler) {
    dispatch(this, std::forward<Handler>(handler));
    scheduleActionUpdate();
}

TMainFrm::TMainFrm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), m_arguments(arguments) {
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("VORLAN"));
    setWindowIcon(QIcon(QStringLiteral(":/vorlan/vorlan.png")));
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    setFont(font);

    // An error below (no window for the drop target to hook, say) reaches the
    // caller. The destructor does not run for a half-made window, so its parts
    // go in the destructor's order as the error leaves.
    struct ReleaseOnFailure {
        TMainFrm* window;
        // Stays false until the constructor's last statement, so an error thrown anywhere before
        // that releases the parts.
        bool made = false;
        ~ReleaseOnFailure() {
            if (!made) window->releaseParts();
        }
    } parts{this};

    // The order matters: createActions sets up the button made by createControls, createMenu
    // copies from the actions, connectCommands needs the menu items and the viewer, and
    // placeOnScreen reads the menu bar's height.
    createControls();
    createActions();
    createMenu();
    createDialogs();
    connectCommands();
    placeOnScreen();

    FormCreate();

    // The drop target comes after FormCreate because a dropped file goes straight to the document
    // made there.
    DropDst1 = new TDropDst(this);
    DropDst1->setObjectName(QStringLiteral("DropDst1"));
    DropDst1->SetTarget(THookTarget::htForm);
    DropDst1->OnFileDrop = [this](QObject* Sender, const QStringList& Files, int X, int Y) {
        DropDst1FileDrop(Sender, Files, X, Y);
        // Drops do not pass through runCommand, so the refresh is queued here.
        scheduleActionUpdate();
    };
    DropDst1->Loaded();

    m_fileWatch = new FileWatch(250, this);
    connect(m_fileWatch, &FileWatch::changed, this, [this] { runCommand([this] { reloadDocument(); }); });
    parts.made = true;
}

void TMainFrm::createControls() {
    auto* client = new TClientArea(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    m_client = client;
    setCentralWidget(client);

    ComboBox1 = new QComboBox(client);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    // The entries follow the order of the mode table, and the box's index is what chooseMode and
    // reload receive, so the two must stay in step. Captions are passed with their length and need
    // no terminating zero.
    for (const auto& mode : vorlan::kConversionModes)
        ComboBox1->addItem(QString::fromUtf8(mode.Caption.data(), static_cast<qsizetype>(mode.Caption.size())));

    BitBtn1 = new QPushButton(client);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    GLSceneViewer1 = new vorlan::preview::TGLSceneViewer(GLScene1, client);
    GLSceneViewer1->setObjectName(QStringLiteral("GLSceneViewer1"));

    setTabOrder(ComboBox1, BitBtn1);
    client->OnResize = [this] { layoutClient(); };
}

void TMainFrm::createActions() {
    ActionManager1 = new QObject(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
    const auto action = [this](const char* name, const char* caption, bool enabled) {
        auto* made = new QAction(QLatin1String(caption), ActionManager1);
        made->setObjectName(QLatin1String(name));
        made->setEnabled(enabled);
        return made;
    };
    FileLoad = action("FileLoad", "Load ...", true);
    FileSave = action("FileSave", "Save ...", false);
    FileOpenSculptMap = action("FileOpenSculptMap", "Open Sculpt Map ...", true);
    FileExportSculptMap = action("FileExportSculptMap", "Export Sculpt Map ...", false);

    // The button takes FileSave's caption and state and only triggers the action, so the button
    // and the menu item end in the same handler.
    BitBtn1->setText(FileSave->text());
    BitBtn1->setEnabled(FileSave->isEnabled());
    connect(FileSave, &QAction::enabledChanged, BitBtn1, &QWidget::setEnabled);
    connect(BitBtn1, &QPushButton::clicked, FileSave, [this] { FileSave->trigger(); });
}

void TMainFrm::createMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    FileLoad1 = menuItemFor(FileLoad, "FileLoad1", File1);
    FileSave1 = menuItemFor(FileSave, "FileSave1", File1);
    FileOpenSculptMap1 = menuItemFor(FileOpenSculptMap, "FileOpenSculptMap1", File1);
    FileExportSculptMap1 = menuItemFor(FileExportSculptMap, "FileExportSculptMap1", File1);
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = Help1->addAction(QStringLiteral("About ..."));
    About1->setObjectName(QStringLiteral("About1"));
}

void TMainFrm::createDialogs() {
    // An empty suffix adds none.
    const auto dialog = [this](const char* name, QFileDialog::AcceptMode mode, const QStringList& filters,
                               const char* suffix) {
        auto* made = new QFileDialog(this);
        made->setObjectName(QLatin1String(name));
        made->setAcceptMode(mode);
        made->setNameFilters(filters);
        if (*suffix) made->setDefaultSuffix(QLatin1String(suffix));
        return made;
    };
    OpenDialog1 = dialog("OpenDialog1", QFileDialog::AcceptOpen, {QStringLiteral("OBJ file (*.obj)")}, "OBJ");
    SaveDialog1 = dialog("SaveDialog1", QFileDialog::AcceptSave, {QStringLiteral("OBJ File (*.OBJ)")}, "obj");
    OpenSculptMapDialog1 =
        dialog("OpenSculptMapDialog1", QFileDialog::AcceptOpen,
               {QStringLiteral("Sculpt map (*.png *.tga *.bmp)"), QStringLiteral("All files (*)")}, "");
    ExportSculptMapDialog1 =
        dialog("ExportSculptMapDialog1", QFileDialog::AcceptSave, {QStringLiteral("Sculpt map (*.png)")}, "png");
}

void TMainFrm::connectCommands() {
    // Two lambdas: the outer one is kept by the connection and ignores the checked argument of
    // triggered, the inner one is the handler that runCommand passes on.
    const auto command = [this](QAction* action, void (TMainFrm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    command(FileLoad, &TMainFrm::FileLoadExecute);
    command(FileSave, &TMainFrm::FileSaveExecute);
    command(FileOpenSculptMap, &TMainFrm::FileOpenSculptMapExecute);
    command(FileExportSculptMap, &TMainFrm::FileExportSculptMapExecute);
    command(Exit1, &TMainFrm::Exit1Click);
    command(About1, &TMainFrm::About1Click);
    // activated: only a user's choice converts, never a selection by the program.
    connect(ComboBox1, &QComboBox::activated, this, [this] { runCommand([this] { ComboBox1Change(); }); });
    connect(GLSceneViewer1, &vorlan::preview::TGLSceneViewer::MouseDown, this,
            [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                GLSceneViewer1MouseDown(button, x, y);
            });
    connect(GLSceneViewer1, &vorlan::preview::TGLSceneViewer::MouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
                GLSceneViewer1MouseMove(buttons, x, y);
            });
    // Queued: the viewer reports while it paints, and the box must not open there.
    connect(GLSceneViewer1, &vorlan::preview::TGLSceneViewer::PreviewFailed, this,
            [this](const QString& message) { handleException(this, vorlan::Error(message.toStdString())); },
            Qt::QueuedConnection);
    // The actions' state is refreshed whenever the application goes idle.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            FileSaveUpdate();
            FileExportSculptMapUpdate();
        });
}

void TMainFrm::placeOnScreen() {
    const double scale = logicalDpiY() / 96.0;
    // At 144 DPI the scale is 1.5, which gives a client of 567 by 591 pixels. The menu bar has not
    // been laid out yet, so its size hint stands in for its height.
    resize(static_cast<int>(std::lround(kClientWidth * scale)),
           static_cast<int>(std::lround(kClientHeight * scale)) + MainMenu1->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainFrm::~TMainFrm() { releaseParts(); }

// Called by the destructor and by the constructor's failure path. Left to QObject, the child
// widgets would be deleted only after the window's own members, the scene among them, had been
// destroyed.
void TMainFrm::releaseParts() {
    // The hook and the viewer go before the scene and the documents they use.
    delete DropDst1;
    DropDst1 = nullptr;
    delete GLSceneViewer1;
    GLSceneViewer1 = nullptr;
    // Cleared once the viewer is gone, so a scene change during the release below calls nobody.
    GLScene1.OnChange = nullptr;
    FormDestroy();
}

void TMainFrm::layoutClient() {
    const double scale = logicalDpiY() / 96.0;
    // Each measure is scaled and rounded by itself: at 120 DPI, px(21) is 26.25 and becomes 26.
    auto px = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const int width = m_client->width();
    const int height = m_client->height();
    ComboBox1->setGeometry(px(8), px(8), px(213), px(21));
    // Anchored to the right edge: at 96 DPI and a width of 378 its left side is 378 - 8 - 75 =
    // 295, clear of the combo box, which ends at 221.
    BitBtn1->setGeometry(width - px(8) - px(75), px(6), px(75), px(25));
    // The viewer takes everything below the 39-pixel strip; the lower bound of 0 keeps its height
    // from turning negative in a very low window.
    GLSceneViewer1->setGeometry(0, px(39), width, std::max(0, height - px(39)));
}

void TMainFrm::scheduleActionUpdate() {
    // A zero delay runs the refresh from the event loop, after the current handler has returned,
    // so it sees the state that handler left. With the window as context, a pending call is
    // dropped when the window goes.
    QTimer::singleShot(0, this, [this] {
        FileSaveUpdate();
        FileExportSculptMapUpdate();
    });
}

void TMainFrm::FormCreate() {
    FirstShow = true;
    ColorPlane = std::make_unique<vorlan::preview::TColorPlane>();
    AlphaPlane = std::make_unique<vorlan::preview::TAlphaPlane>();
    vorlan::preview::ResetTexture(*ColorPlane, *AlphaPlane, vorlan::preview::PlainTexture::OpaqueWhite);
    ComboBox1->setCurrentIndex(0);
    SourceLines = std::make_unique<vorlan::LineList>();
    OutputLines = std::make_unique<vorlan::LineList>();
    // Only the decimal separator is ever read, and the files always use ".".
    NumberFormat = vorlan::NumberFormat{};
    NumberFormat.DecimalSeparator = '.';
    // Built from the objects above by dereferencing them, so each must exist by now and must stay
    // until the document is reset.
    Document = std::make_unique<vorlan::preview::ObjDocument>(
        GLScene1.GLFreeForm1, vorlan::preview::pictureDecoders(),
        vorlan::preview::ObjDocument::Parts{*SourceLines, *OutputLines, *ColorPlane, *AlphaPlane, NumberFormat,
                                            Transform});
}

void TMainFrm::FormDestroy() {
    // Goes first, as it was built on the planes and lists released below.
    Document.reset();
    ColorPlane.reset();
    AlphaPlane.reset();
    SourceLines.reset();
    OutputLines.reset();
}

void TMainFrm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous show is the window coming back from being minimised.
    if (!event->spontaneous()) runCommand([this] { FormShow(); });
}

void TMainFrm::FormShow() {
    if (FirstShow) {
        // Cleared before the file is opened, so another show event, during the load or after a
        // failed one, does not open the argument again.
        FirstShow = false;
        // A bare name must become a full path, or the material library beside
        // the model would be looked for in the wrong folder.
        if (!m_arguments.isEmpty())
            openDroppedOrNamedFile(fromFileName(vorlan::ExpandFileName(toFileName(m_arguments.first()))));
    }
    GLSceneViewer1->setFocus();
}

void TMainFrm::LoadObjFile(const QString& fileName) {
    BusyGuard busy(*this);
    const std::string name = toFileName(fileName);
    // A name without a file ends the load with no message; the guard enables the window again on
    // the way out.
    if (!vorlan::FileExists(name)) return;

    try {
        Document->open(name, [this] {
            scheduleActionUpdate();
            // A newly loaded model starts in the first mode. The box is connected through
            // activated, so setting the index here does not start a conversion.
            if (ComboBox1->currentIndex() != 0) ComboBox1->setCurrentIndex(0);
        });
    } catch (...) {
        // The watch follows the document, also one whose text the reader rejected.
        watchDocument();
        throw;
    }
    watchDocument();
    // After a good load, the next reload that fails is reported again.
    m_reloadFailed = false;

    // Released before the focus is set, because Qt gives no focus to a widget in a disabled
    // window.
    busy.release();
    GLSceneViewer1->setFocus();
}

void TMainFrm::reloadDocument() {
    const std::string name = Document->fileName();
    // With no document open or its file gone, the model, the watch and the failure flag stay as
    // they are; listeners only hear FileMissing.
    if (name.empty() || !vorlan::FileExists(name)) {
        emit documentReloaded(ReloadResult::FileMissing);
        return;
    }
    try {
        // Keeps the mode the user chose, where LoadObjFile goes back to the first one.
        Document->reload(ComboBox1->currentIndex());
    } catch (...) {
        watchDocument();
        scheduleActionUpdate();
        // Only the first failure in a row is thrown on. Three bad versions of the file in
        // succession give three Failed signals but one error, and the next good reload or load
        // clears the flag.
        const bool reported = m_reloadFailed;
        m_reloadFailed = true;
        emit documentReloaded(ReloadResult::Failed);
        if (!reported) throw;
        return;
    }
    m_reloadFailed = false;
    watchDocument();
    scheduleActionUpdate();
    emit documentReloaded(ReloadResult::Reloaded);
}

QStringList TMainFrm::watchedFiles() const { return m_fileWatch->files(); }

// Called after an OBJ load or reload, also a failed one, because an edited model can name another
// material library or texture.
void TMainFrm::watchDocument() {
    m_fileWatch->watch({fromFileName(Document->fileName()), fromFileName(Document->materialLibrary()),
                        fromFileName(Document->texturePath())});
}

void TMainFrm::loadSculptMap(const QString& fileName) {
    BusyGuard busy(*this);
    const std::string name = toFileName(fileName);
    if (!vorlan::FileExists(name)) return;

    Document->openSculptMap(name, [this] {
        scheduleActionUpdate();
        if (ComboBox1->currentIndex() != 0) ComboBox1->setCurrentIndex(0);
    });
    // Live reload reads OBJ files; a map's model is made once, when it is opened.
    m_fileWatch->watch({});
    m_reloadFailed = false;

    busy.release();
    GLSceneViewer1->setFocus();
}

// Dropped and command-line names share this choice: whatever hasPngSignature does not accept is
// loaded as an OBJ, and a TGA or BMP map is opened through the menu instead.
void TMainFrm::openDroppedOrNamedFile(const QString& fileName) {
    if (vorlan::preview::hasPngSignature(toFileName(fileName)))
        loadSculptMap(fileName);
    else
        LoadObjFile(fileName);
}

void TMainFrm::FileLoadExecute() {
    if (const auto name = chosenFile(*OpenDialog1)) LoadObjFile(*name);
}

void TMainFrm::FileSaveExecute() {
    if (const auto name = chosenFile(*SaveDialog1))
        vorlan::WriteTextLines(*OutputLines, vorlan::ChangeFileExt(toFileName(*name), ".obj"));
}

void TMainFrm::FileSaveUpdate() {
    // The idle hook or a queued refresh can call this before FormCreate has made the lines or
    // after FormDestroy has released them.
    if (!OutputLines || !FileSave) return;
    FileSave->setEnabled(!OutputLines->empty());
}

void TMainFrm::FileOpenSculptMapExecute() {
    if (const auto name = chosenFile(*OpenSculptMapDialog1)) loadSculptMap(*name);
}

void TMainFrm::FileExportSculptMapExecute() {
    const auto name = chosenFile(*ExportSculptMapDialog1);
    if (!name) return;
    const auto result = Document->exportSculptMap({}, vorlan::ChangeFileExt(toFileName(*name), ".png"));
    // Reached only when the export has returned a result; an error skips the box and leaves
    // through runCommand.
    QMessageBox::information(this, QStringLiteral("VORLAN"), QString::fromStdString(vorlan::preview::exportReport(result)));
}

void TMainFrm::FileExportSculptMapUpdate() {
    if (!FileExportSculptMap) return;
    // Here the document's file name decides, not the output lines as for FileSave.
    FileExportSculptMap->setEnabled(Document && !Document->fileName().empty());
}

void TMainFrm::Exit1Click() { close(); }

void TMainFrm::About1Click() {
    if (AboutDlg) AboutDlg->exec();
}

void TMainFrm::ComboBox1Change() {
    // Disables only the box, not the whole window, so the viewer can take the focus below while
    // the guard still holds.
    BusyGuard busy(*ComboBox1);
    Document->chooseMode(ComboBox1->currentIndex());
    scheduleActionUpdate();
    GLSceneViewer1->setFocus();
}

void TMainFrm::DropDst1FileDrop(QObject*, const QStringList& Files, int, int) {
    // Only the first of several dropped files is opened.
    if (!Files.isEmpty()) openDroppedOrNamedFile(Files.first());
}

void TMainFrm::GLSceneViewer1MouseDown(Qt::MouseButton, int X, int Y) {
    // Recorded for whichever button is pressed, so the first move of a drag is measured from the
    // press and not from an older position.
    LastMouseX = X;
    LastMouseY = Y;
}

void TMainFrm::GLSceneViewer1MouseMove(Qt::MouseButtons buttons, int X, int Y) {
    if (!(buttons & Qt::LeftButton)) return;
    try {
        // Both steps are the last position minus the new one, the vertical step first. A move from
        // (100, 80) to (110, 75) passes 5 and -10.
        GLScene1.GLCamera1.OrbitCamera(static_cast<float>(LastMouseY - Y), static_cast<float>(LastMouseX - X));
        // Moved on only after the camera has turned, so each move passes the step since the last
        // one that worked.
        LastMouseY = Y;
        LastMouseX = X;
    } catch (...) {
        // The camera control drops its errors; the recorded position stays.
    }
}

void TMainFrm::wheelEvent(QWheelEvent* event) {
    // Only wheel events that the child under the pointer did not accept arrive here. Qt counts in
    // eighths of a degree, so one notch of a common wheel is 120, positive when turned away from
    // the user.
    FormMouseWheel(event->angleDelta().y());
    // Not consumed: the window's other wheel handling goes on.
    event->ignore();
}

void TMainFrm::FormMouseWheel(int WheelDelta) {
    try {
        auto& camera = GLScene1.GLCamera1;
        // Worked out from the current focal length, so successive notches add to each other.
        camera.SetFocalLength(static_cast<float>(vorlan::preview::zoomedFocalLength(camera.FocalLength(), WheelDelta)));
    } catch (...) {
        // The camera control drops its errors; the focal length stays.
    }
}

}  // namespace vorlan::app
