// Qt's own texts in the desktop's language: the real window's Save dialog,
// opened as a user opens it, under each row's LANG in a child process of this
// test (Qt reads the locale once, when the application starts). The dialog's
// buttons are Qt's, from the system's translation files; the window's own
// captions stay English whatever the language.
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include "tests/support/gui_support.h"
#include "tests/support/window_driver.h"

using namespace vorlan::test;

namespace {

// The texts in one line, in order, so a failure shows them all.
QString sorted(QStringList texts) {
    texts.sort();
    return texts.join(QStringLiteral(" | "));
}

}  // namespace

class QtLanguageTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void cleanup() { tearDown(); }

    void saveDialogSpeaksTheDesktopsLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("buttons");
        // Today's texts where no language is set.
        QTest::newRow("C") << "C" << QStringList{"&Save", "Cancel"};
        QTest::newRow("Japanese") << "ja_JP.UTF-8" << QStringList{"保存(&S)", "キャンセル"};
        // A locale the system may not have generated: Qt's texts follow LANG all the same.
        QTest::newRow("German") << "de_DE.UTF-8" << QStringList{"S&peichern", "Abbrechen"};
    }

    void saveDialogSpeaksTheDesktopsLanguage() {
        QFETCH(QString, lang);
        QFETCH(QStringList, buttons);
        if (!rowRunsHere()) {
            // The settings that choose the language: the child gets its row's LANG alone.
            runRowInChild({"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, QStringLiteral("LANG"), lang);
            return;
        }

        QVERIFY(makeFolder());
        copyFixture(m_dir->path());
        bool dialogSeen = false;
        QStringList seen;
        ModalWatcher watcher;
        watcher.onOtherModal = [&dialogSeen, &seen](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialogSeen = true;
                if (auto* box = dialog->findChild<QDialogButtonBox*>())
                    for (QAbstractButton* button : box->buttons()) seen.append(button->text());
            }
            qobject_cast<QDialog*>(modal)->reject();
        };

        vorlan::app::MainWindow& window = showWindow({path(kModel)});
        chooseMode(window, 1);
        QAction* save = actionOf(window, "saveAction");
        // The window's own captions, in English under every language.
        QCOMPARE(save->text(), QStringLiteral("Save ..."));
        QCOMPARE(saveButton(window)->text(), QStringLiteral("Save ..."));
        QTRY_VERIFY(save->isEnabled());
        save->trigger();
        QTRY_VERIFY(dialogSeen);
        QCOMPARE(sorted(seen), sorted(buttons));
        QVERIFY(watcher.boxes.empty());
    }
};

int main(int argc, char** argv) { return runWindowTest<QtLanguageTest>(argc, argv); }

#include "qt_language_test.moc"
