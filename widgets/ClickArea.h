#pragma once
// A transparent click area over artwork (the web links of the splash and About windows).

#include <QAbstractButton>

namespace tallowmere {

class ClickArea : public QAbstractButton {
    Q_OBJECT
public:
    ClickArea(const QString& toolTip, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tallowmere
