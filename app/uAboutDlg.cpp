/*
 * Builds the version box in code: the constructor places each child at fixed pixel coordinates,
 * most of them inside a bevelled panel, then calls FormCreate to append the program's version to
 * the product name. That version is what the platform's reader returns for the program file, or
 * the compiled-in text when it returns nothing. A left click on the address label travels as a
 * clicked signal to L1Click, which hands the label's text to the desktop. OK ends the dialog
 * through accept.
 */
#include "app/uAboutDlg.h"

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
class TBevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, 1);
        // Drawn one pixel further in on each side, so the sunken line stays visible around the
        // raised one.
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), /*sunken=*/false, 1);
    }
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    // No layout manages these labels, so each is sized to its text here; whoever changes the text
    // later must call adjustSize again.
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

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the label that took the press, even when the pointer has left it, so
    // dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

QString ReadFileVersion(const QString& fileName) {
    // A recorded version that is empty text is still returned as it is; the compiled-in version
    // stands in only when no value comes back.
    const auto recorded = platform::readFileVersion(QDir::toNativeSeparators(fileName).toStdString());
    return recorded ? QString::fromStdString(*recorded) : QStringLiteral(VORLAN_VERSION_TEXT);
}

TAboutDlg::TAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("Version Infomation"));
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(273, 184);

    Panel1 = new TBevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(7, 7, 258, 140);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(7, 7, 64, 64);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/vorlan/vorlan.png")));

    ProductName = makeLabel(Panel1, "ProductName", QStringLiteral("VORLAN"), 77, 7);
    ProductName2 = makeLabel(Panel1, "ProductName2", QStringLiteral("- Sculpted Prim Previewer -"), 77, 25);
    Label1 = makeLabel(Panel1, "Label1", QStringLiteral("Thanks to Qt and OpenGL"), 29, 77);
    Copyright = makeLabel(Panel1, "Copyright", QStringLiteral("VORLAN Project"), 23, 95);
    Comments = makeLabel(Panel1, "Comments", QStringLiteral("by the VORLAN team"), 121, 95);
    Comments->setWordWrap(true);
    // From the label's left edge to a 7-pixel margin: 258 - 121 - 7 = 130 pixels. The width is
    // fixed first so that adjustSize can work out the height of the wrapped text.
    Comments->setFixedWidth(Panel1->width() - 121 - 7);
    Comments->adjustSize();

    L1 = new TClickLabel(QStringLiteral("https://vorlan.example.org/"), Panel1);
    L1->setObjectName(QStringLiteral("L1"));
    L1->setFont(addressFont());
    QPalette linkPalette = L1->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    L1->setPalette(linkPalette);
    L1->setCursor(Qt::PointingHandCursor);
    L1->move(53, 113);
    L1->adjustSize();
    connect(L1, &TClickLabel::clicked, this, &TAboutDlg::L1Click);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(102, 153, 69, 23);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

void TAboutDlg::FormCreate() {
    // Appends to the text already there, so this must run once and after the label is made; a
    // second call would add the version twice.
    ProductName->setText(ProductName->text() + QStringLiteral(" Ver.") +
                         ReadFileVersion(QCoreApplication::applicationFilePath()));
    ProductName->adjustSize();
}

void TAboutDlg::L1Click() { QDesktopServices::openUrl(QUrl(L1->text())); }

}  // namespace vorlan::app
