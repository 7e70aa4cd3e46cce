/*
 * Runs the main window: it builds the controls, actions and dialogs and turns what the user does
 * into calls on one ObjDocument, whose scene the viewer draws. Menu commands, the mode box, the
 * first show and the file watch go through runCommand(), which refreshes the actions afterwards.
 * Dialogs, drops and the program's argument all end in loadObjFile() or loadSculptMap(); the first
 * points the file watch at the document's files, the second empties it. Mouse and wheel input
 * changes the scene's camera directly.
 */
#include "app/main_window.h"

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
#include "app/dropfiles/drop_target.h"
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

// Client size at 96 dpi, without the menu bar. placeOnScreen() scales it: at 144 dpi, 378 x 394
// becomes 567 x 591.
constexpr int kClientWidth = 378;
constexpr int kClientHeight = 394;

// Names inside the program are UTF-8 with the system's separators ("\" on
// Windows, where the path rules look for it); Qt's own 8-bit form would be
// the ANSI code page there. On Linux Qt's 8-bit form is UTF-8 as well.
std::string toFileName(const QString& name) { return QDir::toNativeSeparators(name).toStdString(); }
// Separators stay as they are, so on Windows the result keeps its backslashes.
QString fromFileName(const std::string& name) { return QString::fromStdString(name); }

// The client area: lays out its controls by the window's resize rules.
class ClientArea : public QWidget {
public:
    // May be empty, in which case a resize lays out nothing.
    std::function<void()> onResize;
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize();
    }
};

// Disables a widget and lets it be drawn so before the work starts; enables it
// again when the work ends, also when it ends with an error, so the widget is
// usable again before the error box shows.
class BusyGuard {
public:
    explicit BusyGuard(QWidget& widget) : m_widget(&widget) {
        widget.setEnabled(false);
        // Draws the disabled state now, as the work that follows blocks the event loop. Other
        // waiting events are delivered too, so timers and queued slots can run here before the
        // work starts.
        QCoreApplication::processEvents();
    }
    ~BusyGuard() { release(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // Clears the pointer, so the destructor does nothing after an early release. Callers release
    // early when they want to set the focus, which a disabled widget cannot take.
    void release() {
        if (m_widget) m_widget->setEnabled(true);
        m_widget = nullptr;
    }

private:
    // Becomes null if the widget is deleted during the work, and release() then leaves it alone.
    QPointer<QWidget> m_widget;
};

// The file the user chose in `dialog`; nothing when it was cancelled.
std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList names = dialog.selectedFiles();
    if (names.isEmpty()) return std::nullopt;
    return names.first();
}

}  // namespace

// The refresh is queued once dispatch has returned, so it sees the state that the handler left
// behind.
template <class Handler>
void MainWindow::runCommand(Handler&& handler) {
    dispatch(this, std::forward<Handler>(handler));
    scheduleActionUpdate();
}

// The order of the steps matters: createActions() needs the save button, createMenu() the actions,
// connectCommands() the actions, the mode box and the viewer, and placeOnScreen() the filled menu
// bar for its height.
MainWindow::MainWindow(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      m_arguments(arguments),
      m_document(std::make_unique<preview::ObjDocument>(preview::pictureDecoders())) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("VORLAN"));
    setWindowIcon(QIcon(QStringLiteral(":/vorlan/vorlan.png")));
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    setFont(font);

    createControls();
    createActions();
    createMenu();
    createDialogs();
    connectCommands();
    placeOnScreen();
    createDropTarget();

    // Opening a file uses the watch, which works out because files are opened from the first show
    // on, after the constructor has finished.
    m_fileWatch = new FileWatch(250, this);
    connect(m_fileWatch, &FileWatch::changed, this, [this] { runCommand([this] { reloadDocument(); }); });
}

