/*
 * Checks the sample window's list for three behaviours: columns replaced while the program runs,
 * rows sorted by a header click (each cell's sort key first, then its text), and a per-row hidden
 * text kept with its row through a sort. SetUp opens the sample window and TearDown closes it, so
 * each test starts with a new list. Reads and writes go through the toolkit's by-name calls, while
 * list() reaches the underlying QTableWidget for header clicks and direct checks.
 */
#include "platform/gui_toolkit/list_columns.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "tests/support/sample_window.h"
#include "text/gbk_literal.h"

namespace {

class ListColumns : public testing::Test {
 protected:
  void SetUp() override { open_sample_window(); }
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
  }

  // Gives null if the sample_list control is not a QTableWidget.
  static QTableWidget* list() { return qobject_cast<QTableWidget*>(control_object(sample_list)); }

  // A left click on the header of `column`, as the user makes it.
  static void click_header(int column) {
    QHeaderView* header = list()->horizontalHeader();
    // Five pixels into the section, halfway down the header, lands on that column's header
    // whatever the column widths are.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }

  // Adds a row of a title and a size, the size's key when it has one.
  static void add_hit(const std::string& title, const std::string& size,
                      std::optional<std::uint64_t> key) {
    const int row = add_row(sample_list);
    set_cell_text(sample_list, row, 0, title);
    set_cell_text(sample_list, row, 1, size);
    // A row with no key gets none, and such rows sort after the keyed ones.
    if (key) set_cell_sort_key(sample_list, row, 1, *key);
  }

  static std::vector<std::string> titles() {
    std::vector<std::string> shown;
    for (int row = 0; row < list()->rowCount(); ++row)
      shown.push_back(cell_text(sample_list, row, 0));
    return shown;
  }
};

TEST_F(ListColumns, ColumnsAreSetWhileTheProgramRuns) {
  // This row belongs to the old columns; set_list_columns drops it.
  add_row(sample_list);
  set_list_columns(sample_list, {{"标题"_gbk, 200}, {"下站地址"_gbk, 150}, {"大小"_gbk, 60}});
  EXPECT_EQ(list_column_count(sample_list), 3);
  EXPECT_EQ(column_header(sample_list, 2), "大小"_gbk);
  // The header holds the text as Unicode, while column_header answers it in the same _gbk form it
  // was given.
  EXPECT_EQ(list()->horizontalHeaderItem(2)->text(), QString::fromUtf8("大小"));
  EXPECT_EQ(list()->columnWidth(1), 150);
  EXPECT_EQ(list()->rowCount(), 0) << "the rows of the old columns go";
  // Row numbering starts again at 0 after the columns change.
  EXPECT_EQ(add_row(sample_list), 0);
  set_cell_text(sample_list, 0, 2, "700 MB");
  EXPECT_EQ(cell_text(sample_list, 0, 2), "700 MB");
}

TEST_F(ListColumns, AHeaderClickSortsByKeyThenTextAndASecondOneTurnsTheOrder) {
  set_list_columns(sample_list, {{"标题"_gbk, 200}, {"大小"_gbk, 80}});
  sort_rows_on_header_click(sample_list);
  sort_rows_on_header_click(sample_list);  // once is enough; twice changes nothing
  add_hit("a", "2.83 GB", 3038798725ULL);
  add_hit("b", "700 MB", 734003200ULL);
  add_hit("c", "unknown", std::nullopt);
  add_hit("d", "512 KB", 524288ULL);
  // Row 1 is "b"; selecting it before sorting lets the test check that the selection follows its
  // row.
  list()->selectRow(1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c", "d"})) << "the page's order";

  // Keys 524288 (d) < 734003200 (b) < 3038798725 (a), the last beyond the int32 range; c has no
  // key.
  click_header(1);
  // By bytes, not by text ("2.83 GB" < "512 KB" < "700 MB"); the size without a key last.
  EXPECT_EQ(titles(), (std::vector<std::string>{"d", "b", "a", "c"}));
  EXPECT_EQ(cell_text(sample_list, selected_row(sample_list), 0), "b")
      << "the selection stays with its row";
  // A second click on the same header reverses the whole order, so the keyless row now comes
  // first.
  click_header(1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"c", "a", "b", "d"}));
  // A click on the title column sorts by title text, a to d.
  click_header(0);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c", "d"}));

  // Key 1 and title "0" would sort first, but adding a row does not sort the list again.
  add_hit("0", "1 B", 1);
  EXPECT_EQ(titles().back(), "0") << "a row added later goes at the end";
}

TEST_F(ListColumns, AHiddenTextStaysWithItsRowWhenTheRowsAreSorted) {
  set_list_columns(sample_list, {{"标题"_gbk, 200}, {"大小"_gbk, 80}});
  sort_rows_on_header_click(sample_list);
  add_hit("a", "700 MB", 734003200ULL);
  add_hit("b", "512 KB", 524288ULL);
  add_hit("c", "1 GB", 1073741824ULL);
  // The hidden text is stored as bytes; the _gbk part checks that it is not recoded.
  const std::string gbk_bytes = "magnet:?xt=urn:btih:1&dn=" + "毒战"_gbk;
  set_row_hidden_text(sample_list, 0, gbk_bytes);
  set_row_hidden_text(sample_list, 2, "magnet:?xt=urn:btih:3");
  EXPECT_EQ(list_column_count(sample_list), 2) << "the text is no column";
  EXPECT_EQ(cell_text(sample_list, 0, 0), "a");

  // Keys 524288 (b) < 734003200 (a) < 1073741824 (c), so a's text must move from row 0 to row 1.
  click_header(1);
  ASSERT_EQ(titles(), (std::vector<std::string>{"b", "a", "c"}));
  // Row 0 now holds b, which was given no hidden text.
  EXPECT_EQ(row_hidden_text(sample_list, 0), "") << "a row given none";
  EXPECT_EQ(row_hidden_text(sample_list, 1), gbk_bytes) << "kept byte for byte";
  EXPECT_EQ(row_hidden_text(sample_list, 2), "magnet:?xt=urn:btih:3");
  EXPECT_EQ(row_hidden_text(sample_list, 3), "") << "no such row";
  // A negative row also answers empty text.
  EXPECT_EQ(row_hidden_text(sample_list, -1), "");
}

}  // namespace
