#include "setup/frmSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>

#include "fileops/NotDuplicatesFile.h"
#include "setup/IniFile.h"
#include "widgets/Twips.h"
#include "setup/MaxResultsText.h"

namespace tallowmere {

namespace {

// A captioned control at its design place; a wider font than the design's widens it to the right.
template <typename Control>
Control* Make(QWidget* parent, const QString& name, const QString& caption, QRect place)
{
    auto* control = new Control(caption, parent);
    control->setObjectName(name);
    place.setWidth(std::max(place.width(), control->sizeHint().width()));
    control->setGeometry(place);
    return control;
}

// An option button set by the program, on or off, without switching its neighbours.
void SetChosen(QRadioButton* option, bool isChosen)
{
    option->setAutoExclusive(false);
    option->setChecked(isChosen);
    option->setAutoExclusive(true);
}

// What the program remembers between scans: a frame of two rows below the match choice.
constexpr int kCacheFrameHeight = 1155;

std::string TrueFalse(bool value) { return value ? "True" : "False"; }
std::string OneZero(bool value) { return value ? "1" : "0"; }

// The group that chooses what counts as a duplicate sits below the options; the buttons move down.
// Its third answer, "Similar photos", brings a threshold slider and two check boxes below the buttons.
constexpr int kMatchTop = 4215;
constexpr int kMatchHeight = 2175;
constexpr int kBelowMatch = kMatchHeight + 120;

}  // namespace

frmSettings::frmSettings(std::string settingsFolder, ScanParameters& optionVariables, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settingsFolder_(std::move(settingsFolder)), optionVariables_(optionVariables)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    // Below the options: what counts as a duplicate, then the memory of what scans read; OK and
    // Cancel move down.
    setFixedSize(TwipsToPixels(6375), TwipsToPixels(4710 + kBelowMatch + kCacheFrameHeight));
    CreateControls();
    SetOptions(ScanOptions{});
}

void frmSettings::CreateControls()
{
    auto* fraFormat = Make<QGroupBox>(this, QStringLiteral("fraFormat"), QStringLiteral("Settings"),
                                      TwipsRect(120, 120, 6135, 3975));

    auto* lblMaximumResult = Make<QLabel>(fraFormat, QStringLiteral("lblMaximumResult"), QStringLiteral("Max Results:"),
                                          TwipsRect(360, 420, 1215, 255));
    sldMaxResults = new QSlider(Qt::Horizontal, fraFormat);
    sldMaxResults->setObjectName(QStringLiteral("sldMaxResults"));
    sldMaxResults->setGeometry(TwipsRect(1560, 360, 4300, 375));
    sldMaxResults->setRange(kMaxResultsMinimum, kMaxResultsMaximum);
    sldMaxResults->setSingleStep(1000);
    sldMaxResults->setPageStep(50000);
    sldMaxResults->setTickPosition(QSlider::TicksBelow);
    sldMaxResults->setTickInterval(100000);
    sldMaxResults->setAccessibleName(QStringLiteral("Max Results"));
    lblMaximumResult->setBuddy(sldMaxResults);
    connect(sldMaxResults, &QSlider::valueChanged, this, &frmSettings::ShowSliderValue);

    Make<QLabel>(fraFormat, QStringLiteral("lblAccuracy"), QStringLiteral("Accuracy:"), TwipsRect(360, 1080, 1215, 255));
    optLow = Make<QRadioButton>(fraFormat, QStringLiteral("optLow"), QStringLiteral("Low"), TwipsRect(1660, 1080, 975, 255));
    optModerate = Make<QRadioButton>(fraFormat, QStringLiteral("optModerate"), QStringLiteral("Moderate"),
                                     TwipsRect(3360, 1080, 975, 255));
    optHigh = Make<QRadioButton>(fraFormat, QStringLiteral("optHigh"), QStringLiteral("High"), TwipsRect(5100, 1080, 735, 255));
    for (QRadioButton* option : {optLow, optModerate, optHigh}) option->setToolTip(option->text());

    auto* fraSearch = new QGroupBox(fraFormat);
    fraSearch->setObjectName(QStringLiteral("fraSearch"));
    fraSearch->setGeometry(TwipsRect(360, 1560, 5415, 2055));
    chkCrashProtection = Make<QCheckBox>(fraSearch, QStringLiteral("chkCrashProtection"),
                                         QStringLiteral("Crash Protection"), TwipsRect(360, 360, 2055, 255));
    chkZeroByteFiles = Make<QCheckBox>(fraSearch, QStringLiteral("chkZeroByteFiles"),
                                       QStringLiteral("Search zero byte files"), TwipsRect(360, 760, 3135, 255));
    chkHiddenFiles = Make<QCheckBox>(fraSearch, QStringLiteral("chkHiddenFiles"), QStringLiteral("Search hidden files"),
                                     TwipsRect(360, 1160, 3135, 255));
    chkReadOnlyFiles = Make<QCheckBox>(fraSearch, QStringLiteral("chkReadOnlyFiles"),
                                       QStringLiteral("Search read-only files"), TwipsRect(360, 1560, 3135, 255));

    auto* fraCache = new QGroupBox(this);
    fraCache->setObjectName(QStringLiteral("fraCache"));
    fraCache->setGeometry(TwipsRect(120, 4140 + kBelowMatch, 6135, kCacheFrameHeight - 105));
    chkRemember = Make<QCheckBox>(fraCache, QStringLiteral("chkRemember"),
                                  QStringLiteral("Remember what was read between scans"), TwipsRect(240, 180, 4200, 255));
    auto* cmdForget =
        Make<QPushButton>(fraCache, QStringLiteral("cmdForget"), QStringLiteral("Forget"), TwipsRect(4560, 120, 1455, 375));
    connect(cmdForget, &QPushButton::clicked, this, &frmSettings::Forget);
    CreateForgetNotDuplicates(fraCache);

    const int buttonTop = 4220 + kBelowMatch + kCacheFrameHeight;
    auto* cmdOK = Make<QPushButton>(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), TwipsRect(3240, buttonTop, 1455, 375));
    auto* cmdCancel =
        Make<QPushButton>(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), TwipsRect(4800, buttonTop, 1455, 375));
    CreateMatchChoice();
    cmdOK->setToolTip(QStringLiteral("OK"));
    cmdCancel->setToolTip(QStringLiteral("Cancel"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmSettings::ConfirmSettings);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Below the memory of what scans read: the groups marked as not duplicates come back in the next
// scan once forgotten.
void frmSettings::CreateForgetNotDuplicates(QWidget* frame)
{
    const QString caption = QStringLiteral("Forget Groups Marked as Not Duplicates");
    cmdForgetNotDuplicates = Make<QPushButton>(frame, QStringLiteral("cmdForgetNotDuplicates"), caption,
                                               TwipsRect(240, 570, 3960, 375));
    cmdForgetNotDuplicates->setToolTip(caption);
    connect(cmdForgetNotDuplicates, &QPushButton::clicked, this, [this] {
        // Done once: the button stays off until the dialog opens again.
        if (ForgetNotDuplicates(NotDuplicatesPath()) == 0) cmdForgetNotDuplicates->setEnabled(false);
    });
}

void frmSettings::showEvent(QShowEvent* event)
{
    cmdForgetNotDuplicates->setEnabled(true);
    QDialog::showEvent(event);
}

void frmSettings::CreateMatchChoice()
{
    auto* fraMatch = Make<QGroupBox>(this, QStringLiteral("fraMatch"), QStringLiteral("Duplicates are"),
                                     TwipsRect(120, kMatchTop, 6135, kMatchHeight));
    optIdenticalFiles = Make<QRadioButton>(fraMatch, QStringLiteral("optIdenticalFiles"), QStringLiteral("Identical files"),
                                           TwipsRect(360, 360, 1935, 255));
    optSamePicture = Make<QRadioButton>(fraMatch, QStringLiteral("optSamePicture"),
                                        QStringLiteral("Same picture, metadata may differ"), TwipsRect(2400, 360, 3495, 255));
    optSimilarPhotos = Make<QRadioButton>(fraMatch, QStringLiteral("optSimilarPhotos"), QStringLiteral("Similar photos"),
                                          TwipsRect(360, 720, 1935, 255));
    for (QRadioButton* option : {optIdenticalFiles, optSamePicture, optSimilarPhotos}) option->setToolTip(option->text());

    lblSimilarity = Make<QLabel>(fraMatch, QStringLiteral("lblSimilarity"), QStringLiteral("Similarity:"),
                                 TwipsRect(600, 1110, 1095, 255));
    sldSimilarity = new QSlider(Qt::Horizontal, fraMatch);
    sldSimilarity->setObjectName(QStringLiteral("sldSimilarity"));
    sldSimilarity->setGeometry(TwipsRect(1740, 1050, 3300, 375));
    sldSimilarity->setRange(kSimilarityMinimum, kSimilarityMaximum);
    sldSimilarity->setSingleStep(1);
    sldSimilarity->setPageStep(5);
    sldSimilarity->setTickPosition(QSlider::TicksBelow);
    sldSimilarity->setTickInterval(10);
    sldSimilarity->setAccessibleName(QStringLiteral("Similarity"));
    lblSimilarity->setBuddy(sldSimilarity);
    lblSimilarityValue = Make<QLabel>(fraMatch, QStringLiteral("lblSimilarityValue"), QStringLiteral("100 %"),
                                      TwipsRect(5160, 1110, 735, 255));
    lblSimilarityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(sldSimilarity, &QSlider::valueChanged, this, &frmSettings::ShowSimilarity);

    chkTurned = Make<QCheckBox>(fraMatch, QStringLiteral("chkTurned"), QStringLiteral("Also find turned and mirrored copies"),
                                TwipsRect(600, 1500, 5295, 255));
    chkRawAndJpeg = Make<QCheckBox>(fraMatch, QStringLiteral("chkRawAndJpeg"),
                                    QStringLiteral("Treat RAW and JPEG of one shot as duplicates"), TwipsRect(600, 1830, 5295, 255));
    connect(optSimilarPhotos, &QRadioButton::toggled, this, &frmSettings::EnableSimilarControls);

    // From the search options to the match choice, then to the memory of what scans read.
    setTabOrder(chkReadOnlyFiles, optIdenticalFiles);
    setTabOrder(optIdenticalFiles, optSamePicture);
    setTabOrder(optSamePicture, optSimilarPhotos);
    setTabOrder(optSimilarPhotos, sldSimilarity);
    setTabOrder(sldSimilarity, chkTurned);
    setTabOrder(chkTurned, chkRawAndJpeg);
    setTabOrder(chkRawAndJpeg, chkRemember);
}

void frmSettings::ShowSimilarity(int value)
{
    const QString text = QStringLiteral("%1 %").arg(value);
    lblSimilarityValue->setText(text);
    sldSimilarity->setAccessibleDescription(text);
    sldSimilarity->setToolTip(QStringLiteral("Similarity: %1").arg(text));
}

// The threshold and its check boxes mean something only for "Similar photos".
void frmSettings::EnableSimilarControls(bool isEnabled)
{
    for (QWidget* control : {static_cast<QWidget*>(lblSimilarity), static_cast<QWidget*>(sldSimilarity),
                             static_cast<QWidget*>(lblSimilarityValue), static_cast<QWidget*>(chkTurned),
                             static_cast<QWidget*>(chkRawAndJpeg)}) {
        control->setEnabled(isEnabled);
    }
}

void frmSettings::ShowSliderValue(int value)
{
    // No label shows the number; the tool tip and the accessible description do.
    const QString text = QStringLiteral("Max Results: %1").arg(QLocale().toString(value));
    sldMaxResults->setToolTip(text);
    sldMaxResults->setAccessibleDescription(text);
}

ScanOptions frmSettings::Options() const
{
    ScanOptions options;
    options.sldMaxResults = sldMaxResults->value();
    options.optLow = optLow->isChecked();
    options.optModerate = optModerate->isChecked();
    options.optHigh = optHigh->isChecked();
    options.chkCrashProtection = chkCrashProtection->isChecked();
    options.chkZeroByteFiles = chkZeroByteFiles->isChecked();
    options.chkHiddenFiles = chkHiddenFiles->isChecked();
    options.chkReadOnlyFiles = chkReadOnlyFiles->isChecked();
    options.chkRemember = chkRemember->isChecked();
    options.matchMode = optSimilarPhotos->isChecked() ? MatchMode::Similar
                        : optSamePicture->isChecked() ? MatchMode::Picture
                                                      : MatchMode::Exact;
    options.similar.similarity = sldSimilarity->value();
    options.similar.isTurned = chkTurned->isChecked();
    options.similar.isRawAndJpeg = chkRawAndJpeg->isChecked();
    return options;
}

void frmSettings::SetOptions(const ScanOptions& options)
{
    sldMaxResults->setValue(options.sldMaxResults);
    ShowSliderValue(sldMaxResults->value());
    SetChosen(optLow, options.optLow);
    SetChosen(optModerate, options.optModerate);
    SetChosen(optHigh, options.optHigh);
    chkCrashProtection->setChecked(options.chkCrashProtection);
    chkZeroByteFiles->setChecked(options.chkZeroByteFiles);
    chkHiddenFiles->setChecked(options.chkHiddenFiles);
    chkReadOnlyFiles->setChecked(options.chkReadOnlyFiles);
    chkRemember->setChecked(options.chkRemember);
    SetChosen(optIdenticalFiles, options.matchMode == MatchMode::Exact);
    SetChosen(optSamePicture, options.matchMode == MatchMode::Picture);
    SetChosen(optSimilarPhotos, options.matchMode == MatchMode::Similar);
    EnableSimilarControls(options.matchMode == MatchMode::Similar);
    sldSimilarity->setValue(options.similar.similarity);
    ShowSimilarity(sldSimilarity->value());
    chkTurned->setChecked(options.similar.isTurned);
    chkRawAndJpeg->setChecked(options.similar.isRawAndJpeg);
}

void frmSettings::SetRemember(bool isRemember) { chkRemember->setChecked(isRemember); }

// Empties the memory at once: it is not an option that OK or Cancel could take back.
void frmSettings::Forget()
{
    if (forget_) forget_();
}

void frmSettings::ConfirmSettings()
{
    const ScanOptions options = Options();
    ReadScanOptions(options, optionVariables_);

    const auto save = [this](const char* key, const std::string& value) { SaveIni(settingsFolder_, "Settings", key, value); };
    save("sldMaxResults", std::to_string(options.sldMaxResults));
    save("optLow", TrueFalse(options.optLow));
    save("optModerate", TrueFalse(options.optModerate));
    save("optHigh", TrueFalse(options.optHigh));
    save("chkCrashProtection", OneZero(options.chkCrashProtection));
    save("chkZeroByteFiles", OneZero(options.chkZeroByteFiles));
    save("chkHiddenFiles", OneZero(options.chkHiddenFiles));
    save("chkReadOnlyFiles", OneZero(options.chkReadOnlyFiles));
    SaveIni(settingsFolder_, "Cache", "Remember", OneZero(options.chkRemember));
    SaveIni(settingsFolder_, "Match", "Mode", std::string(MatchModeName(options.matchMode)));
    SaveIni(settingsFolder_, "Match", "Similarity", std::to_string(options.similar.similarity));
    SaveIni(settingsFolder_, "Match", "Turned", OneZero(options.similar.isTurned));
    SaveIni(settingsFolder_, "Match", "RawAndJpeg", OneZero(options.similar.isRawAndJpeg));
    accept();
}

}  // namespace tallowmere
