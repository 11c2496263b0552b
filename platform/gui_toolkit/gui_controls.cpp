/*
 * Implements the control operations by name: each public function wraps its work in
 * run_on_window_thread, looks the control up with control_object and casts it to the kind it
 * needs, so a missing name or a control of another kind simply does nothing. Reads fill a local
 * captured by reference and return it after the hop. List writes first ask writes_for_a_worker on
 * the calling thread and pass the answer in, so painting of the list can be held back while a
 * worker fills it. Text writes go through set_text_of, the single place that reports them to the
 * observer set by observe_text_writes.
 */
#include "platform/gui_toolkit/gui_controls.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>

#include "platform/gui_toolkit/control_gate.h"
#include "platform/gui_toolkit/list_columns.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"

namespace {

QTableWidget* list_named(const Text& name) {
  return qobject_cast<QTableWidget*>(control_object(name));
}

// Answers null for any row or column outside the table, so callers can pass unchecked indices; a
// cell inside the table but without an item also gives null.
QTableWidgetItem* cell_item(QTableWidget* list, int row, int column) {
  if (list == nullptr || row < 0 || row >= list->rowCount() || column < 0 ||
      column >= list->columnCount()) {
    return nullptr;
  }
  return list->item(row, column);
}

// A worker's rows arrive one call or one step of calls at a time, and the window would repaint
// the list after every one of them: a page of 1,000 hits took seconds. While a worker writes to
// the list, it is repainted at most every 20 ms instead.
void hold_painting_while_a_worker_writes(QTableWidget* table, bool from_worker) {
  // Only the first write that finds painting on turns it off and queues the timer; later writes
  // inside the same 20 ms see it off and return, so there is one pending re-enable at a time. The
  // timer lives on the table, so it is dropped if the table goes first.
  if (!from_worker || !table->updatesEnabled()) return;
  table->setUpdatesEnabled(false);
  QTimer::singleShot(20, table, [table] { table->setUpdatesEnabled(true); });
}

// A label keeps its size whatever its text: one that cuts its text shows the whole as a tooltip.
void show_whole_text_when_cut(QLabel* label) {
  // Example: a text 300 pixels wide in a label whose contents are 200 wide is cut, so the tooltip
  // becomes the text; when it fits, the tooltip is cleared so that one left from an earlier,
  // longer text does not linger.
  const bool cut =
      label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width();
  label->setToolTip(cut ? label->text() : QString());
}

// A plain function pointer held atomically, so a test may set or clear it from any thread while
// the window's thread reads it.
std::atomic<TextWriteObserver> text_write_observer = nullptr;

// On the window's thread: the text of an edit box, label or push button, null for anything else.
QString text_of(const Text& control) {
  QObject* object = control_object(control);
  if (auto* edit_box = qobject_cast<QLineEdit*>(object)) return edit_box->text();
  if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
  return QString();
}

// On the window's thread: sets the text of an edit box, label or push button and tells the
// observer; anything else is left alone.
void set_text_of(const Text& control, const QString& text) {
  QObject* object = control_object(control);
  if (auto* edit_box = qobject_cast<QLineEdit*>(object)) {
    edit_box->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setText(text);
    show_whole_text_when_cut(label);
  } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    button->setText(text);
  } else {
    return;
  }
  // Reached only after a write that took effect; the pointer is loaded once so a concurrent clear
  // cannot leave it null between the test and the call.
  if (TextWriteObserver observer = text_write_observer) observer(control, gbk_text(text));
}

}  // namespace

Text control_text(const Text& control) {
  Text text;
  run_on_window_thread([&] { text = gbk_text(text_of(control)); });
  return text;
}

std::string control_text_utf8(const Text& control) {
  std::string text;
  run_on_window_thread([&] { text = text_of(control).toStdString(); });
  return text;
}

void observe_text_writes(TextWriteObserver observer) {
  text_write_observer = observer;
}

void set_control_text(const Text& control, const Text& text) {
  run_on_window_thread([&] { set_text_of(control, qt_text(text)); });
}

