// The settings dialog and the settings load, against a real settings file.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>
#include <cstdlib>
#include <fstream>

#include "fileops/NotDuplicatesFile.h"
#include "scan/ScanOptions.h"
#include "cache/ContentStore.h"
#include "setup/LoadSettings.h"
#include "setup/Step1Panel.h"
#include "setup/frmSettings.h"
#include "widgets/frmImage.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

using tallowmere::frmSettings;
using tallowmere::ScanOptions;
using tallowmere::ScanParameters;
using tallowmere::Step1Panel;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempTree;

namespace {

// The main window's pieces that the settings touch: Step 1, the dialog and the option variables.
struct Settings {
    // Members are built in declaration order, so the temporary tree must come first: step1 and
    // dialog take its root when they are constructed.
    TempTree tree;
    ScriptedPrompter prompter;
    tallowmere::frmImage images;
    ScanParameters optionVariables;
    Step1Panel step1{images, prompter, tree.Root()};
    frmSettings dialog{tree.Root(), optionVariables};

    void WriteFile(const std::string& text)
    {
        // Binary mode with truncation writes the given bytes exactly, with no line-end change,
        // over any earlier content.
        std::ofstream out(tree.Root() + "settings.ini", std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string ReadFile()
    {
        // When there is no settings file, the stream fails and the range is empty, so the result
        // is "". Several tests use that to prove nothing was written.
        std::ifstream in(tree.Root() + "settings.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Loads the settings file from the tree root into the dialog, the Step 1 captions and the
    // option variables together.
    void Load() { tallowmere::LoadSettings(dialog, step1, tree.Root(), optionVariables); }

    template <typename T>
    T* Child(const char* name)
    {
        auto* child = dialog.findChild<T*>(QString::fromLatin1(name));
        // A missing name stops the whole test run at once, so a renamed widget fails loudly
        // instead of being used as null.
        if (!child) qFatal("no child %s", name);
        return child;
    }
    // Clicks the centre of the named widget with the left button.
    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }
};

// The options as a comparable text: slider, L/M/H chosen, four check boxes.
QString Shown(const ScanOptions& o)
{
    // For example, "123000 --H 0010" reads as: slider at 123000, High chosen, and of the four
    // boxes only hidden files checked.
    return QStringLiteral("%1 %2%3%4 %5%6%7%8")
        .arg(o.sldMaxResults)
        .arg(o.optLow ? 'L' : '-')
        .arg(o.optModerate ? 'M' : '-')
        .arg(o.optHigh ? 'H' : '-')
        .arg(int(o.chkCrashProtection))
        .arg(int(o.chkZeroByteFiles))
        .arg(int(o.chkHiddenFiles))
        .arg(int(o.chkReadOnlyFiles));
}

// The dialog's starting state: slider at 50000, Low chosen, and only crash protection checked.
const QString kDesignValues = QStringLiteral("50000 L-- 1000");

std::string SettingsSection(const std::string& body) { return "[Settings]\n" + body; }

// The lines of a settings file, line ends and blanks around '=' left out.
QStringList Lines(const std::string& text)
{
    QStringList lines;
    for (QString line : QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts)) {
        // Trimming also removes a '\r' from files with CR LF line ends.
        line = line.trimmed();
        if (line.isEmpty()) continue;
        const qsizetype equals = line.indexOf(u'=');
        // Blanks on both sides of the first '=' are removed, so "key = value" compares as
        // "key=value". A line that starts with '=' is left as it is.
        if (equals > 0) line = line.left(equals).trimmed() + u'=' + line.mid(equals + 1).trimmed();
        lines << line;
    }
    return lines;
}

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void theDialogHasOnlyOkAndCancelToClose()
    {
        Settings s;
        QCOMPARE(s.dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(s.dialog.size(), QSize(425, 544));
        // With neither a close button nor a system menu, the dialog can only be closed with OK or
        // Cancel.
        QVERIFY(!(s.dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(s.dialog.windowFlags() & Qt::WindowSystemMenuHint));
        auto* slider = s.Child<QSlider>("sldMaxResults");
        QCOMPARE(slider->minimum(), 1000);
        QCOMPARE(slider->maximum(), 900000);
        QCOMPARE(s.Child<QRadioButton>("optModerate")->toolTip(), QStringLiteral("Moderate"));
        // The description must show the slider's value formatted for the current locale.
        QVERIFY(slider->accessibleDescription().contains(QLocale().toString(50000)));
    }

    void forgetMakesTheMarkedGroupsComeBack()
    {
        tallowmere::testing::TempTree data;
        const char* old = std::getenv("XDG_DATA_HOME");
        const std::string saved = old ? old : "";
        ::setenv("XDG_DATA_HOME", data.Root().c_str(), 1);
        const std::string path = tallowmere::NotDuplicatesPath();
        // Two marked groups are stored first, so the click has something to remove.
        QCOMPARE(tallowmere::AddNotDuplicates(path, {{1, 2, 3, 4}, {1, 5, 3, 4}}), 0);
        Settings s;
        auto* forget = s.Child<QPushButton>("cmdForgetNotDuplicates");
        QCOMPARE(forget->text(), QStringLiteral("Forget Groups Marked as Not Duplicates"));
        // The label must fit inside the button at the button's own font.
        QVERIFY(QFontMetrics(forget->font()).horizontalAdvance(forget->text()) <= forget->width());
        QTest::mouseClick(forget, Qt::LeftButton);
        QVERIFY(tallowmere::ReadNotDuplicates(path).empty());
        // With nothing left to forget, the button is disabled.
        QVERIFY(!forget->isEnabled());
        if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }

    void firstStartKeepsTheDesignValues()
    {
        Settings s;
        // Preset values show what the load leaves untouched: the accuracy variable and the stale
        // format captions.
        s.optionVariables.accuracy = 5000;
        s.step1.SetFormatTexts(QStringLiteral("stale"), QStringLiteral("stale"));
        s.Load();
        QCOMPARE(Shown(s.dialog.Options()), kDesignValues);
        QCOMPARE(s.step1.IncludeText(), QString());
        QCOMPARE(s.step1.ExcludeText(), QString());
        // Without a settings file, the load ends before the dialog's values are mapped into the
        // variables.
        QCOMPARE(s.optionVariables.accuracy, 5000);  // the load stopped before mapping
        QCOMPARE(s.ReadFile(), "");                      // and wrote nothing
    }

    void formatsOnlyFileFillsTheCaptionsAndKeepsTheDesignValues()
    {
        Settings s;
        // Only the format sections are present, so only the captions change.
        s.WriteFile("[Include]\nIncludeFormat=*.PNG;\n[Exclude]\nExcludeFormat=*.BMP;\n");
        s.Load();
        QCOMPARE(s.step1.IncludeText(), QStringLiteral("*.PNG;"));
        QCOMPARE(s.step1.ExcludeText(), QStringLiteral("*.BMP;"));
        QCOMPARE(Shown(s.dialog.Options()), kDesignValues);
    }

    void okAppliesAndWritesTheEightKeysInOrder()
    {
        Settings s;
        s.dialog.show();
        s.Child<QSlider>("sldMaxResults")->setValue(123000);
        s.Click("optHigh");
        // Crash protection starts checked, so this click turns it off; hence the "0" in the saved
        // line below.
        s.Click("chkCrashProtection");
        s.Click("chkHiddenFiles");
        s.Click("cmdOK");
        QVERIFY(!s.dialog.isVisible());
        QCOMPARE(Lines(s.ReadFile()).mid(0, 9),
                 (QStringList{"[Settings]", "sldMaxResults=123000", "optLow=False", "optModerate=False", "optHigh=True",
                              "chkCrashProtection=0", "chkZeroByteFiles=0", "chkHiddenFiles=1", "chkReadOnlyFiles=0"}));
        // After the eight keys come the Cache and Match sections with their defaults: remember on,
        // exact matching, similarity 90, turned copies on, RAW and JPEG off.
        QCOMPARE(Lines(s.ReadFile()).mid(9), (QStringList{"[Cache]", "Remember=1", "[Match]", "Mode=exact", "Similarity=90",
                                                          "Turned=1", "RawAndJpeg=0"}));
        QCOMPARE(s.optionVariables.maxResults, 123000);
        // OK also maps the High choice into the option variables as the accuracy value 30000.
        QCOMPARE(s.optionVariables.accuracy, 30000);
        QVERIFY(!s.optionVariables.isCrashProtection);
        QVERIFY(s.optionVariables.isSearchHidden);
        QVERIFY(!s.optionVariables.isSearchZeroByte);

        // What OK wrote comes back at the next load.
        Settings again;
        again.WriteFile(s.ReadFile());
        again.Load();
        QCOMPARE(Shown(again.dialog.Options()), QStringLiteral("123000 --H 0010"));
    }

    void matchChoiceIsSavedAndComesBack()
    {
        Settings s;
        s.dialog.show();
        auto* identical = s.Child<QRadioButton>("optIdenticalFiles");
        auto* samePicture = s.Child<QRadioButton>("optSamePicture");
        QVERIFY(identical->isChecked());
        QVERIFY(!samePicture->isChecked());
        QCOMPARE(samePicture->text(), QStringLiteral("Same picture, metadata may differ"));
        QCOMPARE(identical->text(), QStringLiteral("Identical files"));
        s.Click("optSamePicture");
        QVERIFY(!identical->isChecked());
        s.Click("cmdOK");
        QCOMPARE(Lines(s.ReadFile()).mid(11).mid(0, 2), (QStringList{"[Match]", "Mode=picture"}));
        QVERIFY(s.optionVariables.matchMode == tallowmere::MatchMode::Picture);

        Settings again;
        again.WriteFile(s.ReadFile());
        again.Load();
        QVERIFY(again.dialog.Options().matchMode == tallowmere::MatchMode::Picture);
        QVERIFY(again.Child<QRadioButton>("optSamePicture")->isChecked());
        QVERIFY(again.optionVariables.matchMode == tallowmere::MatchMode::Picture);
        // The choice reaches the scan's parameters.
        const ScanParameters parameters =
            tallowmere::PrepareScanParameters(again.dialog.Options(), again.optionVariables, "*.JPG;", true);
        QVERIFY(parameters.matchMode == tallowmere::MatchMode::Picture);
    }

    void fileWithoutAKnownMatchModeComparesIdenticalFiles_data()
    {
        QTest::addColumn<QString>("match");
        QTest::newRow("older file, no [Match]") << QString();
        QTest::newRow("no Mode key") << QStringLiteral("[Match]\nOther=1\n");
        QTest::newRow("unknown mode") << QStringLiteral("[Match]\nMode=alike\n");
        // Mode values are compared exactly, so a capital letter makes the value unknown.
        QTest::newRow("letter case differs") << QStringLiteral("[Match]\nMode=Picture\n");
    }
    void fileWithoutAKnownMatchModeComparesIdenticalFiles()
    {
        QFETCH(QString, match);
        Settings s;
        // Preset to Picture so the test can show that the load sets Exact, rather than keeping
        // what was there.
        s.optionVariables.matchMode = tallowmere::MatchMode::Picture;
        s.WriteFile(SettingsSection("sldMaxResults=60000\noptHigh=True\n") + match.toStdString());
        s.Load();
        QVERIFY(s.dialog.Options().matchMode == tallowmere::MatchMode::Exact);
        QVERIFY(s.Child<QRadioButton>("optIdenticalFiles")->isChecked());
        QVERIFY(s.optionVariables.matchMode == tallowmere::MatchMode::Exact);
    }

    void similarPhotosIsChosenFromTheKeyboardSavedAndComesBack()
    {
        Settings s;
        s.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.dialog));
        auto* similar = s.Child<QRadioButton>("optSimilarPhotos");
        auto* slider = s.Child<QSlider>("sldSimilarity");
        auto* turned = s.Child<QCheckBox>("chkTurned");
        auto* rawAndJpeg = s.Child<QCheckBox>("chkRawAndJpeg");
        auto* value = s.Child<QLabel>("lblSimilarityValue");
        QCOMPARE(similar->text(), QStringLiteral("Similar photos"));
        QCOMPARE(turned->text(), QStringLiteral("Also find turned and mirrored copies"));
        QCOMPARE(rawAndJpeg->text(), QStringLiteral("Treat RAW and JPEG of one shot as duplicates"));
        QCOMPARE(slider->accessibleName(), QStringLiteral("Similarity"));
        QCOMPARE(s.Child<QLabel>("lblSimilarity")->buddy(), slider);
        QCOMPARE(slider->minimum(), 50);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->value(), 90);
        QCOMPARE(value->text(), QStringLiteral("90 %"));
        QVERIFY(turned->isChecked());
        QVERIFY(!rawAndJpeg->isChecked());
        // Off until "Similar photos" is chosen.
        for (QWidget* control : {static_cast<QWidget*>(slider), static_cast<QWidget*>(turned), static_cast<QWidget*>(rawAndJpeg)}) {
            QVERIFY(!control->isEnabled());
        }

        // The keyboard alone: from the last search option, Tab reaches the match choice; the arrow
        // keys choose its third answer; Tab goes on to the slider and the two check boxes.
        s.Child<QCheckBox>("chkReadOnlyFiles")->setFocus();
        // Tab from the last search option must land on the first match choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.Child<QWidget>("optIdenticalFiles"));
        // Inside the radio group, each Down arrow moves to the next answer and checks it:
        // identical, then same picture, then similar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(similar->isChecked());
        QVERIFY(slider->isEnabled() && turned->isEnabled() && rawAndJpeg->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), slider);
        // Each Left press lowers the slider by one, so 90 becomes 85 after five presses. The label
        // and the accessible description both follow.
        for (int k = 0; k < 5; ++k) QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(value->text(), QStringLiteral("85 %"));
        QCOMPARE(slider->accessibleDescription(), QStringLiteral("85 %"));
        QTest::keyClick(slider, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), turned);
        // Space toggles the focused box: turned copies go off here, and RAW and JPEG go on below.
        QTest::keyClick(turned, Qt::Key_Space);
        QTest::keyClick(turned, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rawAndJpeg);
        QTest::keyClick(rawAndJpeg, Qt::Key_Space);
        QTest::keyClick(rawAndJpeg, Qt::Key_Tab);
        // Tab from the last similar-photo box goes on to the Remember box.
        QCOMPARE(QApplication::focusWidget(), s.Child<QWidget>("chkRemember"));

