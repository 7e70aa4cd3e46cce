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
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Object names of its parts, which tests find them by: "panel", "programIcon",
// "productName" (with the version), "subtitle", "credit", "maker", "author",
// "webAddress" (a link the desktop opens) and "okButton".
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

private:
    // Opens the address label's own text with the desktop's handler; the
    // outcome is not looked at.
    void openWebAddress();

    ClickLabel* m_webAddress = nullptr;
};

// The version of the program file: on Windows the FileVersion of its version
// record (empty when it has none), elsewhere the version the build compiled
// in (a Linux program file has no version record).
QString readFileVersion(const QString& fileName);

}  // namespace vorlan::app
