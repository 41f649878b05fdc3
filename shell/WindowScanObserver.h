#pragma once
// Turns the events of a scan into the captions of Step 2 and its status panel, and asks the stop
// question. It lives on the scan's worker: captions go to the window's thread as reports of the
// job, at a human rate (Flush() writes the exact figures at phase ends), and questions are calls
// that the window's thread answers while the scan waits.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "scan/ScanObserver.h"
#include "shell/ScanSession.h"

class QWidget;

namespace tallowmere {

class JobContext;
class Prompter;
class Step2Panel;
class Step2StatusPanel;

// The controls a scan writes to, touched only on the window's thread.
struct ScanCaptions {
    Step2Panel* picStep2 = nullptr;
    Step2StatusPanel* picStep2Status = nullptr;
    QWidget* window = nullptr;
};

class WindowScanObserver final : public ScanObserver {
public:
    WindowScanObserver(ScanCaptions captions, Prompter& prompter, std::shared_ptr<const ScanSession> session,
                       char decimalSeparator, JobContext& context);

    void OnFolderEntered(const std::string& folder) override;
    void OnFileCollected(int64_t totalFiles, int64_t elapsedSeconds) override;
    void OnListingFailed(const std::string& folder) override;
    void OnScanFailed(const std::string& folder, int error) override;
    void OnElapsed(int64_t elapsedSeconds) override;
    void OnComparisonStarted() override;
    void OnComparisonProgress(const ComparisonStats& stats) override;
    void OnAborting() override;
    bool ConfirmStop() override;

    // Sends every caption that waits.
    void Flush();

private:
    using Clock = std::chrono::steady_clock;

    // What changed since the last report; each is written when set.
    struct Pending {
        std::optional<QString> message;
        std::string folder;  // the folder entered last, shown as "Reading folder: " at the next report
        bool isFolderPending = false;
        std::optional<int64_t> elapsedSeconds;
        std::optional<int64_t> totalFiles;
        std::optional<ComparisonStats> stats;
    };
    // The same as the captions' texts, made on the worker.
    struct Texts {
        std::optional<QString> message;
        std::optional<QString> elapsedTime;
        std::optional<QString> totalFiles;
        std::optional<QString> timeRemaining;
        std::optional<ComparisonStats> stats;
        QString spaceUsed;
    };
    Texts TextsOf(const Pending& pending) const;
    static void Show(const ScanCaptions& captions, const Texts& texts);
    void FlushWhenDue();
    void SetMessage(const QString& message);  // a message that replaces the folder's
    void Tell(const QString& text);           // an information box; the scan waits while it is open
    bool IsWindowClosing() const;

    ScanCaptions captions_;
    Prompter& prompter_;
    std::shared_ptr<const ScanSession> session_;
    char decimalSeparator_;
    JobContext& context_;

    Pending pending_;
    Clock::time_point lastFlush_;
};

// The locale's decimal separator as one character ('.' when it is not a plain ASCII character).
char LocaleDecimalSeparator();

}  // namespace tallowmere