void MainWindow::createControls() {
    auto* client = new ClientArea(this);
    client->setObjectName(QStringLiteral("clientArea"));
    m_client = client;
    setCentralWidget(client);

    m_modeBox = new QComboBox(client);
    m_modeBox->setObjectName(QStringLiteral("modeBox"));
    m_modeBox->setEditable(false);
    // Rows follow the order of kConversionModes, and chooseMode() passes the row's number to the
    // document as the mode.
    for (const auto& mode : vorlan::kConversionModes)
        m_modeBox->addItem(QString::fromUtf8(mode.caption.data(), static_cast<qsizetype>(mode.caption.size())));
    m_modeBox->setCurrentIndex(0);

    m_saveButton = new QPushButton(client);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));

    m_viewer = new preview::SceneViewer(m_document->scene(), client);
    m_viewer->setObjectName(QStringLiteral("viewer"));

    setTabOrder(m_modeBox, m_saveButton);
    // Set last, because layoutClient() uses the mode box, the button and the viewer without
    // checking them for null.
    client->onResize = [this] { layoutClient(); };
}

void MainWindow::createActions() {
    const auto action = [this](const char* name, const char* caption, bool enabled) {
        auto* made = new QAction(QLatin1String(caption), this);
        made->setObjectName(QLatin1String(name));
        made->setEnabled(enabled);
        return made;
    };
    // Save and Export start disabled, as no document is open yet; updateActions() decides from
    // then on.
    m_loadAction = action("loadAction", "Load ...", true);
    m_saveAction = action("saveAction", "Save ...", false);
    m_openSculptMapAction = action("openSculptMapAction", "Open Sculpt Map ...", true);
    m_exportSculptMapAction = action("exportSculptMapAction", "Export Sculpt Map ...", false);
    m_exitAction = action("exitAction", "Exit", true);
    m_aboutAction = action("aboutAction", "About ...", true);

    m_saveButton->setText(m_saveAction->text());
    // enabledChanged reports only later changes, so the starting state is copied by hand.
    m_saveButton->setEnabled(m_saveAction->isEnabled());
    connect(m_saveAction, &QAction::enabledChanged, m_saveButton, &QWidget::setEnabled);
    // The button triggers the action instead of calling save(), so both share one path, and a
    // disabled action ignores the click.
    connect(m_saveButton, &QPushButton::clicked, m_saveAction, [this] { m_saveAction->trigger(); });
}

void MainWindow::createMenu() {
    m_fileMenu = menuBar()->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_fileMenu->addActions({m_loadAction, m_saveAction, m_openSculptMapAction, m_exportSculptMapAction});
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);
    m_helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_helpMenu->addAction(m_aboutAction);
}

void MainWindow::createDialogs() {
    // An empty suffix adds none.
    const auto dialog = [this](const char* name, QFileDialog::AcceptMode mode, const QStringList& filters,
                               const char* suffix) {
        auto* made = new QFileDialog(this);
        made->setObjectName(QLatin1String(name));
        made->setAcceptMode(mode);
        made->setNameFilters(filters);
        // The suffix is added to a name typed without one: "rock" in the save dialog becomes
        // "rock.obj".
        if (*suffix) made->setDefaultSuffix(QLatin1String(suffix));
        return made;
    };
    m_openDialog = dialog("openDialog", QFileDialog::AcceptOpen, {QStringLiteral("OBJ file (*.obj)")}, "OBJ");
    m_saveDialog = dialog("saveDialog", QFileDialog::AcceptSave, {QStringLiteral("OBJ File (*.OBJ)")}, "obj");
    m_openSculptMapDialog =
        dialog("openSculptMapDialog", QFileDialog::AcceptOpen,
               {QStringLiteral("Sculpt map (*.png *.tga *.bmp)"), QStringLiteral("All files (*)")}, "");
    m_exportSculptMapDialog =
        dialog("exportSculptMapDialog", QFileDialog::AcceptSave, {QStringLiteral("Sculpt map (*.png)")}, "png");
}

