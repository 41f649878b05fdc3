/*
 * Adapts a ResultList to Qt's table model. The view reads cells through data(), flags() and
 * headerData(), and ticks boxes through setData(). Every change to the rows goes through the
 * model's own calls: a load or Clear Resolved resets the model, while ticking or marking rows
 * emits dataChanged over the rows touched. Those calls delegate the row logic to the Selection and
 * ClearResolved functions.
 */
#include "results/ResultTableModel.h"

#include <QBrush>
#include <QColor>
#include <climits>
#include <string_view>
#include <utility>

#include "results/ClearResolved.h"
#include "results/Selection.h"

namespace tallowmere {

namespace {

QString TextOf(std::string_view text)
{
    // File names are bytes; text that is not UTF-8 shows replacement characters.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name, folder and full path are converted straight from views into the row's path; every
// other column goes through CellText.
QString CellQString(const ResultRow& row, ResultColumn column)
{
    switch (column) {
    case ResultColumn::FileName: return TextOf(row.FileName());
    case ResultColumn::Path: return TextOf(row.FolderPath());
    case ResultColumn::FullPath: return TextOf(row.fullPath);
    default: return TextOf(CellText(row, column));
    }
}

QColor ColourOf(Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The application's default font with strike-out, returned as the font of managed rows.
    managedFont_.setStrikeOut(true);
}

void ResultTableModel::Load(ResultList list)
{
    // Every row is replaced, so the view discards its indexes and selection with the reset.
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

void ResultTableModel::Clear()
{
    Load(ResultList());
}

void ResultTableModel::SelectAll()
{
    tallowmere::SelectAll(list_);
    // Only ticks change, so only column 0's check state is reported, across every row.
    ChecksChanged();
}

void ResultTableModel::SelectNone()
{
    tallowmere::SelectNone(list_);
    ChecksChanged();
}

void ResultTableModel::SelectAllDuplicates()
{
    tallowmere::SelectAllDuplicates(list_);
    ChecksChanged();
}

std::size_t ResultTableModel::ClearResolved()
{
    // Rows leave the list, so a reset is needed; a dataChanged range could not describe the
    // removal.
    beginResetModel();
    const std::size_t removed = tallowmere::ClearResolved(list_);
    endResetModel();
    return removed;
}

bool ResultTableModel::MarkManaged(std::size_t position)
{
    if (!tallowmere::MarkManaged(list_, position)) return false;
    // The whole row is repainted because marking it changes its text colour and font and removes
    // its check box.
    RowsChanged(static_cast<int>(position), static_cast<int>(position));
    return true;
}

void ResultTableModel::SetFocusedRow(int64_t position)
{
    // The position is only stored; the view is not told and nothing is emitted.
    list_.focusedRow = position;
}

void ResultTableModel::UpdateRows(const std::function<void(ResultList&)>& change)
{
    const std::size_t count = list_.rows.size();
    change(list_);
    if (list_.rows.size() != count) {
        beginResetModel();
        endResetModel();
        return;
    }
    // On an empty list this passes 0 and -1, which RowsChanged ignores.
    RowsChanged(0, rowCount() - 1);
}

void ResultTableModel::ChecksChanged()
{
    // Without this guard, index(-1, 0) on an empty list would give an invalid end index.
    if (list_.rows.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ResultTableModel::RowsChanged(int first, int last)
{
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, kResultColumnCount - 1));
}

bool ResultTableModel::IsCell(const QModelIndex& index) const
{
    // Indexes from another model are rejected, as are rows past the end of the list.
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < kResultColumnCount;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    // The row count is capped at INT_MAX because Qt counts rows as int.
    return list_.rows.size() < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(list_.rows.size()) : INT_MAX;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!IsCell(index)) return {};
    const ResultRow& row = list_.rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<ResultColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return CellQString(row, column);
    case Qt::CheckStateRole:
        // A managed row has no check box; its flag is kept but not shown.
        if (column != ResultColumn::Check || row.isManaged) return {};
        return static_cast<int>(row.isChecked ? Qt::Checked : Qt::Unchecked);
    case Qt::BackgroundRole:
        // Cells 5 to 7 take the data band and the visible cells take the visible band, as
        // ResultRow::Band decides.
        return QBrush(ColourOf(BandRgb(row.Band(column))));
    case Qt::ForegroundRole:
        return row.isManaged ? ColourOf(kManagedTextRgb) : QColor(Qt::black);
    case Qt::FontRole:
        return row.isManaged ? QVariant(managedFont_) : QVariant();
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool isCaption = orientation == Qt::Horizontal && role == Qt::DisplayRole;
    // Vertical headers and roles other than display fall back to Qt's defaults.
    if (!isCaption || section < 0 || section >= kResultColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromLatin1(kResultColumns[static_cast<std::size_t>(section)].caption);
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    if (!IsCell(index)) return Qt::NoItemFlags;
    Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const bool isCheckable = index.column() == static_cast<int>(ResultColumn::Check) &&
                             !list_.rows[static_cast<std::size_t>(index.row())].isManaged;
    if (isCheckable) itemFlags |= Qt::ItemIsUserCheckable;
    return itemFlags;
}

bool ResultTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() rejects invalid indexes, columns other than the check column, and managed rows, so
    // this single test guards the row access below.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
    ResultRow& row = list_.rows[static_cast<std::size_t>(index.row())];
    const bool isChecked = value.toInt() == Qt::Checked;
    // Setting the state it already has succeeds without emitting anything, so rowChecked fires
    // only on a real change.
    if (row.isChecked == isChecked) return true;
    row.isChecked = isChecked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // rowChecked is emitted after dataChanged, so the view has already redrawn the box when
    // listeners hear of the tick.
    emit rowChecked(index.row(), isChecked);
    return true;
}

}  // namespace tallowmere
