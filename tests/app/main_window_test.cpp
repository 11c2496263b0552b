/*
 * Checks the main window's look and its own key handling: caption and frame, the place, text, font
 * and colour of each direct child control, the hit list's columns and selection, Escape, Enter, F1
 * and Tab, fixed places under resizing, and the colour clock. The fixture points the search site
 * at a loopback server whose handler blocks on a Hold, so the status line can be read while the
 * first search is in flight. It then releases the handler and waits for the 404 failure status and
 * the 516×619 outer frame before any test runs. Tests reach controls through control(), which
 * looks up direct children by their GBK names turned into Qt text.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/publisher.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"
#include "search/control_names.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

// The expected texts here are UTF-8 literals, while the tool's own names and texts are GBK and go
// through qt_text or gbk_to_utf8.
QString utf8(const char* text) {
  return QString::fromUtf8(text);
}

// The first search, which the created event starts, is held at the site while the window opens:
// the status line is read with the window's events flowing and the search under way, then the
// site answers that it has no such page.
class MainWindow : public testing::Test {
 protected:
  // The order matters: the site must be set before the window is created, because creating it
  // starts the first search against that address.
  void SetUp() override {
    point_search_site_at(held_site.base_address());
    create_main_window();
    window = main_window_widget();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Waits until the handler is blocked in wait_for_release, so the label read next shows the
    // search under way rather than its result.
    ASSERT_TRUE(QTest::qWaitFor([this] { return hold.arrived(); }, 10000))
        << "the first search never reached the site";
    // Captured here because the label later shows the failure text;
    // ControlsAtTheirPlacesWithTheirTexts compares against this copy.
    status_text_while_searching = control<QLabel>(status_label())->text();
    // Lets the blocked handler go on to answer 404, which the tool reports as the failure status
    // awaited next.
    hold.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return control_text(status_label()) == "获取失败，站点返回错误（404）"_gbk; }, 5000))
        << gbk_to_utf8(control_text(status_label()));
    // The window takes its outer size once the platform has reported the frame.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return window->frameGeometry().size() == QSize(516, 619); }, 3000));
  }
  // Releasing again is harmless and unblocks a handler left waiting when SetUp failed before its
  // own release, so the server need not sit out the ten-second limit.
  void TearDown() override {
    if (main_window_widget() != nullptr) main_window_widget()->close();
    hold.release();
    point_search_site_at("");
  }

  // Requests wait until released, ten seconds at most.
  class Hold {
   public:
    // arrived_ is set under the lock before waiting. The predicate form also returns at once if
    // release came first. The wait ends after ten seconds even without a release, and the handler
    // then answers anyway.
    void wait_for_release() {
      std::unique_lock lock(guard_);
      arrived_ = true;
      released_signal_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }
    // Read from the test's polling loop while the handler writes it, so it takes the same mutex as
    // the write.
    bool arrived() {
      std::lock_guard lock(guard_);
      return arrived_;
    }
    // The flag stays true, so once released, every later request passes straight through. The
    // notify comes after the lock is dropped, so woken waiters need not block on it.
    void release() {
      {
        std::lock_guard lock(guard_);
        released_ = true;
      }
      released_signal_.notify_all();
    }

   private:
    std::mutex guard_;
    std::condition_variable released_signal_;
    bool arrived_ = false;
    bool released_ = false;
  };

  // Only direct children of the window are searched. A missing control records a failure but still
  // returns null, so callers assert before using it.
  template <typename Widget = QWidget>
  Widget* control(const Text& name) const {
    auto* found = window->findChild<Widget*>(qt_text(name), Qt::FindDirectChildrenOnly);
    EXPECT_NE(found, nullptr) << gbk_to_utf8(name);
    return found;
  }

  // Key clicks need an active window for focus to land where the tests put it.
  void activate() const {
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  // hold is declared before held_site, so the server, whose handler uses hold, is destroyed first.
  Hold hold;
  // Every request is held until released, then answered 404 with no body.
  LoopbackHttpServer held_site{[this](const RecordedRequest&, ServerConnection& connection) {
    hold.wait_for_release();
    connection.send(http_response(404));
  }};
  // Not owned; filled in SetUp from main_window_widget().
  QWidget* window = nullptr;
  QString status_text_while_searching;
};

TEST_F(MainWindow, CaptionFrameAndTitleBar) {
  // The caption is a fixed prefix followed by the publisher address, converted from GBK.
  EXPECT_EQ(window->windowTitle(), utf8("Fenlowe—") + qt_text(publisher_address));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_EQ(window->windowType(), Qt::Window);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window->windowIcon().isNull());
  // A minimum size below the maximum in both directions means the window can still be resized.
  EXPECT_LT(window->minimumSize().width(), window->maximumSize().width());
  EXPECT_LT(window->minimumSize().height(), window->maximumSize().height());
  // The window may fill its background only with the application's own window colour.
  EXPECT_FALSE(window->autoFillBackground() && window->palette().color(QPalette::Window) !=
                                                   QApplication::palette().color(QPalette::Window));
}

// The offscreen platform reports a thin frame, as a window manager would.
TEST_F(MainWindow, OuterSizeAndCentredPlace) {
  // The expected place is integer-centred: on a 1920-wide screen, (1920 − 516) / 2 puts the
  // frame's left edge 702 pixels in.
  const QRect screen = window->screen()->geometry();
  const QMargins frame = window->windowHandle()->frameMargins();
  ASSERT_FALSE(frame.isNull());
  // The client area is the 516×619 outer size less the frame margins the platform reported.
  EXPECT_EQ(window->size(),
            QSize(516 - frame.left() - frame.right(), 619 - frame.top() - frame.bottom()));
  EXPECT_EQ(window->frameGeometry().size(), QSize(516, 619));
  EXPECT_EQ(window->frameGeometry().topLeft(),
            screen.topLeft() + QPoint((screen.width() - 516) / 2, (screen.height() - 619) / 2));
}

TEST_F(MainWindow, ControlsAtTheirPlacesWithTheirTexts) {
  struct Case {
    const Text& name;
    const char* kind;
    QRect place;
    QString text;
    bool takes_tab_focus;
  };
  // The advert joins fixed text with the publisher address in brackets.
  const QString advert = utf8("全国QQ业务批发平台:Velsor社区(") + qt_text(publisher_address) + ")";
  const Case cases[] = {
      {notice_label(), "QLabel", {144, 16, 232, 24}, utf8("请配合，讯雷、QQ旋风等下载工具"), false},
      {keyword_box(), "QLineEdit", {95, 56, 240, 32}, utf8("毒战"), true},
      {search_button(), "QPushButton", {351, 56, 80, 32}, utf8("搜  索"), true},
      {status_label(), "QLabel", {123, 120, 232, 24}, utf8("正在搜索“毒战”…"), false},
      {hit_list(), "QTableWidget", {16, 177, 480, 280}, QString(), true},
      {hint_label(), "QLabel", {56, 488, 184, 32}, utf8("如果搜索后没有结果请点此"), false},
      {next_page_button(), "QPushButton", {309, 494, 80, 32}, utf8("下一页"), true},
      {append_button(), "QPushButton", {408, 494, 80, 32}, utf8("加入下一页"), true},
      {advert_label(), "QLabel", {32, 536, 400, 32}, advert, false},
  };
  // Each case checks class, geometry, text, Tab focus, visibility and enabled state.
  for (const Case& c : cases) {
    QWidget* widget = control(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), c.kind) << gbk_to_utf8(c.name);
    EXPECT_EQ(widget->geometry(), c.place) << gbk_to_utf8(c.name);
    // The status label is checked against the text captured during the search, since it now shows
    // the 404 failure.
    const bool status_line = c.name == status_label();
    EXPECT_EQ(status_line ? status_text_while_searching : widget->property("text").toString(),
              c.text)
        << gbk_to_utf8(c.name);
    // Only the TabFocus bit of the policy is tested, so click focus on its own does not count.
    EXPECT_EQ(bool(widget->focusPolicy() & Qt::TabFocus), c.takes_tab_focus) << gbk_to_utf8(c.name);
    EXPECT_TRUE(widget->isVisible()) << gbk_to_utf8(c.name);
    EXPECT_TRUE(widget->isEnabled()) << gbk_to_utf8(c.name);
  }
  // Exactly as many direct child widgets as cases, so any extra control fails the test.
  EXPECT_EQ(window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
            std::size(cases));
}

// The families the program asks for, and the faces that Qt actually draws their Chinese with.
TEST_F(MainWindow, FontsAsRequestedAndChineseDrawnWithTheIntendedFace) {
  struct Case {
    const Text& name;
    QString face;
    int character_height;
    int weight;
    bool underline;
    QString sample;
  };
  const QString sans = QStringLiteral("Noto Sans CJK SC");
  const QString serif = QStringLiteral("Noto Serif CJK SC");
  const Case cases[] = {
      {notice_label(), sans, 12, 400, false, QString()},
      {status_label(), sans, 12, 400, false, utf8("双击表项 立即解析磁力链接")},
      {hint_label(), serif, 12, 400, true, QString()},
      {advert_label(), sans, 16, 700, false, QString()},
      {keyword_box(), sans, 16, 400, false, QString()},
      {search_button(), sans, 12, 400, false, QString()},
      {hit_list(), sans, 12, 400, false, utf8("下站地址")},
  };
  for (const Case& c : cases) {
    QWidget* widget = control(c.name);
    ASSERT_NE(widget, nullptr);
    const QFont font = widget->font();
    EXPECT_EQ(QFontInfo(font).family(), c.face) << gbk_to_utf8(c.name);
    EXPECT_EQ(font.pixelSize(), c.character_height) << gbk_to_utf8(c.name);
    EXPECT_EQ(font.weight(), c.weight) << gbk_to_utf8(c.name);
    EXPECT_EQ(font.underline(), c.underline) << gbk_to_utf8(c.name);

    // A sample stands in where the widget's text is not what should be drawn: the status label now
    // shows the failure, and for the list the header text is used.
    const QString text = c.sample.isEmpty() ? widget->property("text").toString() : c.sample;
    QString chinese;
    // Only characters from U+3000 up are kept, so Latin letters such as "QQ" in the advert, which
    // may come from another face, are not checked.
    for (QChar character : text) {
      if (character.unicode() >= 0x3000) chinese += character;
    }
    ASSERT_FALSE(chinese.isEmpty()) << gbk_to_utf8(c.name);
    // Laying out one line yields glyph runs whose raw fonts name the face actually used, which
    // exposes any fallback to another face.
    QTextLayout layout(chinese, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty()) << gbk_to_utf8(c.name);
    for (const QGlyphRun& run : runs) {
      EXPECT_EQ(run.rawFont().familyName(), c.face) << gbk_to_utf8(c.name);
      EXPECT_EQ(run.rawFont().pixelSize(), c.character_height) << gbk_to_utf8(c.name);
      EXPECT_EQ(run.rawFont().weight(), c.weight) << gbk_to_utf8(c.name);
    }
  }
}

TEST_F(MainWindow, TransparentLabelsColoursAndAlignment) {
  struct Case {
    const Text& name;
    QColor colour;
    Qt::Alignment horizontal;
  };
  const Case cases[] = {
      {status_label(), QColor(255, 0, 0), Qt::AlignHCenter},
      {hint_label(), QColor(255, 0, 0), Qt::AlignLeft},
      {notice_label(), QColor(255, 0, 0), Qt::AlignLeft},
      {advert_label(), QColor(0, 0, 0), Qt::AlignLeft},
  };
  for (const Case& c : cases) {
    auto* label = control<QLabel>(c.name);
    ASSERT_NE(label, nullptr);
    // Expected alignment is each case's horizontal flag combined with vertical centring.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour) << gbk_to_utf8(c.name);
    EXPECT_EQ(label->alignment(), c.horizontal | Qt::AlignVCenter) << gbk_to_utf8(c.name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << gbk_to_utf8(c.name);
    EXPECT_FALSE(label->wordWrap()) << gbk_to_utf8(c.name);
    EXPECT_FALSE(label->autoFillBackground()) << gbk_to_utf8(c.name);
    EXPECT_EQ(label->frameShape(), QFrame::NoFrame) << gbk_to_utf8(c.name);
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor) << gbk_to_utf8(c.name);
    // The opening text is shown whole on its one line.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << gbk_to_utf8(c.name);
  }
}

// A plain, editable, framed box with centred text; 32767 is Qt's default maximum length.
TEST_F(MainWindow, EditBox) {
  auto* edit_box = control<QLineEdit>(keyword_box());
  ASSERT_NE(edit_box, nullptr);
  EXPECT_EQ(edit_box->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_TRUE(edit_box->hasFrame());
  EXPECT_FALSE(edit_box->isReadOnly());
  EXPECT_EQ(edit_box->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(edit_box->maxLength(), 32767);
  const QPalette palette = edit_box->palette();
  EXPECT_EQ(palette.color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(palette.color(QPalette::Base), QColor(Qt::white));
  // An inactive highlight equal to the base colour hides the selection while the window is not
  // active.
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
            palette.color(QPalette::Inactive, QPalette::Base));
}

TEST_F(MainWindow, ListColumnsAndLook) {
  auto* list = control<QTableWidget>(hit_list());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), utf8("标题"));
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), utf8("下站地址"));
  EXPECT_EQ(list->columnWidth(0), 200);
  EXPECT_EQ(list->columnWidth(1), 200);
  // The two 200-pixel columns together stay narrower than the viewport.
  EXPECT_LT(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_TRUE(list->showGrid());
  EXPECT_TRUE(list->horizontalHeader()->isVisible());
  EXPECT_FALSE(list->verticalHeader()->isVisible());
  EXPECT_TRUE(list->horizontalHeader()->sectionsClickable());
  EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->frameShadow(), QFrame::Sunken);
  EXPECT_FALSE(list->viewport()->testAttribute(Qt::WA_Hover));
  const QPalette palette = list->palette();
  EXPECT_EQ(palette.color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(palette.color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
            palette.color(QPalette::Inactive, QPalette::Base));
}

TEST_F(MainWindow, ListSelectsOneWholeRowAndNeitherSortsNorEdits) {
  const Text list_name = hit_list();
  auto* list = control<QTableWidget>(hit_list());
  ASSERT_NE(list, nullptr);
  // Three rows in the order 丙, 甲, 乙, which sorting would change.
  for (const char* title : {"丙", "甲", "乙"}) {
    const int row = add_row(list_name);
    set_cell_text(list_name, row, 0, gbk_text(utf8(title)));
    set_cell_text(list_name, row, 1, gbk_text(utf8("链接") + utf8(title)));
  }
  auto cell_centre = [&](int row, int column) {
    return list->visualRect(list->model()->index(row, column)).center();
  };

  // A click on row 0, a Control-click on row 2, then a Shift-click on row 1 still leave only row 1
  // selected: one row, its two cells.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell_centre(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell_centre(2, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell_centre(1, 1));
  EXPECT_EQ(selected_row(list_name), 1);
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 2);

  // A header click, on either column, changes nothing.
  QHeaderView* header = list->horizontalHeader();
  for (int column : {0, 1}) {
    // 100 pixels into a 200-wide section is its middle.
    const QPoint centre(header->sectionViewportPosition(column) + 100, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
  }
  const char* titles[] = {"丙", "甲", "乙"};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(cell_text(list_name, row, 0), gbk_text(utf8(titles[row])));
  }
  // Header clicks neither reorder the rows nor change the selection.
  EXPECT_EQ(selected_row(list_name), 1);

  // Neither a double-click nor the edit key opens an editor.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell_centre(1, 0));
  list->setFocus();
  // F2 is the usual edit key for item views; with no editable flag, neither it nor the
  // double-click opens a line editor.
  QTest::keyClick(list, Qt::Key_F2);
  EXPECT_EQ(list->viewport()->findChild<QLineEdit*>(), nullptr);
  for (int column : {0, 1}) {
    const Qt::ItemFlags flags = list->item(1, column)->flags();
    EXPECT_FALSE(flags & Qt::ItemIsEditable);
    EXPECT_FALSE(flags & Qt::ItemIsUserCheckable);
  }
}

// Uses no fixture, because each Escape closes the window; one is created for every control in
// turn.
TEST(MainWindowKeys, EscapeClosesTheWindowFromEveryControlThatTakesTheFocus) {
  for (const Text& name :
       {keyword_box(), search_button(), append_button(), next_page_button(), hit_list()}) {
    create_main_window();
    QWidget* window = main_window_widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* focus = window->findChild<QWidget*>(qt_text(name));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    // After the close, the tool reports no main window.
    EXPECT_EQ(main_window_widget(), nullptr) << gbk_to_utf8(name);
    EXPECT_FALSE(window->isVisible()) << gbk_to_utf8(name);
  }
}

TEST_F(MainWindow, EnterAndF1DoNothing) {
  activate();
  auto* edit_box = control<QLineEdit>(keyword_box());
  std::vector<std::unique_ptr<QSignalSpy>> clicks;
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    // With no default or auto-default button, Enter in the box has no button to press; the three
    // push buttons are spied to prove none is clicked.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
    clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
  }
  ASSERT_EQ(clicks.size(), 3u);
  edit_box->setFocus();
  // Each key must leave the focus in the box, the window open and the text unchanged.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F1}) {
    QTest::keyClick(edit_box, key);
    EXPECT_EQ(QApplication::focusWidget(), edit_box) << key;
    EXPECT_EQ(main_window_widget(), window) << key;
  }
  EXPECT_EQ(edit_box->text(), utf8("毒战"));
  for (auto& spy : clicks) EXPECT_EQ(spy->count(), 0);
}

TEST_F(MainWindow, TabVisitsTheFiveControlsThatTakeTheFocus) {
  activate();
  // With rows in the list, Tab still leaves it rather than moving between its cells.
  const Text list_name = hit_list();
  // Two rows give the list cells that Tab could move between, which the order below must not do.
  for (int row = 0; row < 2; ++row) set_cell_text(list_name, add_row(list_name), 0, "行"_gbk);
  control(keyword_box())->setFocus();
  // Tab order from the keyword box, ending back at the box after the append button.
  const Text order[] = {search_button(), hit_list(), next_page_button(), append_button(),
                        keyword_box()};
  for (const Text& name : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(name)) << gbk_to_utf8(name);
  }
}

TEST_F(MainWindow, ResizingLeavesEveryControlInPlace) {
  std::vector<std::pair<QWidget*, QRect>> places;
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    places.emplace_back(child, child->geometry());
  }
  // Smaller, larger and original sizes; the short wait lets the resize events be handled before
  // geometry is read.
  for (QSize size : {QSize(300, 200), QSize(900, 800), QSize(516, 619)}) {
    window->resize(size);
    QTest::qWait(20);
    ASSERT_EQ(window->size(), size);
    for (const auto& [child, place] : places) {
      EXPECT_EQ(child->geometry(), place) << child->objectName().toStdString();
    }
  }
}

TEST_F(MainWindow, ClockTicksEverySecondUntilTheClose) {
  // The clock is found by the name colour_clock gives it.
  auto* clock = window->findChild<QTimer*>(qt_text(colour_clock()));
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->interval(), 1000);
  EXPECT_TRUE(clock->isActive());
  // Each tick is stamped when it is dispatched. A busy machine may dispatch any tick late, so
  // two periods are checked against one and a half: a clock running at half its period or
  // faster still fails.
  std::vector<std::chrono::steady_clock::time_point> tick_times;
  QObject stamps_receiver;  // declared after tick_times, so disconnected before it goes
  QObject::connect(clock, &QTimer::timeout, &stamps_receiver,
                   [&tick_times] { tick_times.push_back(std::chrono::steady_clock::now()); });
  QSignalSpy ticks(clock, &QTimer::timeout);
  while (ticks.count() < 3) ASSERT_TRUE(ticks.wait(5000));
  ASSERT_GE(tick_times.size(), 3u);
  // At the intended 1000 ms period, ticks 0 and 2 fall about 2000 ms apart.
  EXPECT_GE(tick_times[2] - tick_times[0], std::chrono::milliseconds(1500));
  window->close();
  // Closing the window must stop the timer.
  EXPECT_FALSE(clock->isActive());
}

}  // namespace
