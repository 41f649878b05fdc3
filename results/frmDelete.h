#pragma once
// "Delete Duplicate Files": the confirmation before a deletion, with its two ways (to the recycle
// bin or permanently). Each opening is a new dialog, so it always opens on the recycle bin.

#include <QDialog>

#include "results/DeleteMode.h"

class QLabel;

namespace tallowmere {

class frmImage;
class PictureButton;

class frmDelete : public QDialog {
    Q_OBJECT
public:
    explicit frmDelete(const frmImage& images, QWidget* parent = nullptr);

    // strDeleteMode: the way chosen so far.
    DeleteMode Mode() const { return deleteMode_; }
    void ChooseRecycleBin();
    void ChooseDeletePermanently();

private:
    PictureButton* MakePicture(const QString& objectName, const QString& picture, const QString& toolTip);
    QLabel* MakeLabel(const QString& objectName, const QString& text);
    void ShowOptionMarks();

    const frmImage& images_;
    DeleteMode deleteMode_ = DeleteMode::Recycle;
    PictureButton* imgRecycle = nullptr;
    PictureButton* imgDelete = nullptr;
    PictureButton* imgRecycleBin = nullptr;
    PictureButton* imgDeletePermanently = nullptr;
};

}  // namespace tallowmere
