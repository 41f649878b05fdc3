#pragma once
// The results list rptDuplicate: a table over the ResultTableModel that shows the rows one for
// one (no sorting, no header clicks), one focused row, the check box in column 0, and the three
// data columns hidden. Tells the panel of the focused row and of every mouse button used on it.

#include <QPoint>
#include <QStringList>
#include <QTableView>

#include "results/ResultRow.h"

namespace tallowmere {

class ResultTableModel;

class ResultListView : public QTableView {
    Q_OBJECT
public:
    ResultListView(ResultTableModel& model, QWidget* parent);

    // SetupResultColumns: captions and widths of the columns, once at start-up.
    void SetupResultColumns();
    // The Path column takes the pixels given, less what the Size column needs beyond its design width
    // and, when shown, the widths of the Match, Similarity and Dimensions columns.
    void SetPathColumnWidth(int pixels);
    // Shows the Match column (after a scan for the same picture) or hides it (a byte scan, where every
    // group is identical); the Path column gives up or takes back its width.
    void ShowMatchColumn(bool isShown);
    // Shows the Similarity and Dimensions columns (after a scan for similar photos) or hides them;
    // the Path column gives up or takes back their width.
    void ShowSimilarColumns(bool isShown);
    // Wide enough for the longest size text in the list's font.
    int SizeColumnWidth() const;
    // The focused row's position; negative for none.
    int FocusedRow() const;
    // Makes the row current, drawn selected.
    void SetFocusedRow(int row);

signals:
    // The selection moved to another row, which became the focused row (negative: none).
    void focusedRowChanged(int row);
    // A mouse button was pressed on the list; the focused row has already moved under it.
    void mouseButton(Qt::MouseButton button, QPoint globalPosition);
    // The context-menu key (or Shift+F10) was pressed on the list: the menu belongs at the place given.
    void menuKeyPressed(QPoint globalPosition);
    // Del was pressed on the list.
    void deleteKeyPressed();

protected:
    // Below the focused row's left edge, where a menu opened from the keyboard belongs.
    QPoint FocusedRowMenuPlace() const;

    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The column's design width, or wider when one of the texts needs more in the list's font.
    int FittingWidth(ResultColumn column, const QStringList& widest) const;
    void ShowColumn(ResultColumn column, bool isShown);

    int pathPixels_ = -1;  // as last given to SetPathColumnWidth; negative: the design width
};

}  // namespace tallowmere
