// The dialogs of the file commands, driven as the user would: frmDelete's two ways and its fresh
// start at every opening, frmRename's key filter and the checks of its Yes button.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include "results/FileCommandDialogs.h"
#include "results/frmDelete.h"
#include "results/frmRename.h"
#include "support/ScriptedPrompter.h"
#include "widgets/PictureButton.h"
#include "widgets/frmImage.h"

using namespace tallowmere;
using tallowmere::testing::ScriptedPrompter;

namespace {

// Looks up a descendant widget by object name and type, searching the whole tree below the parent,
// and ends the test run at once if it is missing, so callers can use the pointer without a null
// check.
template <typename T>
T* Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

// Clicks a button of the next modal dialog once it is open.
void ClickInNextDialog(const char* button)
{
    // A zero-delay timer fires only once the event loop runs, which here is the modal loop of the
    // dialog opened by the call that follows, so this must be scheduled before that call.
    QTimer::singleShot(0, [button] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) qFatal("no modal dialog");
        QTest::mouseClick(Child<PictureButton>(*dialog, button), Qt::LeftButton);
    });
}

// Clicks several buttons of the same modal dialog in the given order; the vector is captured by
// copy so the timer lambda still has it after this function returns.
void ClicksInNextDialog(std::vector<const char*> buttons)
{
    QTimer::singleShot(0, [buttons] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) qFatal("no modal dialog");
        for (const char* button : buttons) QTest::mouseClick(Child<PictureButton>(*dialog, button), Qt::LeftButton);
    });
}

}  // namespace

class FileCommandDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Each way has two buttons: imgRecycle and imgRecycleBin for the recycle bin, imgDelete and
    // imgDeletePermanently for permanent deletion. Clicking either one chooses that way, and the
    // marks swap between imgOptionSelected and imgOptionEmpty.
    void DeleteDialogShowsItsTextsAndMarks()
    {
        frmImage images;
        frmDelete dialog(images);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Duplicate Files"));
        QCOMPARE(Child<QLabel>(dialog, "lblAreyousure")->text(),
                 QStringLiteral("Are you sure you want to delete the selected files?"));
        QCOMPARE(Child<QLabel>(dialog, "lblRecycle")->text(), QStringLiteral("Move to Recycle Bin"));
        QCOMPARE(Child<QLabel>(dialog, "lblDelete")->text(), QStringLiteral("Delete Files Permanently"));
        QCOMPARE(dialog.Mode(), DeleteMode::Recycle);
        QCOMPARE(Child<PictureButton>(dialog, "imgRecycleBin")->NormalPicture(), QStringLiteral("imgOptionSelected"));
        QTest::mouseClick(Child<PictureButton>(dialog, "imgDelete"), Qt::LeftButton);
        QCOMPARE(dialog.Mode(), DeleteMode::Permanent);
        QCOMPARE(Child<PictureButton>(dialog, "imgRecycleBin")->NormalPicture(), QStringLiteral("imgOptionEmpty"));
        QCOMPARE(Child<PictureButton>(dialog, "imgDeletePermanently")->NormalPicture(),
                 QStringLiteral("imgOptionSelected"));
        QTest::mouseClick(Child<PictureButton>(dialog, "imgRecycleBin"), Qt::LeftButton);
        QCOMPARE(dialog.Mode(), DeleteMode::Recycle);
    }

    // The focus frame marks the way chosen, also when it was chosen with the mouse.
    void DeleteDialogFocusFollowsTheChoice()
    {
        frmImage images;
        frmDelete dialog(images);
        dialog.show();
        dialog.activateWindow();
        // The window must be active before setFocus and the clicks can move keyboard focus as they
        // would for the user.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* recycle = Child<PictureButton>(dialog, "imgRecycle");
        auto* permanently = Child<PictureButton>(dialog, "imgDelete");
        recycle->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(permanently, Qt::LeftButton);
        QCOMPARE(dialog.focusWidget(), permanently);
        // Clicking the mark imgRecycleBin moves the focus to its partner imgRecycle, not to the
        // mark itself.
        QTest::mouseClick(Child<PictureButton>(dialog, "imgRecycleBin"), Qt::LeftButton);
        QCOMPARE(dialog.Mode(), DeleteMode::Recycle);
        QCOMPARE(dialog.focusWidget(), recycle);
        // Chosen from the keyboard, the focus stays where the key was pressed.
        auto* mark = Child<PictureButton>(dialog, "imgDeletePermanently");
        mark->setFocus(Qt::TabFocusReason);
        QTest::keyClick(mark, Qt::Key_Space);
        QCOMPARE(dialog.Mode(), DeleteMode::Permanent);
        QCOMPARE(dialog.focusWidget(), mark);
    }

    // Three openings through one WindowFileCommandDialogs. The second presses only Yes and still
    // gets Recycle, so the Permanent choice of the first opening is not carried over. The third
    // shows that No discards the choice and yields nullopt.
    void DeleteDialogAlwaysOpensOnTheRecycleBin()
    {
        frmImage images;
        ScriptedPrompter prompter;
        WindowFileCommandDialogs dialogs(images, prompter);
        // AskDeleteMode blocks in the dialog's modal loop until a button closes it, so the clicks
        // are queued first.
        ClicksInNextDialog({"imgDeletePermanently", "imgYes"});
        QCOMPARE(dialogs.AskDeleteMode(nullptr), std::optional(DeleteMode::Permanent));
        ClickInNextDialog("imgYes");
        QCOMPARE(dialogs.AskDeleteMode(nullptr), std::optional(DeleteMode::Recycle));
        ClicksInNextDialog({"imgDelete", "imgNo"});
        QCOMPARE(dialogs.AskDeleteMode(nullptr), std::nullopt);
    }

    void RenameBoxThrowsAwayTheNineTypedCharacters()
    {
        frmImage images;
        ScriptedPrompter prompter;
        frmRename dialog(images, prompter, QStringLiteral("IMG_0001"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename Selected File"));
        auto* box = Child<QLineEdit>(dialog, "txtFilename");
        QCOMPARE(box->text(), QStringLiteral("IMG_0001"));
        QCOMPARE(box->maxLength(), 150);
        box->clear();
        QTest::keyClicks(box, QStringLiteral("a\\b/c:d?e*f\"g<h>i|j k"));
        QCOMPARE(box->text(), QStringLiteral("abcdefghij k"));
        // Pasted text is not filtered; the rename itself refuses a name with "/".
        QGuiApplication::clipboard()->setText(QStringLiteral("x/y"));
        box->paste();
        QCOMPARE(box->text(), QStringLiteral("abcdefghij kx/y"));
    }

    // Names are compared after trimming. "  IMG_0001 " equals the current name and leaves the
    // dialog open, an empty or blank name rejects it, and a change in letter case alone counts as
    // a new name.
    void RenameYesChecksTheTypedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");  // -1 still open, 0 rejected, 1 accepted
        QTest::newRow("unchanged") << "IMG_0001" << -1;
        QTest::newRow("unchanged with blanks") << "  IMG_0001 " << -1;
        QTest::newRow("empty") << "" << int(QDialog::Rejected);
        QTest::newRow("blanks only") << "   " << int(QDialog::Rejected);
        QTest::newRow("letter case") << "img_0001" << int(QDialog::Accepted);
        QTest::newRow("new with blanks") << " new " << int(QDialog::Accepted);
    }
    void RenameYesChecksTheTypedName()
    {
        QFETCH(QString, typed);
        QFETCH(int, result);
        frmImage images;
        ScriptedPrompter prompter;
        frmRename dialog(images, prompter, QStringLiteral("IMG_0001"));
        dialog.show();
        Child<QLineEdit>(dialog, "txtFilename")->setText(typed);
        // A fresh dialog already reports 0, the same as Rejected, so -1 is set as a sentinel that
        // only a click doing neither accept nor reject leaves in place.
        dialog.setResult(-1);
        QTest::mouseClick(Child<PictureButton>(dialog, "imgYes"), Qt::LeftButton);
        QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.isVisible(), result == -1);
        // ScriptedPrompter records each information message. Only the unchanged name produces one,
        // and the dialog stays open after it.
        QCOMPARE(prompter.informations,
                 result == -1 ? QStringList({"Please enter a new file name!"}) : QStringList());
        // TypedName returns the text as typed, blanks included, so " new " comes back untrimmed.
        if (result == QDialog::Accepted) QCOMPARE(dialog.TypedName(), typed);
    }

    // AskNewName gives the typed name on Yes and nullopt on No.
    void RenameDialogThroughTheSeam()
    {
        frmImage images;
        ScriptedPrompter prompter;
        WindowFileCommandDialogs dialogs(images, prompter);
        // The new name is set inside the modal loop, before Yes is clicked, because the dialog
        // starts out holding "old" and an unchanged name would keep it open.
        QTimer::singleShot(0, [] {
            auto* dialog = QApplication::activeModalWidget();
            Child<QLineEdit>(*dialog, "txtFilename")->setText(QStringLiteral("new"));
            QTest::mouseClick(Child<PictureButton>(*dialog, "imgYes"), Qt::LeftButton);
        });
        QCOMPARE(dialogs.AskNewName(nullptr, QStringLiteral("old")), std::optional(QStringLiteral("new")));
        ClickInNextDialog("imgNo");
        QCOMPARE(dialogs.AskNewName(nullptr, QStringLiteral("old")), std::nullopt);
    }
};

// Creates the application object the widgets and the clipboard need, then runs each private slot
// as a test, feeding the _data rows to their matching slot.
QTEST_MAIN(FileCommandDialogsTest)
#include "FileCommandDialogsTest.moc"
