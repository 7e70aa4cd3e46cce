/*
 * Builds a fixed-size dialog from child widgets placed at pixel coordinates, with no layout
 * manager. The constructor does nearly all the work: it asks readFileVersion for the running
 * program's version, fills a bevelled panel with labels and centres the dialog on the primary
 * screen. Two signals lead out of it: a left click on the address label goes to openWebAddress,
 * and the OK button goes to accept. Every child has the dialog or the panel as its parent, so Qt
 * deletes them with the dialog.
 */
#include "app/about_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <qdrawutil.h>

#include "platform/version_record.h"

namespace vorlan::app {

namespace {

// A panel with a lowered outer and a raised inner bevel.
class BevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Replaces QFrame's own painting, so a frame style set on the panel would not show. Each bevel
    // is one pixel wide; the second is inset by one so that it lies inside the first.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, 1);
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), /*sunken=*/false, 1);
    }
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// The About box asks for "ＭＳ Ｐゴシック" first; where that is missing, a proportional
// Japanese gothic of the system.
QFont addressFont() {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(12);
    return font;
}

}  // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the label that was pressed even when the pointer has since left it,
    // so the rect test lets a user drag away to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

QString readFileVersion(const QString& fileName) {
    const auto recorded = platform::readFileVersion(QDir::toNativeSeparators(fileName).toStdString());
    // The test is whether a record was found, not whether it has text: a recorded empty version is
    // returned empty.
    return recorded ? QString::fromStdString(*recorded) : QStringLiteral(VORLAN_VERSION_TEXT);
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("Version Infomation"));
    // Set before any label exists, because makeLabel sizes each label once, in the font it
    // inherits at that moment.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(273, 184);

    auto* panel = new BevelPanel(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setGeometry(7, 7, 258, 140);

    auto* programIcon = new QLabel(panel);
    programIcon->setObjectName(QStringLiteral("programIcon"));
    programIcon->setGeometry(7, 7, 64, 64);
    programIcon->setScaledContents(true);
    programIcon->setPixmap(QPixmap(QStringLiteral(":/vorlan/vorlan.png")));

    const QString version = readFileVersion(QCoreApplication::applicationFilePath());
    makeLabel(panel, "productName", QStringLiteral("VORLAN Ver.") + version, 77, 7);
    makeLabel(panel, "subtitle", QStringLiteral("- Sculpted Prim Previewer -"), 77, 25);
    makeLabel(panel, "credit", QStringLiteral("Thanks to Qt and OpenGL"), 29, 77);
    makeLabel(panel, "maker", QStringLiteral("VORLAN Project"), 23, 95);
    QLabel* author = makeLabel(panel, "author", QStringLiteral("by the VORLAN team"), 121, 95);
    author->setWordWrap(true);
    // The width left in the panel is 258 - 121 - 7 = 130 pixels. It is fixed first so that the
    // second adjustSize finds the height of the wrapped text.
    author->setFixedWidth(panel->width() - 121 - 7);
    author->adjustSize();

    m_webAddress = new ClickLabel(QStringLiteral("https://vorlan.example.org/"), panel);
    m_webAddress->setObjectName(QStringLiteral("webAddress"));
    m_webAddress->setFont(addressFont());
    QPalette linkPalette = m_webAddress->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    m_webAddress->setPalette(linkPalette);
    m_webAddress->setCursor(Qt::PointingHandCursor);
    m_webAddress->move(53, 113);
    m_webAddress->adjustSize();
    connect(m_webAddress, &ClickLabel::clicked, this, &AboutBox::openWebAddress);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(102, 153, 69, 23);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Without a screen the position is left alone. On an available area of 1920x1080 at the
    // origin, the centre (959, 539) less the dialog's (136, 91) puts the top left corner at (823,
    // 448).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutBox::openWebAddress() { QDesktopServices::openUrl(QUrl(m_webAddress->text())); }

}  // namespace vorlan::app
