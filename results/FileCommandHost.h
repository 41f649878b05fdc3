#pragma once
// What the file commands need of the Step 3 panel: the lock around long work, the summary line, the
// status line, and the progress bar under the list with the busy picture over it. The window
// implements it; tests record it. Every call comes on the window's thread.

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace tallowmere {

class FileCommandHost {
public:
    virtual ~FileCommandHost() = default;

    // The window the dialogs and message boxes open over.
    virtual QWidget* DialogParent() = 0;

    // Switches off (and on again) the Manage items, Settings, Exit and the Step 1 and 2 buttons.
    virtual void DisableStep3Commands() = 0;
    virtual void EnableStep3Commands() = 0;
    // Writes the summary of the list into the status line.
    virtual void RefreshStep3Message() = 0;
    // Writes any text into the status line (the export's progress and results).
    virtual void SetStatusMessage(const QString& text) = 0;

    // Hides the list and shows this busy picture ("imgDeletingFiles", "imgCopying",
    // "imgMovingFiles") with the progress bar under the list at 0.
    virtual void ShowBusyPicture(const QString& pictureName) = 0;
    // The progress bar under the list, 0 to 100; the fraction is kept, the bar shows it rounded.
    virtual void SetProgress(double percent) = 0;
    // Hides the busy picture and the progress bar and shows the list again.
    virtual void HideBusyPicture() = 0;

    // The protected folders (each ending with '/'): their files are never deleted, moved or replaced.
    virtual std::vector<std::string> ProtectedFolders() { return {}; }
};

}  // namespace tallowmere
