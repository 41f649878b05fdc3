// The formats dialog driven through its buttons, against a real settings file.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "setup/IniFile.h"
#include "setup/LoadSettings.h"
#include "setup/PhotoFormats.h"
#include "setup/Step1Panel.h"
#include "setup/frmFormats.h"
#include "setup/frmSettings.h"
#include "widgets/frmImage.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

using tallowmere::frmFormats;
using tallowmere::Step1Panel;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempTree;

namespace {

// The texts of the original 42 entries, as settings files written before hold them.
const QString kClassicDefaultInclude = QStringLiteral(
    "*.BMP;*.EXR;*.GIF;*.ICO;*.ICON;*.J2C;*.J2K;*.JP2;*.JPE;*.JPEG;*.JPG;*.PBM;*.PCT;*.PICT;*.PIC;*.PNG;*.PSD;*.PDD;"
    "*.TGA;*.TIF;*.TIFF;*.WBMP;");
// Exclude text of the same older defaults; it is the prefix of today's default exclude text in
// kDefaultExclude.
const QString kClassicDefaultExclude = QStringLiteral(
    "*.CR2;*.CRW;*.CUT;*.DC2;*.DCR;*.DCS;*.DSC;*.DDS;*.HDR;*.IFF;*.JIF;*.JNG;*.MNG;*.NEF;*.NRW;*.PCD;*.PCX;*.PPM;*.RAS;"
    "*.SGI;");
// Every original pattern in list order; with kNewDefaults and kNewOthers appended it is the
// include text after Select All.
const QString kClassicAll = QStringLiteral(
    "*.BMP;*.CR2;*.CRW;*.CUT;*.DC2;*.DCR;*.DCS;*.DSC;*.DDS;*.EXR;*.GIF;*.HDR;*.ICO;*.ICON;*.IFF;*.J2C;*.J2K;*.JIF;*.JNG;"
    "*.JP2;*.JPE;*.JPEG;*.JPG;*.MNG;*.NEF;*.NRW;*.PBM;*.PCD;*.PCT;*.PCX;*.PICT;*.PIC;*.PNG;*.PPM;*.PSD;*.PDD;*.RAS;*.SGI;"
    "*.TGA;*.TIF;*.TIFF;*.WBMP;");
// Newer entries that Restore Defaults checks; in the default include text they follow the original
// defaults.
const QString kNewDefaults = QStringLiteral("*.HEIC;*.HEIF;*.AVIF;*.WEBP;");
// Newer entries that Restore Defaults leaves unchecked, so they end the default exclude text; the
// last, *.JXL, is also the list's last row.
const QString kNewOthers = QStringLiteral("*.DNG;*.CR3;*.ARW;*.SR2;*.ORF;*.RW2;*.RAF;*.PEF;*.SRW;*.X3F;*.JXL;");
// Each default text is the original defaults with a newer group appended, so an older file's
// defaults stay a prefix of the current ones.
const QString kDefaultInclude = kClassicDefaultInclude + kNewDefaults;
const QString kDefaultExclude = kClassicDefaultExclude + kNewOthers;

// Step 1 and a freshly opened formats dialog on it, as the format buttons open it.
struct Formats {
    // Declared before step1, which takes tree.Root() as its settings folder; members are built in
    // declaration order.
    TempTree tree;
    // Records the dialog's messages instead of showing them; tests read them from
    // prompter.informations.
    ScriptedPrompter prompter;
    tallowmere::frmImage images;
    Step1Panel step1{images, prompter, tree.Root()};
    // Held by pointer so that Open can replace the dialog with a freshly built one.
    std::unique_ptr<frmFormats> dialog;

