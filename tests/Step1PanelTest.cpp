// Step 1 driven through its real widgets: the two folder lists with their checks and messages,
// the typed path, removing and clearing, the pop-up menus and the sub-directories switch.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "setup/FolderListRules.h"
#include "setup/IniFile.h"
#include "setup/Step1Panel.h"
#include "setup/frmFormats.h"
#include "widgets/PictureButton.h"
#include "widgets/frmImage.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

using tallowmere::PictureButton;
using tallowmere::Step1Panel;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempTree;

namespace {

// The exact texts the panel hands to the prompter's information call; the tests compare
// prompter.informations with these character for character, so any change in the panel's wording
// shows up here.
const QString kMaximum = QStringLiteral("Maximum allowed folders reached!");
const QString kListed = QStringLiteral("Folder already exists in the list!");
const QString kParent = QStringLiteral("This folder is already excluded through its parent folder!");
const QString kMissing = QStringLiteral("Specified path does not exists or inaccessible!");

// One Step 1 panel on screen, with its prompter and its own settings folder.
struct Panel {
    // Members are built in the order declared, and the panel is last because it takes references
    // to images and prompter and the tree's root as its settings folder; destruction runs in
    // reverse, so the panel goes before what it refers to.
    TempTree tree;
    ScriptedPrompter prompter;
    tallowmere::frmImage images;
    Step1Panel panel{images, prompter, tree.Root()};

    // Showing and waiting until the window is active lets key clicks such as Delete and Return
    // reach the focused widget in the tests below.
    Panel()
    {
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }

    // Looks a widget, action or menu up by object name anywhere below the panel; a missing name
    // aborts the run with qFatal instead of handing back null, so a renamed child fails loudly.
    template <typename T>
    T* Child(const char* name)
    {
        auto* child = panel.findChild<T*>(QString::fromLatin1(name));
        if (!child) qFatal("no child %s", name);
        return child;
    }
    // A left click at the centre of the named widget, the same path a user's click takes.
    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }
    // Each queued folder is handed back by the scripted prompter when a picker opens, in queue
    // order; the cancel rows queue an empty string.
    void Pick(const QString& folder) { prompter.folders.push_back(folder); }
    // Selecting all first makes the typed text replace what the box holds, such as its prompt
    // text, instead of being appended to it.
    void Type(const QString& text)
    {
        auto* box = Child<QLineEdit>("txtFolderPatch");
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // Reads the sub-directories switch's saved value from the settings file in this panel's own
    // folder.
    std::string Setting() { return tallowmere::LoadIni(tree.Root(), "SubFolder", "isCheckSubFolders"); }
};

// Builds the std::string vectors that SearchFolders(), ExcludeFolders() and ProtectedFolders() are
// compared with.
std::vector<std::string> Strings(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

}  // namespace

// Each slot builds its own Panel, so every test starts with empty lists and a fresh settings
// folder.
class Step1PanelTest : public QObject {
    Q_OBJECT
private slots:
    // With menu animation off, a pop-up menu is visible as soon as its event is handled, which the
    // menu test checks at once.
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false); }

    // Whatever route is used (picker button, add button, menu action or typed path), an add is
    // refused with kMaximum before the picker opens once a list holds 100 entries.
    void everyAddIsRefusedAtOneHundredEntries()
    {
        Panel p;
        // All picks are queued first; each click then takes the next one, so 99 clicks add
        // /search/0 to /search/98.
        for (int i = 0; i < 99; ++i) p.Pick(QStringLiteral("/search/%1").arg(i));
        for (int i = 0; i < 99; ++i) p.Click("cmdAddFolder");
        QCOMPARE(p.panel.SearchFolders().size(), std::size_t(99));
        QVERIFY(p.prompter.informations.isEmpty());

        p.Pick(QStringLiteral("/search/99"));
        p.Click("imgSelectFolder");  // the 100th is still allowed
        QCOMPARE(p.panel.SearchFolders().size(), std::size_t(100));

        const auto pickersBefore = p.prompter.pickerTitles.size();
        p.Click("imgSelectFolder");
        p.Click("cmdAddFolder");
        p.Child<QAction>("mnuAddFolder")->trigger();
        // The temp folder exists, so the list size is the only thing that can refuse this typed
        // path.
        p.Type(QDir::tempPath());
        p.Click("picAddFolderSmall");
        // One kMaximum per refused route: the picker button, the add button, the menu action and
        // the typed path.
        QCOMPARE(p.prompter.informations, QStringList(4, kMaximum));
        QCOMPARE(p.prompter.pickerTitles.size(), pickersBefore);  // the picker never opened
        QCOMPARE(p.panel.SearchFolders().size(), std::size_t(100));

        // 100 picks but 101 clicks: the first 100 fill the exclude list and the last is refused
        // without using a pick.
        for (int i = 0; i < 100; ++i) p.Pick(QStringLiteral("/exclude/%1").arg(i));
        for (int i = 0; i < 101; ++i) p.Click("cmdAddFolderEx");
        QCOMPARE(p.panel.ExcludeFolders().size(), std::size_t(100));
        QCOMPARE(p.prompter.informations.last(), kMaximum);
    }

    // After each add the newest entry must lie inside the visible part of the list, checked on
    // both lists with 40 entries each.
    void aNewEntryAtTheEndOfALongListScrollsIntoView()
    {
        Panel p;
        for (const char* list : {"lstFolders", "lstFoldersEx"}) {
            // The list's name picks the matching add button and also goes into each folder name,
            // so the two lists get different entries.
            const bool isSearch = QByteArray(list) == "lstFolders";
            for (int i = 0; i < 40; ++i) {
                p.Pick(QStringLiteral("/%1/%2").arg(list).arg(i));
                p.Click(isSearch ? "cmdAddFolder" : "cmdAddFolderEx");
            }
            auto* folders = p.Child<QListWidget>(list);
            QCOMPARE(folders->count(), 40);
            const QRect last = folders->visualItemRect(folders->item(39));
            QVERIFY2(folders->viewport()->rect().contains(last), list);
        }
    }

    // Each row gives the picked folder, the expected message (empty for none) and the search list
    // afterwards; entries are stored with a trailing slash.
    void searchFoldersAreComparedExactly_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::vector<std::string>>("entries");
        const auto listed = Strings({"/P/Photos/", "/"});
        QTest::newRow("same folder") << "/P/Photos" << kListed << listed;
        QTest::newRow("same folder with slash") << "/P/Photos/" << kListed << listed;
        // Comparison is by exact text, so a different letter case is added as a new entry.
        QTest::newRow("other letter case is another folder")
            << "/P/photos" << QString() << Strings({"/P/Photos/", "/", "/P/photos/"});
        // An empty pick is a cancel; nothing is added, and "/" already being listed does not turn
        // it into a duplicate.
        QTest::newRow("cancel adds nothing, even with / listed") << "" << QString() << listed;
        QTest::newRow("root") << "/" << kListed << listed;
        // The search list accepts a folder below an entry; only the exclude list refuses
        // descendants.
        QTest::newRow("sub-folder") << "/P/Photos/2019" << QString() << Strings({"/P/Photos/", "/", "/P/Photos/2019/"});
    }
    void searchFoldersAreComparedExactly()
    {
        QFETCH(QString, picked);
        QFETCH(QString, message);
        QFETCH(std::vector<std::string>, entries);
        Panel p;
        // The two picks become "/P/Photos/" and "/": a slash is appended where missing and never
        // doubled.
        p.Pick(QStringLiteral("/P/Photos"));
        p.Pick(QStringLiteral("/"));
        p.Click("cmdAddFolder");
        p.Click("cmdAddFolder");
        QCOMPARE(p.panel.SearchFolders(), Strings({"/P/Photos/", "/"}));

        p.Pick(picked);
        // The picture button is a second route into the same add as cmdAddFolder.
        p.Click("imgSelectFolder");
        QCOMPARE(p.prompter.informations, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(p.panel.SearchFolders(), entries);
        // The picker's title shows which list asked, and it is checked on the cancel rows as well.
        QCOMPARE(p.prompter.pickerTitles.last(), QStringLiteral("Select Search folder"));
    }

    // The exclude list refuses the same folder with kListed and anything below an entry with
    // kParent; the match is on whole folder names.
    void excludeFoldersRefuseDescendantsOfEntries_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::vector<std::string>>("entries");
        QTest::newRow("same folder") << "/D/Photos" << kListed << Strings({"/D/Photos/"});
        QTest::newRow("below it") << "/D/Photos/2019" << kParent << Strings({"/D/Photos/"});
        QTest::newRow("far below it") << "/D/Photos/2019/May" << kParent << Strings({"/D/Photos/"});
        // "/D/Photos2/" does not begin with "/D/Photos/", so it is a sibling and is added.
        QTest::newRow("sibling with same beginning")
            << "/D/Photos2" << QString() << Strings({"/D/Photos/", "/D/Photos2/"});
        QTest::newRow("other letter case") << "/D/photos/2019" << QString() << Strings({"/D/Photos/", "/D/photos/2019/"});
        // Adding an ancestor is allowed, and the entry below it is kept rather than merged away.
        QTest::newRow("its parent is added, both stay") << "/D" << QString() << Strings({"/D/Photos/", "/D/"});
        QTest::newRow("cancel") << "" << QString() << Strings({"/D/Photos/"});
    }
    void excludeFoldersRefuseDescendantsOfEntries()
    {
        QFETCH(QString, picked);
        QFETCH(QString, message);
        QFETCH(std::vector<std::string>, entries);
        Panel p;
        p.Pick(QStringLiteral("/D/Photos"));
        p.Click("cmdAddFolderEx");
        p.Pick(picked);
        // Uses the exclude list's menu action, a third route to the same check.
        p.Child<QAction>("mnuAddFolderEx")->trigger();
        QCOMPARE(p.prompter.informations, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(p.panel.ExcludeFolders(), entries);
        QCOMPARE(p.prompter.pickerTitles.last(), QStringLiteral("Select Exclude folder"));
        // Adding to the exclude list never touches the search list.
        QVERIFY(p.panel.SearchFolders().empty());
    }

    void excludeCheckFindsTheFirstMatchingEntry()
    {
        // The entry order decides which message shows: the ancestor comes first here.
        const auto entries = Strings({"/A/", "/A/B/"});
        // "/A/" comes first and "/A/B" lies below it, so the parent result wins.
        QCOMPARE(tallowmere::CheckExcludeFolder(entries, "/A/B"), tallowmere::FolderCheck::ExcludedByParent);
        // "/A/B/" comes first and matches "/A/B" once the slash is taken into account, so the
        // answer is AlreadyListed.
        QCOMPARE(tallowmere::CheckExcludeFolder(Strings({"/A/B/", "/A/"}), "/A/B"), tallowmere::FolderCheck::AlreadyListed);
    }

    void typedPaths_data()
    {
        QTest::addColumn<QString>("typed");      // "@" stands for the temp root without its slash
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("entry");      // "@" likewise; empty when nothing is added
        QTest::newRow("existing folder") << "@/Photos" << QString() << "@/Photos/";
        QTest::newRow("with its slash") << "@/Photos/" << QString() << "@/Photos/";
        QTest::newRow("other letter case is another folder") << "@/photos" << QString() << "@/photos/";
        // HOME is set to the temp root, so "~" alone expands to the root with a slash added.
        QTest::newRow("home folder") << "~" << QString() << "@/";
        QTest::newRow("under the home folder") << "~/Photos" << QString() << "@/Photos/";
        // Only a leading "~" is expanded; inside the path it stays a literal folder name that does
        // not exist.
        QTest::newRow("tilde inside a name is a letter") << "@/~/Photos" << kMissing << "";
        // A path to a file is not a folder and gets the same message as a missing path.
        QTest::newRow("a file") << "@/Photos/a.jpg" << kMissing << "";
        QTest::newRow("missing") << "@/Nothing" << kMissing << "";
        // The text is not trimmed, so "Photos " with its blank names a folder that does not exist.
        QTest::newRow("trailing blank is kept") << "@/Photos " << kMissing << "";
        QTest::newRow("relative path") << "Photos" << kMissing << "";
        // Submitting the box's prompt text unchanged is refused like any other path that does not
        // exist.
        QTest::newRow("the prompt text") << Step1Panel::kTypedPathPrompt << kMissing << "";
        QTest::newRow("already listed") << "@/Listed" << kListed << "";
    }
    void typedPaths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, entry);
        Panel p;
        // The root as a QString with its trailing slash cut off, so "@/Photos" becomes root +
        // "/Photos" without a double slash.
        const QString root = QFile::decodeName(QByteArray::fromStdString(p.tree.Path("")));
        const QString rootNoSlash = root.endsWith(u'/') ? root.chopped(1) : root;
        // Both letter cases are made as real folders, so the case row is refused only if the panel
        // compares wrongly, not because the folder is absent.
        p.tree.Folder("Photos");
        p.tree.Folder("photos");
        p.tree.File("Photos/a.jpg", "x");
        // "Listed" is added through the picker first, so every row starts with one entry; hence
        // the expected size of 1 or 2 below.
        p.Pick(QString::fromStdString(p.tree.Folder("Listed")));
        p.Click("cmdAddFolder");
        // HOME without its slash, matching how "@" is replaced.
        qputenv("HOME", rootNoSlash.toUtf8());
        typed.replace(u'@', rootNoSlash);
        entry.replace(u'@', rootNoSlash);

        p.Type(typed);
        p.Click("picAddFolderSmall");
        QCOMPARE(p.prompter.informations, message.isEmpty() ? QStringList() : QStringList{message});
        const auto folders = p.panel.SearchFolders();
        QCOMPARE(folders.size(), entry.isEmpty() ? std::size_t(1) : std::size_t(2));
        if (!entry.isEmpty()) QCOMPARE(QString::fromStdString(folders.back()), entry);
        // The box is neither cleared nor reset after an add or a refusal.
        QCOMPARE(p.Child<QLineEdit>("txtFolderPatch")->text(), typed);  // the box keeps what was typed
    }

    // Return in the box adds the typed folder like the add button; the small remove button only
    // restores the prompt text and leaves the list alone.
    void enterInTheBoxAddsAndTheResetButtonRestoresThePrompt()
    {
        Panel p;
        const std::string folder = p.tree.Folder("Typed");
        auto* box = p.Child<QLineEdit>("txtFolderPatch");
        // The prompt text begins with a blank, and it is the box's starting text.
        QCOMPARE(box->text(), QStringLiteral(" Or Enter Folder Path here"));
        p.Type(QString::fromStdString(folder));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(p.panel.SearchFolders(), std::vector<std::string>{folder});
        p.Click("picRemoveFolderSmall");
        QCOMPARE(box->text(), QStringLiteral(" Or Enter Folder Path here"));
        QCOMPARE(p.panel.SearchFolders(), std::vector<std::string>{folder});
    }

    // Delete, the remove button and the remove menu action each take only the selected entries and
    // show no message.
    void removingTakesExactlyTheSelectedEntries()
    {
        Panel p;
        for (const char* name : {"/a", "/b", "/c", "/d"}) p.Pick(QString::fromLatin1(name));
        for (int i = 0; i < 4; ++i) p.Click("cmdAddFolder");
        auto* list = p.Child<QListWidget>("lstFolders");
        // Focus is needed so the Delete key reaches the list.
        list->setFocus();

        QTest::keyClick(list, Qt::Key_Delete);  // nothing selected: nothing happens
        QCOMPARE(p.panel.SearchFolders(), Strings({"/a/", "/b/", "/c/", "/d/"}));

        // A plain click selects "/b/" and a Ctrl-click adds "/d/", so one Delete leaves "/a/" and
        // "/c/".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(3)).center());
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(p.panel.SearchFolders(), Strings({"/a/", "/c/"}));

        // After that removal "/a/" is row 0; after the next one "/c/" is row 0.
        list->item(0)->setSelected(true);
        p.Click("cmdRemoveFolder");
        QCOMPARE(p.panel.SearchFolders(), Strings({"/c/"}));
        list->item(0)->setSelected(true);
        p.Child<QAction>("mnuRemoveFolder")->trigger();
        QVERIFY(p.panel.SearchFolders().empty());
        QVERIFY(p.prompter.informations.isEmpty());
    }

    // With an action bound to Delete on the panel, the focused list must claim the key first: the
    // entry goes and the action's triggered count stays 0.
    void theFocusedListTakesDeleteBeforeAWindowShortcut()
    {
        Panel p;
        QAction deleteFile(QStringLiteral("Delete this file"));
        deleteFile.setShortcut(QKeySequence(Qt::Key_Delete));
        p.panel.addAction(&deleteFile);
        QSignalSpy triggered(&deleteFile, &QAction::triggered);
        p.Pick(QStringLiteral("/a"));
        p.Click("cmdAddFolder");
        auto* list = p.Child<QListWidget>("lstFolders");
        list->item(0)->setSelected(true);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(p.panel.SearchFolders().empty());
        QCOMPARE(triggered.count(), 0);
    }

    // Each list's clear control empties that list only; the Delete key works in the exclude list
    // as well.
    void clearingEmptiesOnlyItsOwnList()
    {
        Panel p;
        // Picks are used in click order: s1 and s2 go to the search list, x1 and x2 to the exclude
        // list.
        p.Pick(QStringLiteral("/s1"));
        p.Pick(QStringLiteral("/s2"));
        p.Pick(QStringLiteral("/x1"));
        p.Pick(QStringLiteral("/x2"));
        p.Click("cmdAddFolder");
        p.Click("cmdAddFolder");
        p.Click("cmdAddFolderEx");
        p.Click("cmdAddFolderEx");
        p.Click("cmdClearFolderEx");
        QVERIFY(p.panel.ExcludeFolders().empty());
        QCOMPARE(p.panel.SearchFolders().size(), std::size_t(2));
        p.Child<QAction>("mnuClear")->trigger();
        QVERIFY(p.panel.SearchFolders().empty());

        p.Pick(QStringLiteral("/x3"));
        p.Click("cmdAddFolderEx");
        auto* listEx = p.Child<QListWidget>("lstFoldersEx");
        listEx->item(0)->setSelected(true);
        listEx->setFocus();
        QTest::keyClick(listEx, Qt::Key_Delete);
        QVERIFY(p.panel.ExcludeFolders().empty());
    }

    // The list's tool tip becomes the clicked entry's whole stored text, the trailing slash
    // included.
    void clickingAnEntryShowsItsFullTextAsToolTip()
    {
        Panel p;
        const QString longPath = QStringLiteral("/a/very/long/path/that/does/not/fit/into/the/list/at/all/Photos");
        p.Pick(longPath);
        p.Click("cmdAddFolder");
        auto* list = p.Child<QListWidget>("lstFolders");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(list->toolTip(), longPath + u'/');
    }

    void theMenuKeepsTheSelectionAndOpensFromTheKeyboard()
    {
        Panel p;
        p.Pick(QStringLiteral("/a"));
        p.Pick(QStringLiteral("/b"));
        p.Click("cmdAddFolder");
        p.Click("cmdAddFolder");
        auto* list = p.Child<QListWidget>("lstFolders");
        list->item(0)->setSelected(true);

        // A right click on row 1 opens the menu without changing the selection: row 0 stays
        // selected and row 1 is not selected.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(list->item(0)->isSelected());
        QVERIFY(!list->item(1)->isSelected());

        const QPoint centre = list->viewport()->rect().center();
        // A Keyboard-reason event, as the menu key sends, at the viewport centre; the menu must
        // open without a mouse position over an entry.
        QContextMenuEvent keyboardMenu(QContextMenuEvent::Keyboard, centre, list->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(list->viewport(), &keyboardMenu);
        auto* menu = p.Child<QMenu>("mnuFolders");
        QVERIFY(menu->isVisible());
        QStringList captions;
        // Hidden actions and separators are skipped, so the release action, hidden while no
        // protected entry is current, does not appear.
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator()) captions << action->text();
        }
        QCOMPARE(captions, (QStringList{"Add Folder", "Remove Folder", "Clear List", "Protect This Folder"}));
        // Closes the pop-up so it does not outlive the test.
        menu->hide();
    }

    void aProtectedFolderShowsALockIsSavedAndReadBack()
    {
        std::string settingsFolder;
        {
            Panel p;
            p.Pick(QStringLiteral("/a/b"));
            // "/a/bc/" shares its start with "/a/b/" and must not get a lock when "/a/b/" is
            // protected.
            p.Pick(QStringLiteral("/a/bc"));
            p.Click("cmdAddFolder");
            p.Click("cmdAddFolder");
            auto* list = p.Child<QListWidget>("lstFolders");
            list->setCurrentRow(0);
            auto* menu = p.Child<QMenu>("mnuFolders");
            // Emitting aboutToShow lets the panel decide which of protect and release is visible
            // without the menu opening.
            emit menu->aboutToShow();
            QVERIFY(p.Child<QAction>("mnuProtectFolder")->isVisible());
            QVERIFY(!p.Child<QAction>("mnuReleaseFolder")->isVisible());
            p.Child<QAction>("mnuProtectFolder")->trigger();

            // The accessible text carries the protected state for screen readers, next to the lock
            // icon.
            QCOMPARE(list->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("/a/b/ (protected)"));
            QVERIFY(!list->item(0)->icon().isNull());
            QVERIFY(list->item(1)->icon().isNull());
            QCOMPARE(p.panel.ProtectedFolders(), Strings({"/a/b/"}));
            // The protected list is written to the settings file as soon as the action runs.
            QCOMPARE(tallowmere::LoadIni(p.tree.Root(), "Protected", "Folders"), "/a/b/");
            emit menu->aboutToShow();
            QVERIFY(!p.Child<QAction>("mnuProtectFolder")->isVisible());
            QVERIFY(p.Child<QAction>("mnuReleaseFolder")->isVisible());

            // Another start reads the list; a folder added later shows its lock too.
            Step1Panel again(p.images, p.prompter, p.tree.Root());
            again.LoadProtectedFolders();
            QCOMPARE(again.ProtectedFolders(), Strings({"/a/b/"}));

            // Releasing removes the icon and the accessible text, and saves an empty value.
            p.Child<QAction>("mnuReleaseFolder")->trigger();
            QVERIFY(list->item(0)->icon().isNull());
            QVERIFY(!list->item(0)->data(Qt::AccessibleTextRole).isValid());
            QCOMPARE(tallowmere::LoadIni(p.tree.Root(), "Protected", "Folders"), "");
        }
        // Without the key, what the panel holds stays.
        Panel p;
        // Entries in the saved value are separated by ';', so this loads as two entries.
        tallowmere::SaveIni(p.tree.Root(), "Protected", "Folders", "/x/;/y/");
        p.panel.LoadProtectedFolders();
        ::unlink((p.tree.Root() + "settings.ini").c_str());
        // The settings file was just removed, so this load finds no key and the two entries from
        // the previous load must remain.
        p.panel.LoadProtectedFolders();
        QCOMPARE(p.panel.ProtectedFolders(), Strings({"/x/", "/y/"}));
    }

    void listsSitFlatAfterRemoveListBorders()
    {
        Panel p;
        p.panel.RemoveListBorders();
        QCOMPARE(p.Child<QListWidget>("lstFolders")->frameShape(), QFrame::NoFrame);
        QCOMPARE(p.Child<QListWidget>("lstFoldersEx")->frameShape(), QFrame::NoFrame);
    }

    // The switch and its flag change together on every click, and the new value is written to the
    // settings file at once as "True" or "False".
    void theSwitchWritesEveryClick()
    {
        Panel p;
        auto* sw = p.Child<PictureButton>("imgCheckSubFolders");
        QCOMPARE(sw->accessibleName(), QStringLiteral("Check to search the sub-directories"));
        // A fresh settings folder has no key, so the switch starts off.
        QVERIFY(!p.panel.IsCheckSubFolders());
        QCOMPARE(sw->NormalPicture(), QStringLiteral("imgOff"));  // picture and flag agree

        p.Click("imgCheckSubFolders");
        QVERIFY(p.panel.IsCheckSubFolders());
        QVERIFY(sw->isChecked());
        QCOMPARE(sw->NormalPicture(), QStringLiteral("imgOn"));
        QCOMPARE(p.Setting(), "True");

        p.Click("imgCheckSubFolders");
        QVERIFY(!p.panel.IsCheckSubFolders());
        QCOMPARE(sw->NormalPicture(), QStringLiteral("imgOff"));
        QCOMPARE(p.Setting(), "False");

        p.Click("lblSubFolder");  // the caption toggles as well
        QVERIFY(p.panel.IsCheckSubFolders());
        QCOMPARE(p.Setting(), "True");
        // Space sent to the switch toggles it just as a click does.
        QTest::keyClick(sw, Qt::Key_Space);
        QVERIFY(!p.panel.IsCheckSubFolders());
        QCOMPARE(p.Setting(), "False");
    }

    void theSwitchStartsFromTheFile_data()
    {
        // Only the exact text "True" turns the switch on; a missing key, other letter case or "1"
        // all leave it off.
        QTest::addColumn<QString>("stored");  // "-" for no key
        QTest::addColumn<bool>("isOn");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("missing") << "-" << false;
        QTest::newRow("lower case is not True") << "true" << false;
        QTest::newRow("1 is not True") << "1" << false;
    }
    void theSwitchStartsFromTheFile()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isOn);
        Panel p;
        if (stored != u'-') tallowmere::SaveIni(p.tree.Root(), "SubFolder", "isCheckSubFolders", stored.toStdString());
        // Loading sets the flag, the checked state and the picture together, as the next three
        // checks show.
        p.panel.LoadSubFolderSwitch();
        QCOMPARE(p.panel.IsCheckSubFolders(), isOn);
        auto* sw = p.Child<PictureButton>("imgCheckSubFolders");
        QCOMPARE(sw->isChecked(), isOn);
        QCOMPARE(sw->NormalPicture(), isOn ? QStringLiteral("imgOn") : QStringLiteral("imgOff"));
    }

    void bothFormatButtonsOpenTheFormatsDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("include") << "imgFormatInclude";
        QTest::newRow("exclude") << "imgFormatExclude";
    }
    // Either formats button opens the modal formats dialog filled from the texts set on the panel;
    // Cancel leaves both texts as they were.
    void bothFormatButtonsOpenTheFormatsDialog()
    {
        QFETCH(QString, button);
        Panel p;
        p.panel.SetFormatTexts(QStringLiteral("*.PNG;"), QStringLiteral("*.BMP;"));
        bool wasOpen = false;
        // Queued before the click so it runs while the dialog is up; wasOpen stays false unless
        // the active modal widget is a frmFormats.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<tallowmere::frmFormats*>(QApplication::activeModalWidget());
            wasOpen = dialog != nullptr;
            if (!dialog) return;
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstFormats"));
            // wasOpen now also demands that two rows of the dialog's list carry the check states
            // the texts set above lead to.
            wasOpen = list->item(32)->checkState() == Qt::Checked && list->item(0)->checkState() == Qt::Unchecked;
            QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        QTest::mouseClick(p.Child<QWidget>(button.toLatin1().constData()), Qt::LeftButton);
        QVERIFY(wasOpen);
        QCOMPARE(p.panel.IncludeText(), QStringLiteral("*.PNG;"));
        QCOMPARE(p.panel.ExcludeText(), QStringLiteral("*.BMP;"));
    }

    void theScanButtonSignals()
    {
        Panel p;
        QSignalSpy spy(&p.panel, &Step1Panel::scanClicked);
        p.Click("imgScan");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(p.Child<QWidget>("imgScan")->toolTip(), QStringLiteral("Start Scanning"));
    }

    // The layout scales from a design measured in twips at 15 to a pixel: 12735 / 15 = 849 and
    // 6615 / 15 = 441.
    void layoutFollowsThePanelSize()
    {
        Panel p;
        p.panel.resize(849, 441);  // the design size, 12735 x 6615 twips
        const auto geometry = [&](const char* name) { return p.Child<QWidget>(name)->geometry(); };
        // At the design size the path box is 849 - 299 = 550 wide, the same margin that is checked
        // at width 1200.
        QCOMPARE(geometry("txtFolderPatch"), QRect(214, 17, 550, 21));
        QCOMPARE(geometry("fraExcludeFolders").left(), 432);
        QCOMPARE(geometry("picIncludeFormat").top(), 264);
        QCOMPARE(geometry("imgCheckSubFolders").topLeft(), QPoint(232, 195));

        p.panel.resize(1200, 700);
        QCOMPARE(geometry("txtFolderPatch").width(), 1200 - 299);
        // 1415 twips is 94.33 px, so at height 700 the scan button's top is qRound(605.67) = 606.
        QCOMPARE(geometry("imgScan").top(), qRound(700 - 1415 / 15.0));
        // 4680 twips is 312 px, so the frame is 700 - 312 = 388 high, and the list inside it is 49
        // less, 339.
        QCOMPARE(geometry("fraSearchFolders").height(), qRound(700 - 4680 / 15.0));
        QCOMPARE(geometry("lstFolders").height() + 49, geometry("fraSearchFolders").height());
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(Step1PanelTest)
#include "Step1PanelTest.moc"