void MainWindow::createDropTarget() {
    m_dropTarget = new DropTarget(this);
    m_dropTarget->setObjectName(QStringLiteral("dropTarget"));
    m_dropTarget->setTarget(HookTarget::Form);
    // Drops do not pass through runCommand(), so this handler queues the refresh of the actions
    // itself.
    m_dropTarget->onFileDrop = [this](QObject*, const QStringList& files, int, int) {
        filesDropped(files);
        scheduleActionUpdate();
    };
    // Comes after the target and the handler are set, because this call registers the window for
    // drops.
    m_dropTarget->loaded();
}

void MainWindow::connectCommands() {
    // Wraps a handler without arguments or result for runCommand(); the checked flag that
    // triggered carries is dropped.
    const auto command = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    command(m_loadAction, &MainWindow::loadFromDialog);
    command(m_saveAction, &MainWindow::save);
    command(m_openSculptMapAction, &MainWindow::openSculptMapFromDialog);
    command(m_exportSculptMapAction, &MainWindow::exportSculptMap);
    // Connected by hand because close() returns a bool and does not fit the handler type that
    // command() takes.
    connect(m_exitAction, &QAction::triggered, this, [this] { runCommand([this] { close(); }); });
    command(m_aboutAction, &MainWindow::showAbout);
    // activated: only a user's choice converts, never a selection by the program.
    connect(m_modeBox, &QComboBox::activated, this, [this] { runCommand([this] { chooseMode(); }); });
    // Mouse reports skip runCommand(): they move the camera only, and no action's state depends on
    // it.
    connect(m_viewer, &preview::SceneViewer::mouseDown, this,
            [this](Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { viewerPressed({x, y}); });
    connect(m_viewer, &preview::SceneViewer::mouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) { viewerDragged(buttons, {x, y}); });
    // Queued: the viewer reports while it paints, and the box must not open there.
    connect(m_viewer, &preview::SceneViewer::previewFailed, this,
            [this](const QString& message) { handleException(this, vorlan::Error(message.toStdString())); },
            Qt::QueuedConnection);
    // The actions' state is refreshed whenever the application goes idle.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { updateActions(); });
}

