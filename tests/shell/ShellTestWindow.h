#pragma once
// A main window on a temporary settings folder, answered by a scripted prompter, with helpers
// to fill Step 1 and press the window's buttons as a user would. Its long work runs inline, or on
// the window's own worker thread when asked; either way the helpers return when it has ended.

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "setup/Step1Panel.h"
#include "shell/frmMain.h"
#include "support/FindChild.h"
#include "support/HeldJobRunner.h"
#include "support/ScriptedFileCommands.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

namespace tallowmere::testing {

class ShellTestWindow {
public:
    explicit ShellTestWindow(RunnerKind kind = RunnerKind::Inline)
        : runner(kind),
          window(std::make_unique<frmMain>(QString::fromStdString(configHome.Root()), prompter, nullptr, &fileDialogs,
                                           &runner))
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
    // Runs the whole scan: returns when the scan has ended.
    void ClickScan()
    {
        Button("imgScan")->click();
        runner.WaitForEnd();
    }
    // Runs the whole scan with meanwhile done after it started, before its first checkpoint.
    // meanwhile may destroy the window.
    void ClickScanMeanwhile(const std::function<void()>& meanwhile)
    {
        runner.Hold();
        Button("imgScan")->click();
        meanwhile();
        runner.Release();
        runner.WaitForEnd();
    }

    TempTree configHome;
    ScriptedPrompter prompter;
    ScriptedFileCommandDialogs fileDialogs;
    HeldJobRunner runner;  // outlives the window
    std::unique_ptr<frmMain> window;
};

}  // namespace tallowmere::testing
