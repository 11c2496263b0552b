#pragma once
// Places in a list's viewport next to the edges of its rows and columns. Two presses at a pair of
// them on either side of an edge are close enough to make one double-click, yet land on different
// rows, or on a row and then in blank space.

#include <QPoint>
#include <QTableWidget>

enum class ListPlace {
  row_0_bottom_edge,
  row_1_top_edge,
  row_1_centre,
  last_row_bottom_edge,
  below_the_rows,
  last_column_right_edge,
  right_of_the_columns,
};

QPoint place_in(const QTableWidget* list, ListPlace place);
