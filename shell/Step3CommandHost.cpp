#include "shell/Step3CommandHost.h"

#include "results/Step3Panel.h"
#include "shell/StatusPanels.h"
#include "shell/frmMain.h"

namespace tallowmere {

QWidget* Step3CommandHost::DialogParent() { return &window_; }
void Step3CommandHost::DisableStep3Commands() { window_.DisableStep3Commands(); }
void Step3CommandHost::EnableStep3Commands() { window_.EnableStep3Commands(); }
void Step3CommandHost::RefreshStep3Message() { panel_.RefreshStep3Message(); }
void Step3CommandHost::SetStatusMessage(const QString& text) { status_.SetMessage(text); }
void Step3CommandHost::ShowBusyPicture(const QString& pictureName) { panel_.ShowBusyPicture(pictureName); }
void Step3CommandHost::SetProgress(double percent) { panel_.SetBusyProgress(percent); }
void Step3CommandHost::HideBusyPicture() { panel_.HideBusyPicture(); }
std::vector<std::string> Step3CommandHost::ProtectedFolders() { return panel_.ProtectedFolders(); }

}  // namespace tallowmere
