#pragma once
// Turns the events of a scan into the captions of Step 2 and its status panel, lets the window
// process its events while the scan runs, and asks the stop question. Captions are refreshed at
// a human rate; Flush() writes the exact figures at phase ends.

#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "scan/ScanObserver.h"
#include "shell/ScanSession.h"
#include "shell/StatusPanels.h"
#include "shell/Step2Panel.h"

namespace tallowmere {

class Prompter;

// The controls a scan writes to. Guarded pointers: a control that is gone is never touched.
struct ScanCaptions {
    QPointer<Step2Panel> picStep2;
    QPointer<Step2StatusPanel> picStep2Status;
    QPointer<QWidget> window;
};

class WindowScanObserver final : public ScanObserver {
public:
    WindowScanObserver(ScanCaptions captions, Prompter& prompter, std::shared_ptr<const ScanSession> session,
                       char decimalSeparator);

    void OnFolderEntered(const std::string& folder) override;
    void OnFileCollected(int64_t totalFiles, int64_t elapsedSeconds) override;
    void OnListingFailed(const std::string& folder) override;
    void OnScanFailed(const std::string& folder, int error) override;
    void OnElapsed(int64_t elapsedSeconds) override;
    void OnComparisonStarted() override;
    void OnComparisonProgress(const ComparisonStats& stats) override;
    void OnAborting() override;
    void Yield() override;
    bool ConfirmStop() override;

    // Writes every caption that waits.
    void Flush();

private:
    using Clock = std::chrono::steady_clock;
    void FlushWhenDue();
    void SetMessage(const QString& message);  // a message that replaces the folder's
    bool IsWindowClosing() const { return session_->isWindowClosing || captions_.window.isNull(); }

    ScanCaptions captions_;
    Prompter& prompter_;
    std::shared_ptr<const ScanSession> session_;
    char decimalSeparator_;

    std::optional<QString> message_;
    std::string folder_;          // the folder entered last, shown as "Reading folder: " at the next flush
    bool isFolderPending_ = false;
    std::optional<int64_t> elapsedSeconds_;
    std::optional<int64_t> totalFiles_;
    std::optional<ComparisonStats> stats_;
    Clock::time_point lastFlush_;
    Clock::time_point lastEvents_;
};

// The locale's decimal separator as one character ('.' when it is not a plain ASCII character).
char LocaleDecimalSeparator();

}  // namespace tallowmere
