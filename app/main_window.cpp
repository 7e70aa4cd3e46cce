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

constexpr int kClientWidth = 378;
constexpr int kClientHeight = 394;

// Names inside the program are UTF-8 with the system's separators ("\" on
// Windows, where the path rules look for it); Qt's own 8-bit form would be
// the ANSI code page there. On Linux Qt's 8-bit form is UTF-8 as well.
std::string toFileName(const QString& name) { return QDir::toNativeSeparators(name).toStdString(); }
QString fromFileName(const std::string& name) { return QString::fromStdString(name); }

// The client area: lays out its controls by the window's resize rules.
class ClientArea : public QWidget {
public:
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
        QCoreApplication::processEvents();
    }
    ~BusyGuard() { release(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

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
    QObject::connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    return item;
}

}  // namespace

template <class Handler>
void MainWindow::runCommand(Handler&& handler) {
    dispatch(this, std::forward<Handler>(handler));
    scheduleActionUpdate();
}

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), m_arguments(arguments) {
    setObjectName(QStringLiteral("MainFrm"));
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

    formCreate();

    dropDst1 = new DropTarget(this);
    dropDst1->setObjectName(QStringLiteral("DropDst1"));
    dropDst1->setTarget(HookTarget::Form);
    dropDst1->onFileDrop = [this](QObject* sender, const QStringList& files, int x, int y) {
        dropDst1FileDrop(sender, files, x, y);
        scheduleActionUpdate();
    };
    dropDst1->loaded();

    m_fileWatch = new FileWatch(250, this);
    connect(m_fileWatch, &FileWatch::changed, this, [this] { runCommand([this] { reloadDocument(); }); });
}

void MainWindow::createControls() {
    auto* client = new ClientArea(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    m_client = client;
    setCentralWidget(client);

    comboBox1 = new QComboBox(client);
    comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    comboBox1->setEditable(false);
    for (const auto& mode : vorlan::kConversionModes)
        comboBox1->addItem(QString::fromUtf8(mode.caption.data(), static_cast<qsizetype>(mode.caption.size())));

    bitBtn1 = new QPushButton(client);
    bitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    glSceneViewer1 = new vorlan::preview::SceneViewer(glScene1, client);
    glSceneViewer1->setObjectName(QStringLiteral("GLSceneViewer1"));

    setTabOrder(comboBox1, bitBtn1);
    client->onResize = [this] { layoutClient(); };
}

void MainWindow::createActions() {
    actionManager1 = new QObject(this);
    actionManager1->setObjectName(QStringLiteral("ActionManager1"));
    const auto action = [this](const char* name, const char* caption, bool enabled) {
        auto* made = new QAction(QLatin1String(caption), actionManager1);
        made->setObjectName(QLatin1String(name));
        made->setEnabled(enabled);
        return made;
    };
    fileLoad = action("FileLoad", "Load ...", true);
    fileSave = action("FileSave", "Save ...", false);
    fileOpenSculptMap = action("FileOpenSculptMap", "Open Sculpt Map ...", true);
    fileExportSculptMap = action("FileExportSculptMap", "Export Sculpt Map ...", false);

    bitBtn1->setText(fileSave->text());
    bitBtn1->setEnabled(fileSave->isEnabled());
    connect(fileSave, &QAction::enabledChanged, bitBtn1, &QWidget::setEnabled);
    connect(bitBtn1, &QPushButton::clicked, fileSave, [this] { fileSave->trigger(); });
}

void MainWindow::createMenu() {
    mainMenu1 = menuBar();
    mainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    file1 = mainMenu1->addMenu(QStringLiteral("File"));
    file1->setObjectName(QStringLiteral("File1"));
    fileLoad1 = menuItemFor(fileLoad, "FileLoad1", file1);
    fileSave1 = menuItemFor(fileSave, "FileSave1", file1);
    fileOpenSculptMap1 = menuItemFor(fileOpenSculptMap, "FileOpenSculptMap1", file1);
    fileExportSculptMap1 = menuItemFor(fileExportSculptMap, "FileExportSculptMap1", file1);
    n1 = file1->addSeparator();
    n1->setObjectName(QStringLiteral("N1"));
    exit1 = file1->addAction(QStringLiteral("Exit"));
    exit1->setObjectName(QStringLiteral("Exit1"));
    help1 = mainMenu1->addMenu(QStringLiteral("Help"));
    help1->setObjectName(QStringLiteral("Help1"));
    about1 = help1->addAction(QStringLiteral("About ..."));
    about1->setObjectName(QStringLiteral("About1"));
}

void MainWindow::createDialogs() {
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
    openDialog1 = dialog("OpenDialog1", QFileDialog::AcceptOpen, {QStringLiteral("OBJ file (*.obj)")}, "OBJ");
    saveDialog1 = dialog("SaveDialog1", QFileDialog::AcceptSave, {QStringLiteral("OBJ File (*.OBJ)")}, "obj");
    openSculptMapDialog1 =
        dialog("OpenSculptMapDialog1", QFileDialog::AcceptOpen,
               {QStringLiteral("Sculpt map (*.png *.tga *.bmp)"), QStringLiteral("All files (*)")}, "");
    exportSculptMapDialog1 =
        dialog("ExportSculptMapDialog1", QFileDialog::AcceptSave, {QStringLiteral("Sculpt map (*.png)")}, "png");
}

void MainWindow::connectCommands() {
    const auto command = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    command(fileLoad, &MainWindow::fileLoadExecute);
    command(fileSave, &MainWindow::fileSaveExecute);
    command(fileOpenSculptMap, &MainWindow::fileOpenSculptMapExecute);
    command(fileExportSculptMap, &MainWindow::fileExportSculptMapExecute);
    command(exit1, &MainWindow::exit1Click);
    command(about1, &MainWindow::about1Click);
    // activated: only a user's choice converts, never a selection by the program.
    connect(comboBox1, &QComboBox::activated, this, [this] { runCommand([this] { comboBox1Change(); }); });
    connect(glSceneViewer1, &vorlan::preview::SceneViewer::mouseDown, this,
            [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                glSceneViewer1MouseDown(button, x, y);
            });
    connect(glSceneViewer1, &vorlan::preview::SceneViewer::mouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
                glSceneViewer1MouseMove(buttons, x, y);
            });
    // Queued: the viewer reports while it paints, and the box must not open there.
    connect(glSceneViewer1, &vorlan::preview::SceneViewer::previewFailed, this,
            [this](const QString& message) { handleException(this, vorlan::Error(message.toStdString())); },
            Qt::QueuedConnection);
    // The actions' state is refreshed whenever the application goes idle.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            fileSaveUpdate();
            fileExportSculptMapUpdate();
        });
}