    explicit Formats(const QString& includeText = QString(), const QString& excludeText = QString())
    {
        // The texts must be in place before Open, since a new dialog takes its checks from Step
        // 1's include text.
        step1.SetFormatTexts(includeText, excludeText);
        Open();
    }
    void Open()
    {
        // Each call builds a new dialog and drops the previous one, so the checks are read again
        // from step1.
        dialog = std::make_unique<frmFormats>(step1, prompter, tree.Root());
        // show() is not modal, so the test keeps control and can click buttons and ask about
        // visibility afterwards.
        dialog->show();
    }
    void Click(const char* name)
    {
        // Buttons are found by object name; a missing name aborts the whole run rather than
        // failing one check.
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        if (!button) qFatal("no button %s", name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QListWidget* List() { return dialog->findChild<QListWidget*>(QStringLiteral("lstFormats")); }
    // Rows whose box is checked, in ascending order, so tests can compare against lists like {32}.
    QList<int> Checked()
    {
        QList<int> rows;
        for (int row = 0; row < List()->count(); ++row) {
            if (List()->item(row)->checkState() == Qt::Checked) rows << row;
        }
        return rows;
    }
    // Reads back what OK wrote to settings.ini in the temporary root; the result is empty for a
    // missing file or key.
    std::string Saved(const char* section, const char* key) { return tallowmere::LoadIni(tree.Root(), section, key); }
    bool FileExists() { return std::filesystem::exists(tree.Root() + "settings.ini"); }
};

}  // namespace

class FormatsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void theDialogShowsEveryEntry()
    {
        Formats f;
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Select Photo Formats"));
        QCOMPARE(f.dialog->size(), QSize(609, 393));
        // One row per entry of the format table, original and newer entries together.
        QCOMPARE(f.List()->count(), int(tallowmere::kPhotoFormatCount));
        QCOMPARE(f.List()->item(0)->text(), QStringLiteral("*.BMP\t\t-  Windows or OS/2 Bitmap File"));
        QCOMPARE(f.List()->item(2)->text(), QStringLiteral("*.CRW\t-  Canon Digital Camera RAW Image\t"));
        QCOMPARE(f.List()->item(35)->text(), QStringLiteral("*.PDD \t-  Adobe Photoshop"));
        // Each button's tooltip repeats its caption.
        for (const char* name : {"cmdDefault", "cmdSelectAll", "cmdSelectNone", "cmdOK", "cmdCancel"}) {
            auto* button = f.dialog->findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY(button);
            QCOMPARE(button->toolTip(), button->text());
        }
        QVERIFY(f.Checked().isEmpty());  // first start: nothing checked
    }

    // The list is longer than its box: it scrolls, and every entry can be brought into view whole
    // and checked with a click.
    void theLongerListScrollsWithoutClipping()
    {
        Formats f;
        QListWidget* list = f.List();
        // The rows no longer fit the box, so the vertical bar must be shown and have a range.
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        // No sideways scrolling: either there is no horizontal range or the bar is hidden.
        QVERIFY(list->horizontalScrollBar()->maximum() == 0 || !list->horizontalScrollBar()->isVisible());
        // The list must lie wholly inside its parent's area, so no part of it is cut off.
        const QRect box = list->parentWidget()->rect();
        QVERIFY(box.contains(list->geometry()));
        // Rows 41 and 42 are the last original entry and the first newer one; the first and last
        // rows mark the ends.
        for (int row : {0, 41, 42, list->count() - 1}) {
            list->scrollToItem(list->item(row));
            const QRect shown = list->visualItemRect(list->item(row));
            // The row number is the failure message, naming the row that was cut off.
            QVERIFY2(list->viewport()->rect().contains(shown), qPrintable(QString::number(row)));
        }
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        // Clicking the item's centre toggles its check, here on a dialog that opened with nothing
        // checked.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(f.Checked(), QList<int>{list->count() - 1});
        f.Click("cmdOK");
        // With only the last row checked, the text is just its pattern, *.JXL, which ends
        // kNewOthers.
        QCOMPARE(f.step1.IncludeText(), QStringLiteral("*.JXL;"));
    }

    void restoreDefaultsThenOkSavesBothTexts()
    {
        Formats f;
        f.Click("cmdDefault");
        // Restore Defaults changes only the checks and leaves no row selected.
        QCOMPARE(f.List()->currentRow(), -1);
        f.Click("cmdOK");
        // OK accepts and hides the dialog after writing both texts.
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.step1.IncludeText(), kDefaultInclude);
        QCOMPARE(f.step1.ExcludeText(), kDefaultExclude);
        // The dialog's defaults match DefaultIncludeText, so both give the same list.
        QCOMPARE(f.step1.IncludeText().toStdString(), tallowmere::DefaultIncludeText());
        QCOMPARE(f.Saved("Include", "IncludeFormat"), kDefaultInclude.toStdString());
        QCOMPARE(f.Saved("Exclude", "ExcludeFormat"), kDefaultExclude.toStdString());
        // A valid selection shows no message.
        QVERIFY(f.prompter.informations.isEmpty());
    }