// Sizes the window for the screen's dpi and centres it in the area that the desktop leaves free.
// The menu bar's height is added because the constants cover the client area alone.
void MainWindow::placeOnScreen() {
    const double scale = logicalDpiY() / 96.0;
    resize(static_cast<int>(std::lround(kClientWidth * scale)),
           static_cast<int>(std::lround(kClientHeight * scale)) + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Child objects are normally deleted by the base class, after the members are gone. The viewer
// would then outlive m_document and hold a scene that no longer exists, hence the explicit
// deletes.
MainWindow::~MainWindow() {
    // The hook and the viewer go before the document whose scene they use.
    delete m_dropTarget;
    m_dropTarget = nullptr;
    delete m_viewer;
    m_viewer = nullptr;
    // Cleared so that a change made while the document is torn down calls nobody.
    m_document->scene().onChange = nullptr;
}

// While no box is set, the About command does nothing.
void MainWindow::setAboutBox(QDialog* box) { m_aboutBox = box; }

// The mode box stays at the left, the button keeps its distance from the right edge, and the
// viewer takes all below. At 96 dpi and 378 x 394 the button starts at 378 - 8 - 75 = 295, clear
// of the mode box that ends at 221, and the viewer is 355 high. A client area lower than 39 gives
// the viewer height zero instead of a negative one.
void MainWindow::layoutClient() {
    const double scale = logicalDpiY() / 96.0;
    auto px = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const int width = m_client->width();
    const int height = m_client->height();
    m_modeBox->setGeometry(px(8), px(8), px(213), px(21));
    m_saveButton->setGeometry(width - px(8) - px(75), px(6), px(75), px(25));
    m_viewer->setGeometry(0, px(39), width, std::max(0, height - px(39)));
}

void MainWindow::scheduleActionUpdate() {
    // A zero timer runs once control is back in the event loop. With the window as its context,
    // the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { updateActions(); });
}

// Save while there is converted text; Export Sculpt Map whenever a document is open.
void MainWindow::updateActions() {
    if (!m_saveAction || !m_exportSculptMapAction) return;
    // The save button follows through the action's enabledChanged.
    m_saveAction->setEnabled(m_document->hasOutput());
    m_exportSculptMapAction->setEnabled(!m_document->fileName().empty());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous show is the window coming back from being minimised.
    if (!event->spontaneous()) runCommand([this] { firstShow(); });
}

void MainWindow::firstShow() {
    if (m_firstShowPending) {
        // Cleared before the file is opened, so neither an error nor another show during loading
        // opens the argument a second time.
        m_firstShowPending = false;
        // A bare name must become a full path, or the material library beside
        // the model would be looked for in the wrong folder.
        if (!m_arguments.isEmpty())
            openDroppedOrNamedFile(fromFileName(vorlan::expandFileName(toFileName(m_arguments.first()))));
    }
    // Runs at each show by the program, not only at the first.
    m_viewer->setFocus();
}

// Handed to the document as a callback by both load functions. Setting the row from code does not
// send activated, so this converts nothing. reloadDocument() does not pass it, which is why a
// reload leaves the chosen row alone.
void MainWindow::afterLoad() {
    scheduleActionUpdate();
    if (m_modeBox->currentIndex() != 0) m_modeBox->setCurrentIndex(0);
}

void MainWindow::loadObjFile(const QString& fileName) {
    BusyGuard busy(*this);
    const std::string name = toFileName(fileName);
    // A name that does not exist is passed over silently; the shown document and its watch stay,
    // and the guard enables the window again.
    if (!vorlan::fileExists(name)) return;

    try {
        m_document->open(name, [this] { afterLoad(); });
    } catch (...) {
        // The watch follows the document, also one whose text the reader rejected.
        watchDocument();
        // While the error leaves this function, the guard's destructor enables the window.
        throw;
    }
    watchDocument();
    // After a good load, the next failed reload counts as the first one and is reported.
    m_reloadFailed = false;

    // Released before the focus is set, because the viewer cannot take it while the window is
    // disabled.
    busy.release();
    m_viewer->setFocus();
}

// Reloads the open document after a change on disk and emits documentReloaded with the outcome on
// every path. An error is thrown only for the first failure in a row, so a file saved repeatedly
// in a broken state does not raise one each time.
void MainWindow::reloadDocument() {
    const std::string name = m_document->fileName();
    // A file can be gone for a moment while another program replaces it. The model stays shown and
    // the watch is left as it is, so the file's return is noticed through its folder.
    if (name.empty() || !vorlan::fileExists(name)) {
        emit documentReloaded(ReloadResult::FileMissing);
        return;
    }
    try {
        m_document->reload();
    } catch (...) {
        watchDocument();
        scheduleActionUpdate();
        // With three bad saves in a row, the first throws and the other two only emit Failed;
        // after a good reload the next bad one throws again.
        const bool reported = m_reloadFailed;
        m_reloadFailed = true;
        // Emitted ahead of the throw, so listeners hear of a reported failure as well as a silent
        // one.
        emit documentReloaded(ReloadResult::Failed);
        if (!reported) throw;
        return;
    }
    m_reloadFailed = false;
    watchDocument();
    scheduleActionUpdate();
    emit documentReloaded(ReloadResult::Reloaded);
}

QStringList MainWindow::watchedFiles() const { return m_fileWatch->files(); }

// Called after each load or reload, since an edited model can name another library or picture.
// Empty names need no check, as watch() leaves them out.
void MainWindow::watchDocument() {
    m_fileWatch->watch({fromFileName(m_document->fileName()), fromFileName(m_document->materialLibrary()),
                        fromFileName(m_document->texturePath())});
}

void MainWindow::loadSculptMap(const QString& fileName) {
    BusyGuard busy(*this);
    const std::string name = toFileName(fileName);
    if (!vorlan::fileExists(name)) return;

    m_document->openSculptMap(name, [this] { afterLoad(); });
    // Live reload reads OBJ files; a map's model is made once, when it is opened.
    m_fileWatch->watch({});
    m_reloadFailed = false;

    busy.release();
    m_viewer->setFocus();
}

// The file's content decides, not its extension: a PNG named "rock.obj" opens as a sculpt map. TGA
// and BMP maps do not match here and are opened as maps only through the sculpt map dialog.
void MainWindow::openDroppedOrNamedFile(const QString& fileName) {
    if (preview::hasPngSignature(toFileName(fileName)))
        loadSculptMap(fileName);
    else
        loadObjFile(fileName);
}

void MainWindow::loadFromDialog() {
    if (const auto name = chosenFile(*m_openDialog)) loadObjFile(*name);
}

void MainWindow::save() {
    if (const auto name = chosenFile(*m_saveDialog)) m_document->saveOutput(toFileName(*name));
}

void MainWindow::openSculptMapFromDialog() {
    // The user has said that this is a map, so the signature is not looked at.
    if (const auto name = chosenFile(*m_openSculptMapDialog)) loadSculptMap(*name);
}

void MainWindow::exportSculptMap() {
    const auto name = chosenFile(*m_exportSculptMapDialog);
    if (!name) return;
    // Exports with default options. The extension is forced, so "rock.tga" is written as
    // "rock.png".
    const auto result = m_document->exportSculptMap({}, vorlan::changeFileExt(toFileName(*name), ".png"));
    QMessageBox::information(this, QStringLiteral("VORLAN"), QString::fromStdString(preview::exportReport(result)));
}

void MainWindow::showAbout() {
    if (m_aboutBox) m_aboutBox->exec();
}

// Only the mode box is disabled, not the window, so the viewer can take the focus while the guard
// still holds.
void MainWindow::chooseMode() {
    BusyGuard busy(*m_modeBox);
    m_document->chooseMode(m_modeBox->currentIndex());
    scheduleActionUpdate();
    m_viewer->setFocus();
}

// Opens the first file of the drop; the others are ignored.
void MainWindow::filesDropped(const QStringList& files) {
    if (!files.isEmpty()) openDroppedOrNamedFile(files.first());
}

// Any button records the position, from which the next drag step is measured.
void MainWindow::viewerPressed(QPoint position) { m_lastMouse = position; }

// Turns the camera by the movement since the last recorded position, taken as old minus new: from
// (100, 100) to (110, 95) passes 5 for the vertical and -10 for the horizontal part.
void MainWindow::viewerDragged(Qt::MouseButtons buttons, QPoint position) {
    if (!(buttons & Qt::LeftButton)) return;
    try {
        m_document->scene().camera.orbitCamera(static_cast<float>(m_lastMouse.y() - position.y()),
                                               static_cast<float>(m_lastMouse.x() - position.x()));
        // Recorded only after the camera has turned, so a step that failed is included in the next
        // one.
        m_lastMouse = position;
    } catch (...) {
        // The camera control drops its errors; the recorded position stays.
    }
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    // Qt counts the wheel in eighths of a degree, so one notch of a common mouse wheel gives 120
    // or -120.
    zoom(event->angleDelta().y());
    // Not consumed: the window's other wheel handling goes on.
    event->ignore();
}

// Each call starts from the camera's current focal length, so successive wheel steps build on one
// another.
void MainWindow::zoom(int wheelDelta) {
    try {
        auto& camera = m_document->scene().camera;
        camera.setFocalLength(static_cast<float>(preview::zoomedFocalLength(camera.focalLength(), wheelDelta)));
    } catch (...) {
        // The camera control drops its errors; the focal length stays.
    }
}

}  // namespace vorlan::app
