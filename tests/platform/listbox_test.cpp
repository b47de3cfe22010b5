// Two-column list lines ("text TAB url"): the second column starts past the longest first
// column, so no row loses its URL, and the list scrolls to the end of the longest one.
#include "platform/Controls.h"
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

TEST(ListBox, SecondColumnStartsPastTheLongestFirstColumn)
{
    TListBox box;
    box.setTabStops({1, 120, 0});
    box.resize(300, 200);
    const QStringList lines = {
        QStringLiteral(" 1.  短い\thttp://127.0.0.1/a.html"),
        QStringLiteral("12.  とても長いタイトルの項目で、最初の列が決められたタブ位置を越えるもの\thttp://127.0.0.1/long/page.html"),
        QStringLiteral(" 3.  中くらいの長さ\thttp://127.0.0.1/c.html"),
    };
    box.setLines(lines);
    const QFontMetrics fm = box.fontMetrics();
    const int widest = fm.horizontalAdvance(lines[1].section(QLatin1Char('\t'), 0, 0));
    ASSERT_GT(widest, 120);
    EXPECT_GT(box.secondColumnStart(), widest);
    for (int i = 0; i < box.count(); ++i) {
        const QString url = lines[i].section(QLatin1Char('\t'), 1);
        const QSize hint = box.itemDelegate()->sizeHint(QStyleOptionViewItem(), box.model()->index(i, 0));
        EXPECT_GE(hint.width(), box.secondColumnStart() + fm.horizontalAdvance(url)) << i;
    }
    // A list of short first columns keeps the declared stop; the start follows the items.
    box.setLines({QStringLiteral("a\thttp://h/1"), QStringLiteral("b\thttp://h/2")});
    EXPECT_EQ(box.secondColumnStart(), 120);
}

// What the pages do with a list box's lines: read and change them by row, select one and read
// it back, follow the current row, find a line, keep a sorted list sorted, and empty it.
TEST(ListBox, LinesAreReadChangedSelectedAndFoundByRow)
{
    TListBox box;
    box.resize(300, 200);
    box.addItems({QStringLiteral("b"), QStringLiteral("d")});
    box.insertItem(0, QStringLiteral("a"));
    box.addItem(QStringLiteral("e"));
    EXPECT_EQ(box.lines(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"),
                                        QStringLiteral("e")}));
    box.item(2)->setText(QStringLiteral("c"));
    EXPECT_EQ(box.item(2)->text(), QStringLiteral("c"));
    EXPECT_FALSE(box.item(4));
    EXPECT_EQ(box.item(4)->text(), QString());
    EXPECT_EQ(ListBoxSelected(&box), std::string());

    int reported = -2;
    QObject::connect(&box, &TListBox::currentRowChanged, [&](int row) { reported = row; });
    box.setCurrentRow(1);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(box.currentItem()->text(), QStringLiteral("b"));
    EXPECT_EQ(ListBoxSelected(&box), "b");
    box.item(3)->setSelected(true);  // one line at a time
    EXPECT_EQ(ListBoxSelected(&box), "e");
    ASSERT_EQ(box.selectedItems().size(), 1);

    const auto found = box.findItems(QStringLiteral("c"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(box.row(found[0]), 2);
    EXPECT_TRUE(box.findItems(QStringLiteral("x"), Qt::MatchExactly).isEmpty());

    box.clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentRow(), -1);
    EXPECT_FALSE(box.currentItem());
    EXPECT_EQ(ListBoxSelected(&box), std::string());

    box.setSortingEnabled(true);
    box.addItem(QStringLiteral("/b/"));
    box.insertItem(0, QStringLiteral("/c/"));
    box.addItems({QStringLiteral("/a/")});
    EXPECT_EQ(box.lines(), QStringList({QStringLiteral("/a/"), QStringLiteral("/b/"), QStringLiteral("/c/")}));
}

// A click on a line reports that line's row, as the pages' click handlers read it.
TEST(ListBox, AClickReportsTheLineClicked)
{
    TListBox box;
    box.resize(300, 200);
    box.setLines({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    box.show();
    int clicked = -1;
    QObject::connect(&box, &TListBox::itemClicked, [&](int row) { clicked = row; });
    const QRect r = box.visualItemRect(box.item(1));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(box.currentRow(), 1);
    EXPECT_EQ(ListBoxSelected(&box), "two");
}