    void selectAllThenOkLeavesAnEmptyExcludeText()
    {
        // The starting texts differ from the result, so the checks show that OK replaced them.
        Formats f(QStringLiteral("*.PNG;"), QStringLiteral("old"));
        f.Click("cmdSelectAll");
        QCOMPARE(f.Checked().size(), f.List()->count());
        QCOMPARE(f.List()->currentRow(), -1);
        f.Click("cmdOK");
        // The include text lists every row in list order: originals, then newer defaults, then
        // newer others.
        QCOMPARE(f.step1.IncludeText(), kClassicAll + kNewDefaults + kNewOthers);
        QCOMPARE(f.step1.ExcludeText(), QString());
        // LoadIni cannot tell an empty value from a missing key, so the raw file is read below.
        QCOMPARE(f.Saved("Exclude", "ExcludeFormat"), "");
        QFile file(QString::fromStdString(f.tree.Root() + "settings.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("ExcludeFormat="));  // written, with an empty value
    }

    void okWithNothingCheckedIsRefusedAndTheDialogStays()
    {
        Formats f(QStringLiteral("*.PNG;"), QStringLiteral("*.BMP;"));
        f.Click("cmdSelectNone");
        f.Click("cmdOK");
        // With no row checked, OK only informs and returns; Step 1 keeps its text and no file is
        // written.
        QCOMPARE(f.prompter.informations, QStringList{"Please select the format to be included for search!"});
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.step1.IncludeText(), QStringLiteral("*.PNG;"));
        QVERIFY(!f.FileExists());

        // Row 32 is *.PNG (see the data rows below); clicking it checks again the only entry of
        // the starting text.
        QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, {}, f.List()->visualItemRect(f.List()->item(32)).center());
        f.Click("cmdOK");  // a click on the entry checked it
        // The text equals the starting one, but now it has also been saved.
        QCOMPARE(f.step1.IncludeText(), QStringLiteral("*.PNG;"));
        QCOMPARE(f.Saved("Include", "IncludeFormat"), "*.PNG;");
        QVERIFY(!f.dialog->isVisible());
    }

    void cancelAndTheCloseBoxChangeNothing()
    {
        Formats f(QStringLiteral("*.PNG;"), QStringLiteral("*.BMP;"));
        f.Click("cmdSelectAll");
        f.Click("cmdCancel");
        // Cancel rejects even after Select All changed the checks.
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(f.step1.IncludeText(), QStringLiteral("*.PNG;"));
        QCOMPARE(f.step1.ExcludeText(), QStringLiteral("*.BMP;"));
        QVERIFY(!f.FileExists());

        f.Open();  // reopened: the captions' checks, not the abandoned ones
        // Row 32 is the *.PNG entry that the include text names.
        QCOMPARE(f.Checked(), QList<int>{32});
        f.Click("cmdDefault");
        // close() closes the window as the close box does and also rejects, so the defaults just
        // chosen are not kept.
        f.dialog->close();
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(f.step1.IncludeText(), QStringLiteral("*.PNG;"));
        QVERIFY(!f.FileExists());
    }

