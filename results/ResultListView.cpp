#include "results/ResultListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>
#include <array>

#include "results/ResultRow.h"
#include "results/ResultTableModel.h"

namespace tallowmere {

namespace {

// The widest texts of the Size column: the longest byte count and the longest figure of a unit.
const QStringList kWidestSizes = {QStringLiteral("1023 bytes"), QStringLiteral("999.99 TB")};

// The columns that follow Size after a picture scan; each one shown takes its width from Path.
constexpr std::array kPictureColumns = {ResultColumn::Match, ResultColumn::Similarity, ResultColumn::Dimensions};

bool IsPictureColumn(int column)
{
    return std::find(kPictureColumns.begin(), kPictureColumns.end(), static_cast<ResultColumn>(column)) != kPictureColumns.end();
}

}  // namespace

ResultListView::ResultListView(ResultTableModel& model, QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("rptDuplicate"));
    setModel(&model);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // The list can make a row current without selecting it (when it takes the focus after a
        // load): the focused row is always the one drawn selected, since the commands act on it.
        if (current.isValid() && !selectionModel()->isRowSelected(current.row(), QModelIndex())) {
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        emit focusedRowChanged(current.isValid() ? current.row() : -1);
    });
}

void ResultListView::SetupResultColumns()
{
    // No wording of the grid's own, no editing, no sorting; rows of one fixed height so that
    // several hundred thousand of them lay out at once.
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setMinimumSectionSize(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < kResultColumnCount; ++column) {
        const int width = kResultColumns[static_cast<std::size_t>(column)].width;
        columns->resizeSection(column, width);
        setColumnHidden(column, width == 0 || IsPictureColumn(column));
    }
    columns->resizeSection(static_cast<int>(ResultColumn::Size), SizeColumnWidth());
    columns->resizeSection(static_cast<int>(ResultColumn::Similarity), FittingWidth(ResultColumn::Similarity, {QStringLiteral("100 %")}));
    columns->resizeSection(static_cast<int>(ResultColumn::Dimensions),
                           FittingWidth(ResultColumn::Dimensions, {QStringLiteral("88888 x 88888")}));
}

int ResultListView::FittingWidth(ResultColumn column, const QStringList& widest) const
{
    // A cell's text keeps a margin on each side and the grid line takes a pixel.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    int fitting = kResultColumns[static_cast<std::size_t>(column)].width;
    for (const QString& text : widest) fitting = std::max(fitting, fontMetrics().horizontalAdvance(text) + margins);
    return fitting;
}

int ResultListView::SizeColumnWidth() const
{
    return FittingWidth(ResultColumn::Size, kWidestSizes);
}

void ResultListView::SetPathColumnWidth(int pixels)
{
    // The pixels the Size column needs beyond its design width come out of the Path column.
    const int sizeExtra =
        columnWidth(static_cast<int>(ResultColumn::Size)) - kResultColumns[static_cast<std::size_t>(ResultColumn::Size)].width;
    pathPixels_ = pixels;
    int pictureWidth = 0;
    for (const ResultColumn column : kPictureColumns) {
        if (!isColumnHidden(static_cast<int>(column))) pictureWidth += columnWidth(static_cast<int>(column));
    }
    horizontalHeader()->resizeSection(static_cast<int>(ResultColumn::Path), std::max(pixels - sizeExtra - pictureWidth, 0));
}

void ResultListView::ShowMatchColumn(bool isShown)
{
    ShowColumn(ResultColumn::Match, isShown);
}

void ResultListView::ShowSimilarColumns(bool isShown)
{
    ShowColumn(ResultColumn::Similarity, isShown);
    ShowColumn(ResultColumn::Dimensions, isShown);
}

void ResultListView::ShowColumn(ResultColumn column, bool isShown)
{
    const int section = static_cast<int>(column);
    if (isColumnHidden(section) != isShown) return;
    setColumnHidden(section, !isShown);
    const int designPath = kResultColumns[static_cast<std::size_t>(ResultColumn::Path)].width;
    SetPathColumnWidth(pathPixels_ >= 0 ? pathPixels_ : designPath + columnWidth(static_cast<int>(ResultColumn::Size)) -
                                                            kResultColumns[static_cast<std::size_t>(ResultColumn::Size)].width);
}

int ResultListView::FocusedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ResultListView::SetFocusedRow(int row)
{
    setCurrentIndex(model()->index(row, static_cast<int>(ResultColumn::FileName)));
}

void ResultListView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    emit mouseButton(event->button(), event->globalPosition().toPoint());
}

void ResultListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit deleteKeyPressed();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The desktops' other context-menu key.
        event->accept();
        emit menuKeyPressed(FocusedRowMenuPlace());
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button has opened the menu already, from its press.
    if (event->reason() != QContextMenuEvent::Keyboard) return;
    event->accept();
    emit menuKeyPressed(FocusedRowMenuPlace());
}

QPoint ResultListView::FocusedRowMenuPlace() const
{
    const QRect focused = visualRect(currentIndex());
    return viewport()->mapToGlobal(focused.isValid() ? focused.bottomLeft() : QPoint(0, 0));
}

}  // namespace tallowmere
