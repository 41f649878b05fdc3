#pragma once
// Step 2, picStep2: the scan's statistics, the Stop / Fix / Rescan buttons, the progress bar and
// the banner shown until the first scan. Lays itself out from its own size.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tallowmere {

class frmImage;
class PictureButton;

class Step2Panel : public QWidget {
    Q_OBJECT
public:
    Step2Panel(const frmImage& images, QWidget* parent);

    // The parts of the scan start that concern this panel, in the order the scan start runs them.
    void ShowScanStarting();   // banner hidden, progress bar and Stop shown, big Rescan hidden
    void ShowStatistics();     // the labels and the two lines appear
    void HideEndButtons();     // Fix and small Rescan hidden, Stop shown
    void ResetFigures();       // every figure back to "0" / "0 MB", progress 0

    // The bar shows the value rounded; the exact value is kept.
    void SetProgress(double value);
    double Progress() const { return progress_; }

    QLabel* lblFilesScannedLabel;
    QLabel* lblFilesScanned;
    QLabel* lblDuplicatesLabel;
    QLabel* lblDuplicates;
    QLabel* lblSpaceUsedLabel;
    QLabel* lblSpaceUsed;
    QWidget* Step2Line1;
    QWidget* Step2Line2;
    QLabel* lblDuplicateGroupLabel;
    QLabel* lblDuplicateGroup;
    QLabel* lblTotalFilesLabel;
    QLabel* lblTotalFiles;
    PictureButton* imgStop;
    PictureButton* imgFix;
    PictureButton* imgRescanBig;
    PictureButton* imgRescan;
    QProgressBar* ProgressBar;
    PictureButton* imgReturnStep1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceStatistics(double width);
    double progress_ = 0.0;
};

}  // namespace tallowmere
