#pragma once
// Qt's own texts (the edit box's menu, the dialogs Qt draws) in Chinese, as the rest of the
// interface is, whatever the locale: the simplified-Chinese translations that come with Qt.

// Once the application exists. Answers false, and Qt keeps its English texts, when Qt's
// translations are not installed.
bool use_chinese_qt_texts();
