// The results table model: roles, the check event, change ranges, and a real view over it.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QtTest>

#include "results/LoadResults.h"
#include "results/ResultListView.h"
#include "results/ResultTableModel.h"

using tallowmere::BuildResultList;
using tallowmere::DuplicateEntry;
using tallowmere::ResultColumn;
using tallowmere::ResultTableModel;

namespace {

// These are the colours expected for the White band, the Blue band and the text of managed rows.
const QColor kWhite(255, 255, 255);
const QColor kBlue(224, 237, 255);
const QColor kGrey(120, 120, 120);

// Group 0 with three files, group 1 with two.
std::vector<DuplicateEntry> FiveFiles()
{
    // Each folder holds one file of each group and the folders are already in order, so the load
    // keeps this order. 2048 bytes shows as "2.00 KB".
    return {{"/a/1.jpg", 10, 0}, {"/b/1.jpg", 10, 0}, {"/c/1.jpg", 10, 0}, {"/a/2.jpg", 2048, 1},
            {"/b/2.jpg", 2048, 1}};
}

// The Qt calls take plain column numbers, so each enum value is cast to its position.
int Col(ResultColumn column)
{
    return static_cast<int>(column);
}

// A model that would sort when asked, and notes each request.
class SortRecordingModel : public ResultTableModel {
public:
    // Notes each requested column instead of sorting, so any call to sort from the view shows up
    // in the list.
    void sort(int column, Qt::SortOrder) override { sortedColumns << column; }
    QList<int> sortedColumns;
};

}  // namespace

class ResultTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void StaysConsistentThroughEveryChange()
    {
        ResultTableModel model;
        // The tester checks the model's signals against its data after every step that follows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Load(BuildResultList(FiveFiles()));
        model.SelectAll();
        model.MarkManaged(1);
        model.UpdateRows([](tallowmere::ResultList& list) { list.rows[2].isManaged = true; });
        // Rows 1 and 2 are managed, which leaves group 0 with one unmanaged file. Group 0
        // therefore goes, and group 1's two rows stay.
        model.ClearResolved();
        QCOMPARE(model.rowCount(), 2);
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void CaptionsAndCellTexts()
    {
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        QCOMPARE(model.columnCount(), 11);
        // Column 0 has a single space as its caption.
        const QStringList captions = {" ",       "File Name", "Path",  "Group",      "Size",      "SizeByte",
                                      "Full Path", "Managed", "Match", "Similarity", "Dimensions"};
        for (int c = 0; c < 11; ++c) QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
        // Row 3 is /a/2.jpg, the first file of group 1.
        const QStringList cells = {"", "2.jpg", "/a/", "1", "2.00 KB", "2048", "/a/2.jpg", "No", "Identical", "100 %", ""};
        for (int c = 0; c < 11; ++c) QCOMPARE(model.data(model.index(3, c)).toString(), cells[c]);
    }

    void MatchColumnTellsSamePictureGroupsAndTakesItsWidthFromPath()
    {
        std::vector<DuplicateEntry> entries = FiveFiles();
        for (DuplicateEntry& entry : entries) {
            if (entry.group == 1) entry.match = tallowmere::GroupMatch::SamePicture;
        }
        ResultTableModel model;
        model.Load(BuildResultList(entries));
        const int match = Col(ResultColumn::Match);
        QCOMPARE(model.data(model.index(0, match)).toString(), QStringLiteral("Identical"));
        QCOMPARE(model.data(model.index(3, match)).toString(), QStringLiteral("Same picture"));
        // Row 3 belongs to group 1, so its cells are on the Blue band.
        QCOMPARE(model.data(model.index(3, match), Qt::BackgroundRole).value<QBrush>().color(), kBlue);

        tallowmere::ResultListView view(model, nullptr);
        view.SetupResultColumns();
        view.SetPathColumnWidth(400);
        QVERIFY(view.isColumnHidden(match));
        // The Match column starts hidden. The width Path ends up with is read back rather than
        // taken to be the 400 passed.
        const int pathAlone = view.columnWidth(Col(ResultColumn::Path));
        view.ShowMatchColumn(true);
        QVERIFY(!view.isColumnHidden(match));
        QCOMPARE(view.columnWidth(match), 90);
        // The Match column's 90 pixels come out of the Path column.
        QCOMPARE(view.columnWidth(Col(ResultColumn::Path)), pathAlone - 90);
        view.SetPathColumnWidth(500);  // a resize of the window keeps the Match column's share
        QCOMPARE(view.columnWidth(Col(ResultColumn::Path)), pathAlone + 100 - 90);
        view.ShowMatchColumn(false);
        QCOMPARE(view.columnWidth(Col(ResultColumn::Path)), pathAlone + 100);
    }

    void SimilarColumnsShowAfterASimilarScanAndTakeTheirWidthFromPath()
    {
        std::vector<DuplicateEntry> entries = FiveFiles();
        for (DuplicateEntry& entry : entries) {
            entry.match = tallowmere::GroupMatch::Similar;
            entry.similarity = 91, entry.width = 4000, entry.height = 3000;
        }
        ResultTableModel model;
        model.Load(BuildResultList(entries));
        const int similarity = Col(ResultColumn::Similarity);
        const int dimensions = Col(ResultColumn::Dimensions);
        QCOMPARE(model.data(model.index(3, similarity)).toString(), QStringLiteral("91 %"));
        QCOMPARE(model.data(model.index(3, dimensions)).toString(), QStringLiteral("4000 x 3000"));
        QCOMPARE(model.data(model.index(3, dimensions), Qt::BackgroundRole).value<QBrush>().color(), kBlue);

        tallowmere::ResultListView view(model, nullptr);
        view.SetupResultColumns();
        view.SetPathColumnWidth(600);
        QVERIFY(view.isColumnHidden(similarity) && view.isColumnHidden(dimensions));
        const int pathAlone = view.columnWidth(Col(ResultColumn::Path));
        view.ShowMatchColumn(true);
        view.ShowSimilarColumns(true);
        QVERIFY(!view.isColumnHidden(similarity) && !view.isColumnHidden(dimensions));
        // Wide enough for their longest texts in the list's font.
        const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        QVERIFY(view.columnWidth(similarity) >= view.fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + margins);
        QVERIFY(view.columnWidth(dimensions) >= view.fontMetrics().horizontalAdvance(QStringLiteral("88888 x 88888")) + margins);
        // Each column also has a floor: 64 pixels for similarity and 88 for dimensions.
        QVERIFY(view.columnWidth(similarity) >= 64 && view.columnWidth(dimensions) >= 88);
        // Together, the three extra columns take exactly the width that Path gives up.
        const int taken = view.columnWidth(Col(ResultColumn::Match)) + view.columnWidth(similarity) + view.columnWidth(dimensions);
        QCOMPARE(view.columnWidth(Col(ResultColumn::Path)), pathAlone - taken);
        view.SetPathColumnWidth(700);  // a resize of the window keeps their share
        QCOMPARE(view.columnWidth(Col(ResultColumn::Path)), pathAlone + 100 - taken);
        // Left to right, the columns run Match, Similarity, Dimensions.
        QVERIFY(view.columnViewportPosition(similarity) > view.columnViewportPosition(Col(ResultColumn::Match)));
        QVERIFY(view.columnViewportPosition(dimensions) > view.columnViewportPosition(similarity));

        // A later byte scan hides them and Path takes their width back.
        view.ShowSimilarColumns(false);
        view.ShowMatchColumn(false);
        QCOMPARE(view.columnWidth(Col(ResultColumn::Path)), pathAlone + 100);
    }

    void NamesThatAreNotUtf8ShowReplacementCharacters()
    {
        ResultTableModel model;
        model.Load(BuildResultList({{"/p/\xff.jpg", 1, 0}, {"/q/x.jpg", 1, 0}}));
        // Invalid bytes in a name appear as the Unicode replacement character U+FFFD.
        QCOMPARE(model.data(model.index(0, Col(ResultColumn::FileName))).toString(), QString::fromUtf8("\uFFFD.jpg"));
    }

    void CheckBoxOnlyInColumnZeroOfUnmanagedRows()
    {
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        // Row 0 is the original and starts unticked, while row 1 starts ticked. Only column 0
        // offers a check state.
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!model.data(model.index(1, 1), Qt::CheckStateRole).isValid());
        QVERIFY(model.flags(model.index(1, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(1, 1)) & Qt::ItemIsUserCheckable));

        model.MarkManaged(1);
        // A managed row shows no box and cannot be ticked.
        QVERIFY(!model.data(model.index(1, 0), Qt::CheckStateRole).isValid());
        QVERIFY(!(model.flags(model.index(1, 0)) & Qt::ItemIsUserCheckable));
        QVERIFY(model.List().rows[1].isChecked);  // kept, only hidden
    }

    void ManagedRowsAreGreyAndStruckThrough()
    {
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        model.MarkManaged(2);
        // The first eight columns are checked. The managed row is grey and struck through, while
        // the unmanaged row 0 stays black and plain.
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(model.data(model.index(2, c), Qt::ForegroundRole).value<QColor>(), kGrey);
            QVERIFY(model.data(model.index(2, c), Qt::FontRole).value<QFont>().strikeOut());
            QCOMPARE(model.data(model.index(0, c), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
            QVERIFY(!model.data(model.index(0, c), Qt::FontRole).value<QFont>().strikeOut());
        }
        QCOMPARE(model.data(model.index(2, Col(ResultColumn::Managed))).toString(), QString("Yes"));
    }

    void BandsPerCellBeforeAndAfterClearResolved()
    {
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        const auto background = [&](int row, int column) {
            return model.data(model.index(row, column), Qt::BackgroundRole).value<QBrush>().color();
        };
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(background(0, c), kWhite);
            QCOMPARE(background(3, c), kBlue);
        }
        // Group 0 resolves entirely: group 1 is now the first shown, white in cells 0 to 4.
        model.MarkManaged(1);
        model.MarkManaged(2);
        // All three rows of group 0 go, because row 0 is its only unmanaged file.
        QCOMPARE(model.ClearResolved(), std::size_t{3});
        QCOMPARE(model.rowCount(), 2);
        // The survivor /a/2.jpg is now first. Cells 0 to 4 follow the visible band, which restarts
        // at White. Cells 5 to 7 keep the data band as loaded, which is Blue.
        for (int c = 0; c < 5; ++c) QCOMPARE(background(0, c), kWhite);
        for (int c = 5; c < 8; ++c) QCOMPARE(background(0, c), kBlue);
        // The group number is kept and is not renumbered.
        QCOMPARE(model.data(model.index(0, Col(ResultColumn::Group))).toString(), QString("1"));
    }

    void TickingABoxRaisesTheCheckEvent()
    {
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        QSignalSpy checked(&model, &ResultTableModel::rowChecked);
        QSignalSpy changed(&model, &ResultTableModel::dataChanged);
        // Row 0 starts unticked. Setting its box emits rowChecked once, with the row and the new
        // state, and dataChanged once.
        QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.List().rows[0].isChecked);
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.at(0).at(0).toInt(), 0);
        QCOMPARE(checked.at(0).at(1).toBool(), true);
        QCOMPARE(changed.count(), 1);

        // A managed row's box cannot be set, nor any other role or column.
        model.MarkManaged(1);
        // The managed row, another column and the edit role are all refused. None of them changes
        // a tick or emits rowChecked.
        QVERIFY(!model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(2, 1), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(2, 0), "x", Qt::EditRole));
        QVERIFY(model.List().rows[1].isChecked);
        QCOMPARE(checked.count(), 1);
    }

    void ChangesReachTheViewInRanges()
    {
        std::vector<DuplicateEntry> entries;
        // 1000 files in 500 groups of two.
        for (int i = 0; i < 1000; ++i) entries.push_back({"/f/" + std::to_string(i), 9, i / 2});
        ResultTableModel model;
        model.Load(BuildResultList(entries));
        QSignalSpy changed(&model, &ResultTableModel::dataChanged);
        QSignalSpy reset(&model, &ResultTableModel::modelReset);

        model.SelectAll();
        model.SelectNone();
        model.SelectAllDuplicates();
        // Each bulk selection emits one dataChanged covering rows 0 to 999 of column 0 alone, not
        // one signal per row.
        QCOMPARE(changed.count(), 3);
        for (const QList<QVariant>& signal : changed) {
            QCOMPARE(signal.at(0).toModelIndex(), model.index(0, 0));
            QCOMPARE(signal.at(1).toModelIndex(), model.index(999, 0));
        }

        changed.clear();
        model.MarkManaged(7);
        QCOMPARE(changed.count(), 1);
        // Marking one row managed refreshes every column of that row, since text, colour and font
        // all change.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(7, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(7, tallowmere::kResultColumnCount - 1));

        changed.clear();
        model.UpdateRows([](tallowmere::ResultList& list) {
            for (auto& row : list.rows) row.isManaged = true;
        });
        // UpdateRows reports even a change to every row as one dataChanged, without a model reset.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    void NoSorting()
    {
        // The model keeps the rows in the order loaded when asked to sort.
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        // Sorting is asked for twice, on two columns.
        model.sort(Col(ResultColumn::FileName), Qt::DescendingOrder);
        model.sort(Col(ResultColumn::Path), Qt::DescendingOrder);
        const QStringList paths = {"/a/1.jpg", "/b/1.jpg", "/c/1.jpg", "/a/2.jpg", "/b/2.jpg"};
        for (int r = 0; r < 5; ++r) QCOMPARE(model.data(model.index(r, Col(ResultColumn::FullPath))).toString(), paths[r]);

        // The results list never asks: not when it is set up, not on a click on a column caption.
        SortRecordingModel recording;
        recording.Load(BuildResultList(FiveFiles()));
        tallowmere::ResultListView view(recording, nullptr);
        view.SetupResultColumns();
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView& header = *view.horizontalHeader();
        for (int column = 0; column < tallowmere::kResultColumnCount; ++column) {
            if (view.isColumnHidden(column)) continue;
            // Clicks the middle of each visible caption.
            const QPoint caption(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
            QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, caption);
        }
        // The view never called sort and shows no sort indicator.
        QCOMPARE(recording.sortedColumns, QList<int>{});
        QVERIFY(!header.isSortIndicatorShown());
    }

    void TheViewTicksByKeyAndByClick()
    {
        ResultTableModel model;
        model.Load(BuildResultList(FiveFiles()));
        QTableView view;
        view.setModel(&model);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy checked(&model, &ResultTableModel::rowChecked);
        view.setCurrentIndex(model.index(0, 0));
        // Space on the focused check cell ticks row 0, which started unticked.
        QTest::keyClick(view.viewport(), Qt::Key_Space);
        QCOMPARE(checked.count(), 1);
        QVERIFY(model.List().rows[0].isChecked);

        // A click on the box of a ticked row unticks it.
        const QRect cell = view.visualRect(model.index(1, 0));
        // Aims inside the check box by taking half the indicator width plus 3 pixels from the
        // cell's left edge. Row 1 starts ticked, so the click unticks it.
        const QPoint box(cell.left() + view.style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3, cell.center().y());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box);
        QCOMPARE(checked.count(), 2);
        QVERIFY(!model.List().rows[1].isChecked);
    }
};

QTEST_MAIN(ResultTableModelTest)
#include "ResultTableModelTest.moc"
