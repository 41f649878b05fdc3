#pragma once
// The file commands' dialogs answered from a script, and a Step 3 panel that records what the
// commands ask of it.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "results/FileCommandDialogs.h"
#include "results/FileCommandHost.h"

namespace tallowmere::testing {

class ScriptedFileCommandDialogs final : public FileCommandDialogs {
public:
    std::deque<std::optional<DeleteMode>> deleteModes;  // answers of frmDelete; No when empty
    std::deque<std::optional<QString>> newNames;        // answers of frmRename; No when empty
    int deleteDialogs = 0;
    QStringList oldNames;  // oldName of each rename dialog

    std::optional<DeleteMode> AskDeleteMode(QWidget*) override
    {
        ++deleteDialogs;
        return Take(deleteModes);
    }
    std::optional<QString> AskNewName(QWidget*, const QString& oldName) override
    {
        oldNames << oldName;
        return Take(newNames);
    }

private:
    template <typename T>
    static std::optional<T> Take(std::deque<std::optional<T>>& queue)
    {
        if (queue.empty()) return std::nullopt;
        std::optional<T> answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Records the calls as words: "Disable", "Enable", "Refresh", "Busy imgCopying", "Hide".
class RecordingHost final : public FileCommandHost {
public:
    QStringList calls;
    QStringList statusMessages;
    std::vector<double> progress;
    std::vector<std::string> protectedFolders;

    QWidget* DialogParent() override { return nullptr; }
    void DisableStep3Commands() override { calls << QStringLiteral("Disable"); }
    void EnableStep3Commands() override { calls << QStringLiteral("Enable"); }
    void RefreshStep3Message() override { calls << QStringLiteral("Refresh"); }
    void SetStatusMessage(const QString& text) override { statusMessages << text; }
    void ShowBusyPicture(const QString& pictureName) override { calls << QStringLiteral("Busy ") + pictureName; }
    void SetProgress(double percent) override { progress.push_back(percent); }
    void HideBusyPicture() override { calls << QStringLiteral("Hide"); }
    std::vector<std::string> ProtectedFolders() override { return protectedFolders; }
};

}  // namespace tallowmere::testing