void set_control_text_utf8(const Text& control, const std::string& utf8_text) {
  run_on_window_thread([&] { set_text_of(control, QString::fromStdString(utf8_text)); });
}

void run_as_one_step(const std::function<void()>& operations) {
  run_on_window_thread(operations);
}

void set_control_text_colour(const Text& control, int colour) {
  run_on_window_thread([&] {
    auto* widget = qobject_cast<QWidget*>(control_object(control));
    if (widget == nullptr) return;
    // Three palette roles get the same colour because labels draw with WindowText, edit boxes with
    // Text and buttons with ButtonText.
    const QColor text_colour = qt_colour(colour);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text_colour);
    palette.setColor(QPalette::Text, text_colour);
    palette.setColor(QPalette::ButtonText, text_colour);
    widget->setPalette(palette);
  });
}

void delete_all_rows(const Text& list) {
  const bool from_worker = writes_for_a_worker();
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    hold_painting_while_a_worker_writes(table, from_worker);
    // Removes the rows only; the columns and their headers stay.
    table->setRowCount(0);
  });
}

int add_row(const Text& list) {
  int row = -1;
  const bool from_worker = writes_for_a_worker();
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    hold_painting_while_a_worker_writes(table, from_worker);
    row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < table->columnCount(); ++column) {
      auto* item = new QTableWidgetItem();
      // Without Qt::ItemIsEditable the person can select the cells but not type into them.
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      table->setItem(row, column, item);
    }
    // Gives the row a header item for set_cell_text to copy the first column's text into.
    table->setVerticalHeaderItem(row, new QTableWidgetItem());
  });
  return row;
}

void set_cell_text(const Text& list, int row, int column, const Text& text) {
  const bool from_worker = writes_for_a_worker();
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (QTableWidgetItem* item = cell_item(table, row, column)) {
      hold_painting_while_a_worker_writes(table, from_worker);
      item->setText(qt_text(text));
      // Example: writing "abc" to row 3, column 0 also names row 3 "abc" through its vertical
      // header item.
      QTableWidgetItem* row_name = column == 0 ? table->verticalHeaderItem(row) : nullptr;
      if (row_name != nullptr) row_name->setText(item->text());
    }
  });
}

int add_whole_row(const Text& list, const ListRow& row) {
  int index = -1;
  const bool from_worker = writes_for_a_worker();
  // Inside the operation the window's thread runs the other operations at once.
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    // add_row below, already on the window's thread, asks for painting to be held again and
    // returns at once, because it is already off.
    hold_painting_while_a_worker_writes(table, from_worker);
    index = add_row(list);
    // Example: a row of 5 cells in a 3-column list writes only cells 0 to 2.
    const int columns = std::min(table->columnCount(), static_cast<int>(row.cells.size()));
    for (int column = 0; column < columns; ++column) {
      const ListCell& cell = row.cells[static_cast<std::size_t>(column)];
      set_cell_text(list, index, column, cell.text);
      if (cell.sort_key) set_cell_sort_key(list, index, column, *cell.sort_key);
    }
    if (!row.hidden_text.empty()) set_row_hidden_text(list, index, row.hidden_text);
  });
  return index;
}

Text cell_text(const Text& list, int row, int column) {
  Text text;
  run_on_window_thread([&] {
    if (QTableWidgetItem* item = cell_item(list_named(list), row, column)) {
      text = gbk_text(item->text());
    }
  });
  return text;
}

int selected_row(const Text& list) {
  int row = -1;
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
      // Keeps the smallest row index, since the selection model lists rows in no set order.
      if (row == -1 || index.row() < row) row = index.row();
    }
  });
  return row;
}

std::vector<int> selected_rows(const Text& list) {
  std::vector<int> rows;
  run_on_window_thread([&] {
    QTableWidget* table = list_named(list);
    if (table == nullptr) return;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
      rows.push_back(index.row());
    }
  });
  // Sorted here, after the hop, to give the top-down order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void copy_to_clipboard(const Text& text) {
  run_on_window_thread([&] { QGuiApplication::clipboard()->setText(qt_text(text)); });
}
