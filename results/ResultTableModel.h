#pragma once
// The results list as a Qt table model: a thin adapter over ResultList that answers data() by
// role (check box, band colour, grey struck-through managed rows) and never sorts. Changes go
// through its calls so that the view hears of them in ranges; a load and Clear Resolved reset it.

#include <QAbstractTableModel>
#include <QFont>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "results/ResultRow.h"

namespace tallowmere {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultTableModel(QObject* parent = nullptr);

    const ResultList& List() const { return list_; }

    // The Fix command's new rows, or none; the view is reset once.
    void Load(ResultList list);
    void Clear();

    void SelectAll();
    void SelectNone();
    void SelectAllDuplicates();
    // Clear Resolved; returns how many rows left the list.
    std::size_t ClearResolved();
    // A file command dealt with the row's file; false when the position is outside the list.
    bool MarkManaged(std::size_t position);
    // The row the view's current index is on; negative for none.
    void SetFocusedRow(int64_t position);
    // Changes ticks or marks of many rows at once (a batch file command) and tells the view in
    // one range. The change must keep the rows; should it not, the view is reset.
    void UpdateRows(const std::function<void(ResultList&)>& change);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the check box of an unmanaged row can be set; a change raises rowChecked.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The check event: the user ticked or unticked the box of a row.
    void rowChecked(int row, bool isChecked);

private:
    bool IsCell(const QModelIndex& index) const;
    void ChecksChanged();
    void RowsChanged(int first, int last);

    ResultList list_;
    QFont managedFont_;
};

}  // namespace tallowmere
