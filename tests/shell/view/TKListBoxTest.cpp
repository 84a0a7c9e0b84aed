#include "shell/view/TKListBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/shell/view/ViewHarness.h"

namespace {

// The list over a plain string model of n rows, shown at 200 x 100.
struct TListFixture {
    bool Ready = (EnsureApplication(), true);
    QStringListModel Model;
    TKListBox List { nullptr };

    explicit TListFixture(int rows)
    {
        QStringList titles;
        for (int i = 0; i < rows; ++i)
            titles << QStringLiteral("title %1").arg(i);
        Model.setStringList(titles);
        List.setModel(&Model);
        List.resize(200, 100);
        List.show();
        QApplication::processEvents();
    }
    int Height() const { return List.visualRect(Model.index(0, 0)).height(); }
};

} // namespace

// Rows stand at their number times one height, before and after rows arrive above the ones
// shown, and a point maps back to its row.
TEST(TKListBox, RowsStandAtEqualStepsThroughInsertsAndScrolling)
{
    TListFixture f(1000);
    const int h = f.Height();
    ASSERT_GT(h, 0);
    f.List.scrollTo(f.Model.index(500, 0), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(f.List.visualRect(f.Model.index(500, 0)).top(), 0);
    EXPECT_EQ(f.List.visualRect(f.Model.index(501, 0)).top(), h);
    EXPECT_EQ(f.List.indexAt(QPoint(5, h + h / 2)).row(), 501);
    f.Model.insertRows(10, 3);
    EXPECT_EQ(f.List.verticalScrollBar()->maximum(), 1003 * h - f.List.viewport()->height());
    EXPECT_EQ(f.List.indexAt(QPoint(5, h / 2)).row(), 500); // the scroll position is kept
    f.Model.removeRows(0, 900);
    EXPECT_LE(f.List.verticalScrollBar()->maximum(), 103 * h);
    EXPECT_FALSE(f.List.indexAt(QPoint(5, 200 * h)).isValid());
}

TEST(TKListBox, KeysAndClicksChooseRowsAndSayWhichByUser)
{
    TListFixture f(50);
    QSignalSpy chosen(&f.List, &TKListBox::UserSelected);
    f.List.SetSelectedIndex(3);
    EXPECT_EQ(f.List.SelectedIndex(), 3);
    EXPECT_EQ(chosen.count(), 0); // the program's choice sends nothing
    f.List.setFocus();
    QTest::keyClick(&f.List, Qt::Key_Down);
    EXPECT_EQ(f.List.SelectedIndex(), 4);
    QTest::keyClick(&f.List, Qt::Key_End);
    EXPECT_EQ(f.List.SelectedIndex(), 49);
    EXPECT_TRUE(f.List.viewport()->rect().contains(f.List.visualRect(f.Model.index(49, 0))));
    QTest::keyClick(&f.List, Qt::Key_Home);
    EXPECT_EQ(f.List.SelectedIndex(), 0);
    const QRect second = f.List.visualRect(f.Model.index(1, 0));
    QTest::mouseClick(f.List.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(f.List.SelectedIndex(), 1);
    ASSERT_EQ(chosen.count(), 4);
    EXPECT_EQ(chosen.last().at(0).toInt(), 1);
}
