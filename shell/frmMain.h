#pragma once
// The main window: toolbar with the step buttons and the menu button, the three step panels, the
// thin bar and the status bar. Runs the start-up sequence, the main menu, the scan in the window
// and the exit. Long work (the scan, the loading of the list, the file commands' batches) runs on
// its job runner; the window is never blocked by it.

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "shell/ScanSession.h"
#include "widgets/frmImage.h"

class QAction;
class QMenu;

namespace tallowmere {

class FileCommandDialogs;
class FileCommands;
class HoverKey;
class JobRunner;
class Prompter;
class Step3CommandHost;
class PicturePixels;
class WindowFileCommandDialogs;
class Step1Panel;
class Step2Panel;
class Step3Panel;
class StatusBar;
class Toolbar;
class frmSettings;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // configHome: the folder that holds the program's settings folder "Tallowmere".
    // fileDialogs: how the delete and rename dialogs are asked; the real dialogs when null.
    // runner: where long work runs; a worker thread of the window's own when null.
    frmMain(const QString& configHome, Prompter& prompter, QWidget* parent = nullptr,
            FileCommandDialogs* fileDialogs = nullptr, JobRunner* runner = nullptr);
    // A job still running is ended (a scan at its next checkpoint, without asking) and waited for.
    ~frmMain() override;

    void ShowStep1();
    void ShowStep2();
    void ShowStep3();

    // The Fix command: Step 3 shown and filled from the last scan, the commands locked until the
    // list is built.
    void Fix();
    void DisableStep3Commands();
    void EnableStep3Commands();

    // mnuExit: during a scan only asks the scan to stop; otherwise closes the window.
    void Exit();
    bool IsScanRunning() const;
    // The step whose panel is shown: 1, 2 or 3.
    int CurrentStep() const { return currentStep_; }

    const ScanState& LastScan() const { return session_->state; }
    const std::string& SettingsFolder() const { return settingsFolder_; }

signals:
    // The window has closed for good; the program ends after its exit delay.
    void unloaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateFrame();
    void CreateMenu();
    void ConnectControls();
    void ConnectHoverFeedback();
    void LayOutWindow();
    void Load();
    void ShowStep(int step);
    void PopUpMenu();
    void OnStepClicked(int step);

    void OnScanClicked();
    void StartScan();
    void RunScanInWindow();
    void EndScan();
    void CloseIfPending();
    void RequestStop();
    void OpenSettings();
    void OpenAbout();
    void CreateFileCommands();
    void RunFileCommand(int item);

    Prompter& prompter_;
    std::unique_ptr<JobRunner> ownRunner_;
    JobRunner* runner_;
    frmImage images_;
    std::unique_ptr<WindowFileCommandDialogs> windowDialogs_;
    FileCommandDialogs* fileDialogs_;
    std::unique_ptr<Step3CommandHost> commandHost_;
    std::unique_ptr<PicturePixels> picturePixels_;
    std::unique_ptr<FileCommands> fileCommands_;
    Toolbar* picToolbar;
    Step1Panel* picStep1;
    Step2Panel* picStep2;
    Step3Panel* picStep3;
    QWidget* picbottom;
    StatusBar* picbottomStatus;
    QMenu* mnuMenu;
    QAction* mnuSettings;
    QAction* mnuAbout;
    QAction* mnuNewVersion;
    QAction* mnuTutorials;
    QAction* mnuExit;
    frmSettings* settingsDialog;
    HoverKey* hoverKey_;
    int currentStep_ = 1;
    bool isClosePending_ = false;  // the close box was used during a scan or the loading of the list
    std::string settingsFolder_;
    std::shared_ptr<ScanSession> session_ = std::make_shared<ScanSession>();
};

}  // namespace tallowmere
