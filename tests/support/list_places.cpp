/*
 * Turns a ListPlace into a point by asking the list for the visual rectangles of its first, second
 * and last rows in column 0, and of its last column in row 0, then stepping in from or out past
 * one of their edges.
 */
#include "tests/support/list_places.h"

namespace {

QRect cell_rect(const QTableWidget* list, int row, int column) {
  return list->visualRect(list->model()->index(row, column));
}

}  // namespace

QPoint place_in(const QTableWidget* list, ListPlace place) {
  const QRect row_0 = cell_rect(list, 0, 0);
  const QRect row_1 = cell_rect(list, 1, 0);
  const QRect last_row = cell_rect(list, list->rowCount() - 1, 0);
  const QRect last_column = cell_rect(list, 0, list->columnCount() - 1);
  // One pixel inside an edge, and three past it beyond the grid line.
  switch (place) {
    case ListPlace::row_0_bottom_edge:
      return {row_0.center().x(), row_0.bottom() - 1};
    case ListPlace::row_1_top_edge:
      return {row_1.center().x(), row_1.top() + 1};
    case ListPlace::row_1_centre:
      return row_1.center();
    case ListPlace::last_row_bottom_edge:
      return {last_row.center().x(), last_row.bottom() - 1};
    case ListPlace::below_the_rows:
      // QRect::bottom() is top + height - 1, so a row at top 24 and height 24 has bottom 47: its
      // edge point is at y 46 and the point below the rows at y 50.
      return {last_row.center().x(), last_row.bottom() + 3};
    case ListPlace::last_column_right_edge:
      return {last_column.right() - 1, last_column.center().y()};
    case ListPlace::right_of_the_columns:
      return {last_column.right() + 3, last_column.center().y()};
  }
  // Reached only for a value outside the enumerators, and gives the origin.
  return {};
}
