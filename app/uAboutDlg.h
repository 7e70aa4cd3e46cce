// The About box: the program's icon, name and version, a subtitle, the credit
// line, the maker, the author and the maker's web address as a link.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

class QFrame;
class QPushButton;

namespace vorlan::app {

// A label that reports a click of the left button.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* ProductName2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    TClickLabel* L1 = nullptr;
    QPushButton* OKButton = nullptr;

    void FormCreate();
    // Opens the label's own text with the desktop's handler; the outcome is not looked at.
    void L1Click();
};

// The version of the program file: on Windows the FileVersion of its version
// record (empty when it has none), elsewhere the version the build compiled
// in (a Linux program file has no version record).
QString ReadFileVersion(const QString& fileName);

}  // namespace vorlan::app