void MainWindow::placeOnScreen() {
    const double scale = logicalDpiY() / 96.0;
    resize(static_cast<int>(std::lround(kClientWidth * scale)),
           static_cast<int>(std::lround(kClientHeight * scale)) + mainMenu1->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() {
    // The hook and the viewer go before the scene and the documents they use.
    delete dropDst1;
    dropDst1 = nullptr;
    delete glSceneViewer1;
    glSceneViewer1 = nullptr;
    glScene1.onChange = nullptr;
    formDestroy();
}

void MainWindow::layoutClient() {
    const double scale = logicalDpiY() / 96.0;
    auto px = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const int width = m_client->width();
    const int height = m_client->height();
    comboBox1->setGeometry(px(8), px(8), px(213), px(21));
    bitBtn1->setGeometry(width - px(8) - px(75), px(6), px(75), px(25));
    glSceneViewer1->setGeometry(0, px(39), width, std::max(0, height - px(39)));
}

void MainWindow::scheduleActionUpdate() {
    QTimer::singleShot(0, this, [this] {
        fileSaveUpdate();
        fileExportSculptMapUpdate();
    });
}

void MainWindow::formCreate() {
    firstShow = true;
    colorPlane = std::make_unique<vorlan::preview::ColorPlane>();
    alphaPlane = std::make_unique<vorlan::preview::AlphaPlane>();
    vorlan::preview::resetTexture(*colorPlane, *alphaPlane, vorlan::preview::PlainTexture::OpaqueWhite);
    comboBox1->setCurrentIndex(0);
    sourceLines = std::make_unique<vorlan::LineList>();
    outputLines = std::make_unique<vorlan::LineList>();
    // Only the decimal separator is ever read, and the files always use ".".
    numberFormat = vorlan::NumberFormat{};
    numberFormat.decimalSeparator = '.';
    document = std::make_unique<vorlan::preview::ObjDocument>(
        glScene1.glFreeForm1, vorlan::preview::pictureDecoders(),
        vorlan::preview::ObjDocument::Parts{*sourceLines, *outputLines, *colorPlane, *alphaPlane, numberFormat,
                                            transform});
}

void MainWindow::formDestroy() {
    document.reset();
    colorPlane.reset();
    alphaPlane.reset();
    sourceLines.reset();
    outputLines.reset();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous show is the window coming back from being minimised.
    if (!event->spontaneous()) runCommand([this] { formShow(); });
}

void MainWindow::formShow() {
    if (firstShow) {
        firstShow = false;
        // A bare name must become a full path, or the material library beside
        // the model would be looked for in the wrong folder.
        if (!m_arguments.isEmpty())
            openDroppedOrNamedFile(fromFileName(vorlan::expandFileName(toFileName(m_arguments.first()))));
    }
    glSceneViewer1->setFocus();
}

void MainWindow::loadObjFile(const QString& fileName) {
    BusyGuard busy(*this);
    const std::string name = toFileName(fileName);
    if (!vorlan::fileExists(name)) return;

    try {
        document->open(name, [this] {
            scheduleActionUpdate();
            if (comboBox1->currentIndex() != 0) comboBox1->setCurrentIndex(0);
        });
    } catch (...) {
        // The watch follows the document, also one whose text the reader rejected.
        watchDocument();
        throw;
    }
    watchDocument();
    m_reloadFailed = false;

    busy.release();
    glSceneViewer1->setFocus();
}

void MainWindow::reloadDocument() {
    const std::string name = document->fileName();
    if (name.empty() || !vorlan::fileExists(name)) {
        emit documentReloaded(ReloadResult::FileMissing);
        return;
    }
    try {
        document->reload(comboBox1->currentIndex());
    } catch (...) {
        watchDocument();
        scheduleActionUpdate();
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

QStringList MainWindow::watchedFiles() const { return m_fileWatch->files(); }

void MainWindow::watchDocument() {
    m_fileWatch->watch({fromFileName(document->fileName()), fromFileName(document->materialLibrary()),
                        fromFileName(document->texturePath())});
}

void MainWindow::loadSculptMap(const QString& fileName) {
    BusyGuard busy(*this);
    const std::string name = toFileName(fileName);
    if (!vorlan::fileExists(name)) return;

    document->openSculptMap(name, [this] {
        scheduleActionUpdate();
        if (comboBox1->currentIndex() != 0) comboBox1->setCurrentIndex(0);
    });
    // Live reload reads OBJ files; a map's model is made once, when it is opened.
    m_fileWatch->watch({});
    m_reloadFailed = false;

    busy.release();
    glSceneViewer1->setFocus();
}

void MainWindow::openDroppedOrNamedFile(const QString& fileName) {
    if (vorlan::preview::hasPngSignature(toFileName(fileName)))
        loadSculptMap(fileName);
    else
        loadObjFile(fileName);
}

void MainWindow::fileLoadExecute() {
    if (const auto name = chosenFile(*openDialog1)) loadObjFile(*name);
}

void MainWindow::fileSaveExecute() {
    if (const auto name = chosenFile(*saveDialog1))
        vorlan::writeTextLines(*outputLines, vorlan::changeFileExt(toFileName(*name), ".obj"));
}

void MainWindow::fileSaveUpdate() {
    if (!outputLines || !fileSave) return;
    fileSave->setEnabled(!outputLines->empty());
}

void MainWindow::fileOpenSculptMapExecute() {
    if (const auto name = chosenFile(*openSculptMapDialog1)) loadSculptMap(*name);
}

void MainWindow::fileExportSculptMapExecute() {
    const auto name = chosenFile(*exportSculptMapDialog1);
    if (!name) return;
    const auto result = document->exportSculptMap({}, vorlan::changeFileExt(toFileName(*name), ".png"));
    QMessageBox::information(this, QStringLiteral("VORLAN"), QString::fromStdString(vorlan::preview::exportReport(result)));
}

void MainWindow::fileExportSculptMapUpdate() {
    if (!fileExportSculptMap) return;
    fileExportSculptMap->setEnabled(document && !document->fileName().empty());
}

void MainWindow::exit1Click() { close(); }

void MainWindow::about1Click() {
    if (aboutDlg) aboutDlg->exec();
}

void MainWindow::comboBox1Change() {
    BusyGuard busy(*comboBox1);
    document->chooseMode(comboBox1->currentIndex());
    scheduleActionUpdate();
    glSceneViewer1->setFocus();
}

void MainWindow::dropDst1FileDrop(QObject*, const QStringList& files, int, int) {
    if (!files.isEmpty()) openDroppedOrNamedFile(files.first());
}

void MainWindow::glSceneViewer1MouseDown(Qt::MouseButton, int x, int y) {
    lastMouseX = x;
    lastMouseY = y;
}

void MainWindow::glSceneViewer1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (!(buttons & Qt::LeftButton)) return;
    try {
        glScene1.glCamera1.orbitCamera(static_cast<float>(lastMouseY - y), static_cast<float>(lastMouseX - x));
        lastMouseY = y;
        lastMouseX = x;
    } catch (...) {
        // The camera control drops its errors; the recorded position stays.
    }
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    formMouseWheel(event->angleDelta().y());
    // Not consumed: the window's other wheel handling goes on.
    event->ignore();
}

void MainWindow::formMouseWheel(int wheelDelta) {
    try {
        auto& camera = glScene1.glCamera1;
        camera.setFocalLength(static_cast<float>(vorlan::preview::zoomedFocalLength(camera.focalLength(), wheelDelta)));
    } catch (...) {
        // The camera control drops its errors; the focal length stays.
    }
}

}  // namespace vorlan::app