        s.Click("cmdOK");
        QCOMPARE(Lines(s.ReadFile()).mid(11),
                 (QStringList{"[Match]", "Mode=similar", "Similarity=85", "Turned=0", "RawAndJpeg=1"}));
        QVERIFY(s.optionVariables.matchMode == tallowmere::MatchMode::Similar);
        // SimilarOptions holds similarity, turned and RAW-and-JPEG in that order, so {85, false,
        // true} matches the saved lines.
        QCOMPARE(s.optionVariables.similar, (tallowmere::SimilarOptions{85, false, true}));

        Settings again;
        again.WriteFile(s.ReadFile());
        again.Load();
        QVERIFY(again.Child<QRadioButton>("optSimilarPhotos")->isChecked());
        QVERIFY(again.Child<QSlider>("sldSimilarity")->isEnabled());
        QCOMPARE(again.Child<QLabel>("lblSimilarityValue")->text(), QStringLiteral("85 %"));
        QCOMPARE(again.dialog.Options().similar, (tallowmere::SimilarOptions{85, false, true}));
        const ScanParameters parameters =
            tallowmere::PrepareScanParameters(again.dialog.Options(), again.optionVariables, "*.JPG;", true);
        QVERIFY(parameters.matchMode == tallowmere::MatchMode::Similar);
        QCOMPARE(parameters.similar, (tallowmere::SimilarOptions{85, false, true}));

