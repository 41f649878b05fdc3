#pragma once
// Step 3, picStep3: the white working area where the duplicates will be managed.

#include <QWidget>

namespace tallowmere {

class Step3Placeholder : public QWidget {
    Q_OBJECT
public:
    explicit Step3Placeholder(QWidget* parent);
};

}  // namespace tallowmere
