#pragma once
// What the file commands of Step 3 need of the window: the lock around long work (the window's
// own DisableStep3Commands), the Step 3 panel's busy picture and progress bar, and the status line.

#include "results/FileCommandHost.h"

namespace tallowmere {

class frmMain;
class Step3Panel;
class Step3StatusPanel;

class Step3CommandHost final : public FileCommandHost {
public:
    Step3CommandHost(frmMain& window, Step3Panel& panel, Step3StatusPanel& status)
        : window_(window), panel_(panel), status_(status)
    {
    }

    QWidget* DialogParent() override;
    void DisableStep3Commands() override;
    void EnableStep3Commands() override;
    void RefreshStep3Message() override;
    void SetStatusMessage(const QString& text) override;
    void ShowBusyPicture(const QString& pictureName) override;
    void SetProgress(double percent) override;
    void HideBusyPicture() override;
    std::vector<std::string> ProtectedFolders() override;

private:
    frmMain& window_;
    Step3Panel& panel_;
    Step3StatusPanel& status_;
};

}  // namespace tallowmere