        // Back to identical files: the similar-photo controls go off and keep their values.
        again.dialog.show();
        // Choosing identical files again disables the similar-photo controls but keeps their
        // values, which come back when "Similar photos" is chosen.
        again.Click("optIdenticalFiles");
        QVERIFY(!again.Child<QSlider>("sldSimilarity")->isEnabled());
        QVERIFY(!again.Child<QCheckBox>("chkRawAndJpeg")->isEnabled());
        QCOMPARE(again.dialog.Options().similar, (tallowmere::SimilarOptions{85, false, true}));
    }

    void similarKeysAreReadOnlyWhenPresentAndValid_data()
    {
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("similarity");
        QTest::addColumn<bool>("isTurned");
        QTest::addColumn<bool>("isRawAndJpeg");
        QTest::newRow("older file, no [Match]") << QString() << 90 << true << false;
        QTest::newRow("only a mode") << QStringLiteral("[Match]\nMode=similar\n") << 90 << true << false;
        // Each key is read on its own, and 50, the bottom of the range, is accepted.
        QTest::newRow("all three") << QStringLiteral("[Match]\nSimilarity=50\nTurned=0\nRawAndJpeg=1\n") << 50 << false << true;
        QTest::newRow("top of the range") << QStringLiteral("[Match]\nSimilarity=100\n") << 100 << true << false;
        // A value outside 50 to 100 leaves the default of 90.
        QTest::newRow("below the range") << QStringLiteral("[Match]\nSimilarity=49\n") << 90 << true << false;
        QTest::newRow("above the range") << QStringLiteral("[Match]\nSimilarity=101\n") << 90 << true << false;
        QTest::newRow("beyond int") << QStringLiteral("[Match]\nSimilarity=4294967386\n") << 90 << true << false;
        // The check keys accept only the digits 0 and 1, so "yes" and "True" leave the defaults
        // (turned on, RAW and JPEG off).
        QTest::newRow("a word") << QStringLiteral("[Match]\nSimilarity=high\nTurned=yes\nRawAndJpeg=True\n") << 90 << true << false;
        QTest::newRow("percent sign") << QStringLiteral("[Match]\nSimilarity=80%\n") << 90 << true << false;
    }
    void similarKeysAreReadOnlyWhenPresentAndValid()
    {
        QFETCH(QString, match);
        QFETCH(int, similarity);
        QFETCH(bool, isTurned);
        QFETCH(bool, isRawAndJpeg);
        Settings s;
        s.WriteFile(SettingsSection("sldMaxResults=60000\noptHigh=True\n") + match.toStdString());
        s.Load();
        const tallowmere::SimilarOptions expected{similarity, isTurned, isRawAndJpeg};
        QCOMPARE(s.dialog.Options().similar, expected);
        QCOMPARE(s.optionVariables.similar, expected);
        // The value label always shows the similarity that was loaded, with a blank before the
        // percent sign.
        QCOMPARE(s.Child<QLabel>("lblSimilarityValue")->text(), QStringLiteral("%1 %").arg(similarity));
    }

    void cancelOnlyHides()
    {
        Settings s;
        s.optionVariables.maxResults = 7;
        s.dialog.show();
        s.Child<QSlider>("sldMaxResults")->setValue(2000);
        // Cancel hides the dialog without writing the file and without touching the option
        // variables.
        s.Click("cmdCancel");
        QVERIFY(!s.dialog.isVisible());
        QCOMPARE(s.ReadFile(), "");
        QCOMPARE(s.optionVariables.maxResults, 7);

        s.dialog.show();
        // Escape closes the dialog the same way Cancel does.
        QTest::keyClick(&s.dialog, Qt::Key_Escape);
        QVERIFY(!s.dialog.isVisible());
        QCOMPARE(s.ReadFile(), "");
        // With nothing saved, the next load keeps the abandoned change.
        s.Load();
        // With no settings file, the load leaves the controls alone, so the slider keeps the 2000
        // set before Cancel.
        QCOMPARE(s.dialog.Options().sldMaxResults, 2000);
    }

    void noAccuracyChosenKeepsTheAccuracy()
    {
        Settings s;
        s.WriteFile(SettingsSection("sldMaxResults=60000\noptLow=False\noptModerate=False\noptHigh=False\n"));
        s.optionVariables.accuracy = 5000;
        s.Load();
        // No accuracy button is checked, and the load keeps it that way.
        QCOMPARE(Shown(s.dialog.Options()), QStringLiteral("60000 --- 0000"));
        QCOMPARE(s.optionVariables.accuracy, 5000);
        s.Click("cmdOK");
        // OK with no accuracy chosen also keeps the accuracy value.
        QCOMPARE(s.optionVariables.accuracy, 5000);
        QCOMPARE(Lines(s.ReadFile()).mid(2, 3), (QStringList{"optLow=False", "optModerate=False", "optHigh=False"}));
    }

    void loadedValues_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        const QString rest = QStringLiteral("optLow=False\noptModerate=True\noptHigh=False\nchkCrashProtection=1\n"
                                            "chkZeroByteFiles=1\nchkHiddenFiles=0\nchkReadOnlyFiles=1\n");
        QTest::newRow("plain") << "sldMaxResults=70000\n" + rest << "70000 -M- 1101";
        // The slider value accepts a fraction (cut toward zero, so 12345.9 becomes 12345) and an
        // exponent (1e5 becomes 100000).
        QTest::newRow("fraction rounds down") << "sldMaxResults=12345.9\n" + rest << "12345 -M- 1101";
        QTest::newRow("exponent") << "sldMaxResults=1e5\n" + rest << "100000 -M- 1101";
        QTest::newRow("blanks around") << "sldMaxResults=   70000  \n" + rest << "70000 -M- 1101";
        // Values outside 1000 to 900000 are clamped, and so are exponents that overflow or
        // underflow.
        QTest::newRow("below the range is clamped") << "sldMaxResults=5\n" + rest << "1000 -M- 1101";
        QTest::newRow("negative is clamped") << "sldMaxResults=-3\n" + rest << "1000 -M- 1101";
        QTest::newRow("above the range is clamped") << "sldMaxResults=99999999999\n" + rest << "900000 -M- 1101";
        QTest::newRow("huge exponent is clamped") << "sldMaxResults=1e999\n" + rest << "900000 -M- 1101";
        QTest::newRow("tiny exponent is clamped") << "sldMaxResults=1e-999\n" + rest << "1000 -M- 1101";
        // A slider value that is not a whole number text, or that is missing, ends the load there.
        // Every later key is ignored, and all design values stay.
        QTest::newRow("not a number stops") << "sldMaxResults=many\n" + rest << kDesignValues;
        QTest::newRow("trailing letters stop") << "sldMaxResults=70000abc\n" + rest << kDesignValues;
        QTest::newRow("nan stops") << "sldMaxResults=nan\n" + rest << kDesignValues;
        QTest::newRow("missing stops") << rest << kDesignValues;
        QTest::newRow("Low and Moderate: the later wins")
            << "sldMaxResults=2000\noptLow=True\noptModerate=True\noptHigh=False\n" << "2000 -M- 0000";
        QTest::newRow("Low and High: the later wins")
            << "sldMaxResults=2000\noptLow=True\noptModerate=False\noptHigh=True\n" << "2000 --H 0000";
        QTest::newRow("Moderate and High: the later wins")
            << "sldMaxResults=2000\noptLow=False\noptModerate=True\noptHigh=True\n" << "2000 --H 0000";
        QTest::newRow("all three: the last wins")
            << "sldMaxResults=2000\noptLow=True\noptModerate=True\noptHigh=True\n" << "2000 --H 0000";
        // Only the exact text "True" checks a radio button, and only "1" checks a box, so "true",
        // "TRUE", "01" and "yes" leave them off.
        QTest::newRow("only exact True and 1")
            << "sldMaxResults=2000\noptLow=true\noptHigh=TRUE\nchkCrashProtection=01\nchkHiddenFiles=yes\n"
            << "2000 --- 0000";
        // A missing check key means unchecked, even where the design value of the box is checked.
        QTest::newRow("crash protection missing is unchecked") << "sldMaxResults=2000\noptLow=True\n" << "2000 L-- 0000";
    }
    void loadedValues()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        Settings s;
        s.WriteFile(SettingsSection(body.toStdString()));
        s.Load();
        QCOMPARE(Shown(s.dialog.Options()), shown);
        // When the load gets past the slider, the option variables take the same maximum as the
        // dialog.
        if (shown != kDesignValues) QCOMPARE(s.optionVariables.maxResults, s.dialog.Options().sldMaxResults);
    }

    void oddContentNeverCrashes_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The length is given explicitly so the leading zero byte is kept in the content.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01]=\n\r\r\n==\x80", 14);
        QTest::newRow("non-UTF-8 values")
            << QByteArray("[Settings]\nsldMaxResults=\xff\xfe\noptLow=\xc3\x28\n[Include]\nIncludeFormat=*.\xff;\n");
        QTest::newRow("huge value") << "[Settings]\nsldMaxResults=" + QByteArray(1 << 20, '9') + "\n";
        QTest::newRow("huge fraction") << "[Settings]\nsldMaxResults=0." + QByteArray(5000, '1') + "\n";
        QTest::newRow("no equals signs") << QByteArray("[Settings\nsldMaxResults\n[Include]]\nIncludeFormat\n");
        QTest::newRow("only a header") << QByteArray("[Settings]");
        // 100000 '[' characters with no line end at all.
        QTest::newRow("lines without end") << QByteArray(100000, '[');
    }
    void oddContentNeverCrashes()
    {
        QFETCH(QByteArray, content);
        Settings s;
        s.WriteFile(content.toStdString());
        s.Load();
        const int value = s.dialog.Options().sldMaxResults;
        // Whatever the content, the slider must stay within its range and the include caption must
        // stay within 399 characters.
        QVERIFY(value >= 1000 && value <= 900000);
        QVERIFY(s.step1.IncludeText().size() <= 399);
    }

    void rememberIsSavedAndReadOnlyWhenTheFileHasIt()
    {
        Settings s;
        // Remember is checked from the start.
        QVERIFY(s.Child<QCheckBox>("chkRemember")->isChecked());  // on by default
        QCOMPARE(s.Child<QCheckBox>("chkRemember")->text(), QStringLiteral("Remember what was read between scans"));
        s.dialog.show();
        s.Click("chkRemember");
        s.Click("cmdOK");
        QCOMPARE(Lines(s.ReadFile()).mid(9, 2), (QStringList{"[Cache]", "Remember=0"}));
        QVERIFY(!s.dialog.Options().chkRemember);

        Settings fresh;
        fresh.WriteFile(s.ReadFile());
        fresh.Load();
        QVERIFY(!fresh.dialog.Options().chkRemember);
        // Only the Cache section: the rest keeps its design values, the check box follows the file.
        Settings cacheOnly;
        // A file with only the Cache section sets the box and leaves every other control at its
        // design value.
        cacheOnly.WriteFile("[Cache]\nRemember=0\n");
        cacheOnly.Load();
        QVERIFY(!cacheOnly.dialog.Options().chkRemember);
        QCOMPARE(Shown(cacheOnly.dialog.Options()), kDesignValues);
    }

    void aSettingsFileFromBeforeTheCacheKeepsRememberOn()
    {
        Settings s;
        // The file has no Cache section, so Remember keeps its checked default.
        s.WriteFile(SettingsSection("sldMaxResults=2000\noptHigh=True\nchkHiddenFiles=1\n"));
        s.Load();
        QVERIFY(s.dialog.Options().chkRemember);
        QCOMPARE(Shown(s.dialog.Options()), QStringLiteral("2000 --H 0010"));
    }

    void forgetEmptiesTheCacheAtOnce()
    {
        Settings s;
        const std::string cache = s.tree.Root() + "cache/";
        // The Forget button calls this function, which empties the store folder.
        s.dialog.SetForget([cache] { tallowmere::ForgetContents(cache); });
        const tallowmere::ContentKey key{1, 2, 3, 4, 5};
        const unsigned char bytes[] = {1, 2, 3};
        {
            // The store is finished and goes out of scope inside this block, before a new
            // ContentStore reads the key back.
            tallowmere::ContentStore store(cache);
            store.Remember(key, s.tree.Root(), 30000, std::nullopt, tallowmere::DigestDeciding(bytes, 3));
            store.Finish({}, {});
        }
        QVERIFY(tallowmere::ContentStore(cache).Recall(key, 30000).deciding.has_value());
        s.dialog.show();
        s.Click("cmdForget");
        // Forgetting acts at once and leaves the dialog open.
        QVERIFY(s.dialog.isVisible());
        QVERIFY(!tallowmere::ContentStore(cache).Recall(key, 30000).deciding.has_value());
    }

    void nonUtf8IncludeTextShowsReplacementCharacters()
    {
        Settings s;
        s.WriteFile("[Include]\nIncludeFormat=*.J\xffG;\n");
        s.Load();
        // The byte 0xFF is not valid UTF-8, so it is shown as U+FFFD while the rest of the text is
        // kept.
        QCOMPARE(s.step1.IncludeText(), QStringLiteral("*.J\uFFFDG;"));
    }
};

// Creates the application that the widgets need, then runs every private slot as a test. The moc
// output is included here because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
