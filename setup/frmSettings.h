#pragma once
// "Settings": the scan options. Created hidden at start-up and kept for the whole run; its
// controls are the live store of the options. OK applies and saves them, Cancel only hides.

#include <QDialog>
#include <functional>
#include <string>

#include "scan/ScanOptions.h"
#include "scan/ScanTypes.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace tallowmere {

class frmSettings : public QDialog {
    Q_OBJECT
public:
    frmSettings(std::string settingsFolder, ScanParameters& optionVariables, QWidget* parent = nullptr);

    // The controls as they stand; the scan maps its parameters from these.
    ScanOptions Options() const;
    // Puts values into the controls; with no accuracy flag set, no option button stays chosen.
    void SetOptions(const ScanOptions& options);

    void ConfirmSettings();  // cmdOK; Cancel, Escape and closing are reject(), which only hides

    // What Forget does: the window empties the memory of what scans read.
    void SetForget(std::function<void()> forget) { forget_ = std::move(forget); }
    // The check box alone, for a settings file that names nothing else.
    void SetRemember(bool isRemember);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void CreateForgetNotDuplicates(QWidget* frame);
    void CreateMatchChoice();
    void ShowSliderValue(int value);
    void ShowSimilarity(int value);
    void EnableSimilarControls(bool isEnabled);
    void Forget();

    std::string settingsFolder_;
    std::function<void()> forget_;
    ScanParameters& optionVariables_;

    QSlider* sldMaxResults = nullptr;
    QRadioButton* optLow = nullptr;
    QRadioButton* optModerate = nullptr;
    QRadioButton* optHigh = nullptr;
    QCheckBox* chkCrashProtection = nullptr;
    QCheckBox* chkZeroByteFiles = nullptr;
    QCheckBox* chkHiddenFiles = nullptr;
    QCheckBox* chkReadOnlyFiles = nullptr;
    QCheckBox* chkRemember = nullptr;
    QPushButton* cmdForgetNotDuplicates = nullptr;
    QRadioButton* optIdenticalFiles = nullptr;
    QRadioButton* optSamePicture = nullptr;
    QRadioButton* optSimilarPhotos = nullptr;
    QLabel* lblSimilarity = nullptr;
    QSlider* sldSimilarity = nullptr;
    QLabel* lblSimilarityValue = nullptr;
    QCheckBox* chkTurned = nullptr;
    QCheckBox* chkRawAndJpeg = nullptr;
};

}  // namespace tallowmere
