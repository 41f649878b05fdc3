#include "shell/Step3Placeholder.h"

#include "widgets/Colours.h"

namespace tallowmere {

Step3Placeholder::Step3Placeholder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picStep3"));
    FillWith(*this, Qt::white);
}

}  // namespace tallowmere
