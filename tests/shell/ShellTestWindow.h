#pragma once
// A main window on a temporary settings folder, answered by a scripted prompter, with helpers
// to fill Step 1 and press the window's buttons as a user would.

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <memory>
#include <string>

#include "setup/Step1Panel.h"
#include "shell/frmMain.h"
#include "support/FindChild.h"
#include "support/ScriptedFileCommands.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

namespace tallowmere::testing {

class ShellTestWindow {
public:
    ShellTestWindow()
        : window(std::make_unique<frmMain>(QString::fromStdString(configHome.Root()), prompter, nullptr, &fileDialogs))
    {
        window->show();
    }

    frmMain& operator*() const { return *window; }
    frmMain* operator->() const { return window.get(); }

    // Adds a search folder through the folder picker, as the user would.
    void AddSearchFolder(const std::string& folder)
    {
        prompter.folders.push_back(QString::fromStdString(folder));
        Child<Step1Panel>(*window, "picStep1")->AddSearchFolder();
    }

    // Sub-folders on, the include text set: ready for a scan of the given folder.
    void PrepareScan(const std::string& folder, const QString& includeText = QStringLiteral("*.JPG;"))
    {
        AddSearchFolder(folder);
        if (!Child<Step1Panel>(*window, "picStep1")->IsCheckSubFolders()) Child<Step1Panel>(*window, "picStep1")->ToggleSubFolderSwitch();
        Child<Step1Panel>(*window, "picStep1")->SetFormatTexts(includeText, QString());
    }

    QAbstractButton* Button(const char* name) const { return window->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    // Runs the whole scan: the Scan button returns when the scan has ended.
    void ClickScan() const { Button("imgScan")->click(); }

    TempTree configHome;
    ScriptedPrompter prompter;
    ScriptedFileCommandDialogs fileDialogs;
    std::unique_ptr<frmMain> window;
};

}  // namespace tallowmere::testing
