#include <QAbstractItemDelegate>
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <vector>

#include "platform/gui_toolkit/control_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"

namespace {

// A table that acts as the platform's list view: a press in blank space clears the selection, and
// the double-click handler runs after the view has handled the double-click. A quick second press
// on another row or in blank space arrives as a double-click that the view takes for a press
// there, so only then does the selection hold the row that stays highlighted.
//
// From the keyboard, Enter opens the current row as a double-click would, and the menu key or
// Shift+F10 opens the row menu below the current row; a right-click opens it where it was made.
class ListView : public QTableWidget {
 public:
  ListView(const ControlLayout& control, QWidget* window)
      : QTableWidget(0, static_cast<int>(control.columns.size()), window),
        on_double_click_(control.on_event),
        on_copy_(control.on_copy) {
    if (control.row_menu.empty()) return;
    row_menu_ = new QMenu(this);
    for (const MenuEntry& entry : control.row_menu) {
      QAction* action = row_menu_->addAction(qt_text(entry.text));
      if (entry.on_chosen != nullptr)
        QObject::connect(action, &QAction::triggered, entry.on_chosen);
    }
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (!indexAt(event->position().toPoint()).isValid()) clearSelection();
    QTableWidget::mousePressEvent(event);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QTableWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && on_double_click_ != nullptr) on_double_click_();
  }

  void keyPressEvent(QKeyEvent* event) override {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
      event->accept();
      if (!event->isAutoRepeat()) open_current_row();
    } else if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
               (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
      event->accept();
      open_row_menu_at_current_row();
    } else if (event->matches(QKeySequence::Copy)) {
      // Not the view's own copy of the current cell: the handler chooses what a row copies.
      event->accept();
      if (on_copy_ != nullptr && selectionModel()->hasSelection()) on_copy_();
    } else {
      QTableWidget::keyPressEvent(event);
    }
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) {
      open_row_menu_at_current_row();
      return;
    }
    // The press before it has selected the row, or kept a selection that holds it; blank space
    // has no menu.
    if (!indexAt(viewport()->mapFromGlobal(event->globalPos())).isValid()) return;
    open_row_menu(event->globalPos());
  }

  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      show_whole_text_of_cut_cell(static_cast<QHelpEvent*>(event));
      return true;
    }
    return QTableWidget::viewportEvent(event);
  }

 private:
  // The current row becomes the one selected row, as the first press of a double-click makes it.
  void select_current_row_alone() {
    selectionModel()->select(currentIndex(),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  void open_current_row() {
    if (!currentIndex().isValid()) return;
    select_current_row_alone();
    if (on_double_click_ != nullptr) on_double_click_();
  }

  void open_row_menu_at_current_row() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    if (!selectionModel()->isRowSelected(current.row(), QModelIndex())) select_current_row_alone();
    scrollTo(current);
    const QRect row = visualRect(current);
    open_row_menu(viewport()->mapToGlobal(QPoint(row.left(), row.bottom())));
  }

  void open_row_menu(QPoint global_place) {
    if (row_menu_ == nullptr || !selectionModel()->hasSelection()) return;
    row_menu_->popup(global_place);
  }

  // A cell shows its whole text as a tooltip only where the column cuts it.
  void show_whole_text_of_cut_cell(QHelpEvent* event) {
    const QModelIndex cell = indexAt(event->pos());
    const QString text = cell.data(Qt::DisplayRole).toString();
    if (!cell.isValid() || text.isEmpty()) {
      QToolTip::hideText();
      return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect place = visualRect(cell);
    option.rect = place;
    if (itemDelegateForIndex(cell)->sizeHint(option, cell).width() <= place.width()) {
      QToolTip::hideText();
      return;
    }
    QToolTip::showText(event->globalPos(), text, viewport(), place);
  }

  EventHandler on_double_click_;
  EventHandler on_copy_;
  QMenu* row_menu_ = nullptr;
};

}  // namespace

QTableWidget* make_list_view(const ControlLayout& control, QWidget* window) {
  auto* list = new ListView(control, window);
  QStringList headers;
  for (const ListColumn& column : control.columns) headers << qt_text(column.header);
  list->setHorizontalHeaderLabels(headers);
  for (int column = 0; column < list->columnCount(); ++column) {
    list->setColumnWidth(column, control.columns[static_cast<std::size_t>(column)].width);
  }
  QHeaderView* header = list->horizontalHeader();
  header->setVisible(true);
  header->setSectionsClickable(true);
  header->setSectionsMovable(true);
  header->setHighlightSections(false);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list->verticalHeader()->setVisible(false);
  list->setSortingEnabled(false);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setTabKeyNavigation(false);
  list->setFrameShape(QFrame::StyledPanel);
  list->setFrameShadow(QFrame::Sunken);
  list->setMouseTracking(false);
  list->setAttribute(Qt::WA_Hover, false);
  list->viewport()->setAttribute(Qt::WA_Hover, false);
  use_plain_text_colours(list);
  return list;
}
