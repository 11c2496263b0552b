/*
 * Gives the list views their columns, sort keys and hidden row text, all kept on the table's own
 * items under roles past Qt::UserRole. A cell that gets a sort key is swapped for a KeyedItem
 * copy, whose comparison the table's sortItems uses, so keyed columns sort by number instead of by
 * text. Hidden text rides on each row's first cell, so it moves with the row whenever rows are
 * sorted. Every function runs on the window's thread through run_on_window_thread and does nothing
 * when the name is not a list.
 */
#include "platform/gui_toolkit/list_columns.h"

#include <QByteArray>
#include <QHeaderView>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>

#include "platform/gui_toolkit/control_gate.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"

namespace {

constexpr int sort_key_role = Qt::UserRole + 1;
// Kept on the row's first cell, as the bytes given.
constexpr int hidden_text_role = Qt::UserRole + 2;

// A cell that sorts by its key when it has one.
class KeyedItem : public QTableWidgetItem {
 public:
  explicit KeyedItem(const QTableWidgetItem& other) : QTableWidgetItem(other) {}

  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant mine = data(sort_key_role);
    const QVariant theirs = other.data(sort_key_role);
    // Example: keys 9 and 10 sort as 9 before 10, where the texts "10" and "9" would sort the
    // other way.
    if (mine.isValid() && theirs.isValid()) return mine.toULongLong() < theirs.toULongLong();
    // A cell with a key sorts before one without, whichever of the two is compared first.
    if (mine.isValid() != theirs.isValid()) return mine.isValid();
    // Neither has a key: the default comparison of the items' texts decides.
    return QTableWidgetItem::operator<(other);
  }
};

QTableWidget* list_named(const Text& name) {
  return qobject_cast<QTableWidget*>(control_object(name));
}

// The property that tells a list already sorts on a header click.
constexpr const char* sorts_on_click = "fenlowe_sorts_on_header_click";

}  // namespace

void set_list_columns(const Text& list, const std::vector<ListColumn>& columns) {
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    // Rows are dropped before the column count changes, so no row keeps cells from the old layout.
    table->setRowCount(0);
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ListColumn& column : columns) headers << qt_text(column.header);
    table->setHorizontalHeaderLabels(headers);
    for (int column = 0; column < table->columnCount(); ++column) {
      table->setColumnWidth(column, columns[static_cast<std::size_t>(column)].width);
    }
    // Section -1 clears the sort indicator that any earlier layout left behind.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  });
}

int list_column_count(const Text& list) {
  int count = 0;
  run_on_window_thread([&] {
    if (QTableWidget* table = list_named(list)) count = table->columnCount();
  });
  return count;
}

Text column_header(const Text& list, int column) {
  Text header;
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    if (QTableWidgetItem* item = table->horizontalHeaderItem(column))
      header = gbk_text(item->text());
  });
  return header;
}

void set_cell_sort_key(const Text& list, int row, int column, std::uint64_t key) {
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr || row < 0 || row >= table->rowCount() || column < 0 ||
        column >= table->columnCount()) {
      return;
    }
    QTableWidgetItem* item = table->item(row, column);
    if (item == nullptr) return;
    // Only a KeyedItem compares by key, so a plain item is replaced by a copy that keeps its text
    // and data; its selection is set again on the new item.
    if (dynamic_cast<KeyedItem*>(item) == nullptr) {
      const bool selected = item->isSelected();
      item = new KeyedItem(*item);
      table->setItem(row, column, item);
      item->setSelected(selected);
    }
    item->setData(sort_key_role, QVariant::fromValue<qulonglong>(key));
  });
}

void set_row_hidden_text(const Text& list, int row, const Text& text) {
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr || row < 0 || row >= table->rowCount()) return;
    if (QTableWidgetItem* item = table->item(row, 0)) {
      // Stored as raw bytes, not converted to a QString, so the text comes back byte for byte,
      // including any that are not valid GBK.
      item->setData(hidden_text_role, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    }
  });
}

Text row_hidden_text(const Text& list, int row) {
  Text text;
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr || row < 0 || row >= table->rowCount()) return;
    if (QTableWidgetItem* item = table->item(row, 0)) {
      // A row whose hidden text was never set gives an empty byte array and so empty text.
      const QByteArray bytes = item->data(hidden_text_role).toByteArray();
      text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
  });
  return text;
}

void sort_rows_on_header_click(const Text& list) {
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    // The property makes a second call on the same list a no-op, so the click handler is connected
    // only once.
    if (table == nullptr || table->property(sorts_on_click).toBool()) return;
    table->setProperty(sorts_on_click, true);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(true);
    // The header turns its indicator on each click, before it tells of the click: ascending on
    // a column's first click, the other way on the next. No section holds it until then.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    QObject::connect(header, &QHeaderView::sectionClicked, table, [table, header](int column) {
      // Sorting once, on the click, keeps rows that are added later at the end.
      table->sortItems(column, header->sortIndicatorOrder());
    });
  });
}