    // Each row pairs an include text with the rows it must check; matching is by exact,
    // case-sensitive pattern.
    void checksComeFromTheIncludeTextExactly_data()
    {
        QTest::addColumn<QString>("includeText");
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("empty") << "" << QList<int>{};
        QTest::newRow("one") << "*.PNG;" << QList<int>{32};
        // Patterns are compared as written, so lower case matches no entry.
        QTest::newRow("lower case checks nothing") << "*.png;" << QList<int>{};
        QTest::newRow("unknown pattern checks nothing") << "*.XYZ;" << QList<int>{};
        QTest::newRow("unknown beside known") << "*.XYZ;*.JPG;*.PIC;" << QList<int>{22, 31};
        // The last pattern counts even without its closing semicolon.
        QTest::newRow("no final semicolon") << "*.GIF" << QList<int>{10};
        // A lone semicolon names no pattern.
        QTest::newRow("the exclude text is not read") << ";" << QList<int>{};
    }
    void checksComeFromTheIncludeTextExactly()
    {
        QFETCH(QString, includeText);
        QFETCH(QList<int>, checked);
        // Every row uses an exclude text naming rows 0 and 32, which must stay unchecked unless
        // the include text names them.
        Formats f(includeText, QStringLiteral("*.BMP;*.PNG;"));
        QCOMPARE(f.Checked(), checked);
    }

    // Settings written with the original 42 entries load as they stand and check the same entries;
    // OK keeps the include text, and the exclude text gains the new entries left unchecked.
    void aSettingsFileOfTheOriginalFortyTwoKeepsItsMeaning_data()
    {
        QTest::addColumn<QString>("includeText");
        QTest::addColumn<QString>("excludeText");
        QTest::newRow("defaults") << kClassicDefaultInclude << kClassicDefaultExclude;
        QTest::newRow("all") << kClassicAll << QString();
        QTest::newRow("raw only") << QStringLiteral("*.CR2;*.NEF;") << QStringLiteral("*.BMP;");
    }
    void aSettingsFileOfTheOriginalFortyTwoKeepsItsMeaning()
    {
        QFETCH(QString, includeText);
        QFETCH(QString, excludeText);
        // Each case gets its own folder and objects, so the file written here is the only source
        // of the texts.
        TempTree tree;
        {
            // The stream is closed at the end of this block, so the file is complete before
            // LoadSettings reads it.
            std::ofstream out(tree.Root() + "settings.ini", std::ios::binary);
            // CRLF line ends and only the two keys, as an older file holds them.
            out << "[Include]\r\nIncludeFormat=" << includeText.toStdString() << "\r\n[Exclude]\r\nExcludeFormat="
                << excludeText.toStdString() << "\r\n";
        }
        ScriptedPrompter prompter;
        tallowmere::frmImage images;
        Step1Panel step1{images, prompter, tree.Root()};
        tallowmere::ScanParameters optionVariables;
        // LoadSettings needs a settings form and its options as well as Step 1, though only Step
        // 1's texts are checked here.
        tallowmere::frmSettings settings{tree.Root(), optionVariables};
        tallowmere::LoadSettings(settings, step1, tree.Root(), optionVariables);
        QCOMPARE(step1.IncludeText(), includeText);
        QCOMPARE(step1.ExcludeText(), excludeText);

        frmFormats dialog(step1, prompter, tree.Root());
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lstFormats"));
        // kClassicPhotoFormatCount is the number of original entries; rows from there on are the
        // newer ones, which the file does not mention.
        for (int row = int(tallowmere::kClassicPhotoFormatCount); row < list->count(); ++row)
            QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        // OK writes the include text back unchanged and saves it.
        QCOMPARE(step1.IncludeText(), includeText);
        QCOMPARE(tallowmere::LoadIni(tree.Root(), "Include", "IncludeFormat"), includeText.toStdString());
        // The newer entries, all unchecked, are appended to the exclude text in list order.
        QVERIFY(step1.ExcludeText().endsWith(kNewDefaults + kNewOthers));
        const QString all = kClassicAll + kNewDefaults + kNewOthers;
        // The two lengths add up to the whole list's length, a check that no pattern was dropped
        // or doubled between the two texts.
        QCOMPARE(step1.IncludeText().size() + step1.ExcludeText().size(), all.size());
    }

    void anUnknownPatternIsDroppedAtTheNextOk()
    {
        // The exclude text is left empty; *.png matches no entry, so only *.JPG is checked.
        Formats f(QStringLiteral("*.png;*.JPG;"));
        f.Click("cmdOK");
        // OK rebuilds the include text from the checks, so the unmatched pattern is lost.
        QCOMPARE(f.step1.IncludeText(), QStringLiteral("*.JPG;"));
    }
};

QTEST_MAIN(FormatsDialogTest)
#include "FormatsDialogTest.moc"
