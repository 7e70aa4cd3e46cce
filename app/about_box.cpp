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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

QString readFileVersion(const QString& fileName) {
    const auto recorded = platform::readFileVersion(QDir::toNativeSeparators(fileName).toStdString());
    return recorded ? QString::fromStdString(*recorded) : QStringLiteral(VORLAN_VERSION_TEXT);
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("Version Infomation"));
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(273, 184);

    panel1 = new BevelPanel(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setGeometry(7, 7, 258, 140);

    programIcon = new QLabel(panel1);
    programIcon->setObjectName(QStringLiteral("ProgramIcon"));
    programIcon->setGeometry(7, 7, 64, 64);
    programIcon->setScaledContents(true);
    programIcon->setPixmap(QPixmap(QStringLiteral(":/vorlan/vorlan.png")));

    productName = makeLabel(panel1, "ProductName", QStringLiteral("VORLAN"), 77, 7);
    productName2 = makeLabel(panel1, "ProductName2", QStringLiteral("- Sculpted Prim Previewer -"), 77, 25);
    label1 = makeLabel(panel1, "Label1", QStringLiteral("Thanks to Qt and OpenGL"), 29, 77);
    copyright = makeLabel(panel1, "Copyright", QStringLiteral("VORLAN Project"), 23, 95);
    comments = makeLabel(panel1, "Comments", QStringLiteral("by the VORLAN team"), 121, 95);
    comments->setWordWrap(true);
    comments->setFixedWidth(panel1->width() - 121 - 7);
    comments->adjustSize();

    l1 = new ClickLabel(QStringLiteral("https://vorlan.example.org/"), panel1);
    l1->setObjectName(QStringLiteral("L1"));
    l1->setFont(addressFont());
    QPalette linkPalette = l1->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    l1->setPalette(linkPalette);
    l1->setCursor(Qt::PointingHandCursor);
    l1->move(53, 113);
    l1->adjustSize();
    connect(l1, &ClickLabel::clicked, this, &AboutBox::l1Click);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setGeometry(102, 153, 69, 23);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    formCreate();
}

void AboutBox::formCreate() {
    productName->setText(productName->text() + QStringLiteral(" Ver.") +
                         readFileVersion(QCoreApplication::applicationFilePath()));
    productName->adjustSize();
}

void AboutBox::l1Click() { QDesktopServices::openUrl(QUrl(l1->text())); }

}  // namespace vorlan::app
