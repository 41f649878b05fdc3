#pragma once
// "Compare with the First File of the Group": a file and the first file of its group side by side
// at one scale, each with its dimensions, file size, date taken, format and path. From the
// keyboard: Space flicks between the two in one pane, S puts them side by side again, Z toggles
// 100 % at the same place in both, the arrow keys move that place, Escape closes. The pictures
// come from the decoder helpers (ComparePhotos); nothing is decoded in this process.

#include <QDialog>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>

#include "results/ComparePhotos.h"

class QLabel;

namespace tallowmere {

class ComparePane;
class ElidedLabel;

class CompareView : public QDialog {
    Q_OBJECT
public:
    // files[0]: the file compared, files[1]: the group's first file. helperCommand: the decoder helper.
    // decimalSeparator: of the file sizes, as the list writes them.
    CompareView(const std::array<ComparedFile, 2>& files, const QStringList& helperCommand, char decimalSeparator,
                QWidget* parent = nullptr);

    // The side shown alone after Space (0 or 1); -1 while both are side by side.
    int ShownAlone() const { return shownAlone_; }
    bool IsActualSize() const { return isActualSize_; }
    QPointF Centre() const { return centre_; }
    // The pictures that have arrived, 0 to 2.
    int LoadedCount() const { return loaded_; }

signals:
    // Both photos have arrived (read or not).
    void photosLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPhoto(int side, const ComparedPhoto& photo);
    void Flick();
    void ShowSideBySide();
    void ToggleActualSize();
    void Move(double dx, double dy);
    // Puts the photos, texts and accessible names into the panes for the present mode.
    void Refresh();

    std::array<ComparedFile, 2> files_;
    std::array<ComparedPhoto, 2> photos_;
    std::array<QString, 2> facts_;
    std::array<ComparePane*, 2> panes_{};
    std::array<QLabel*, 2> headings_{};
    std::array<QLabel*, 2> details_{};
    std::array<ElidedLabel*, 2> paths_{};
    ComparePhotos* loader_;
    int shownAlone_ = -1;
    bool isActualSize_ = false;
    QPointF centre_{0.5, 0.5};
    int loaded_ = 0;
    char decimalSeparator_;
};

// The lines under a photo: "Dimensions: 4000 x 3000", "File size: 2.31 MB", "Taken: " and the
// date, "Format: JPEG"; "unknown" for what the photo does not tell.
QString CompareFactsText(const ComparedPhoto& photo, uint64_t fileSize, char decimalSeparator = '.');

}  // namespace tallowmere
