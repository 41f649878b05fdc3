#pragma once
// Draws an entry of the formats list in two tidy columns: the pattern, then "-  " and the
// description, whatever tabs the entry's text holds between them. A click anywhere on an entry
// toggles its check mark.

#include <QStyledItemDelegate>

namespace tallowmere {

class FormatListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace tallowmere
