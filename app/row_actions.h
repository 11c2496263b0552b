#pragma once
// What the hit list's row menu and Ctrl+C do with the selected rows (search/control_names.h:
// hit_list()), on the window's thread.

// 打开磁力链接: one row opens as a double-click does; several are resolved together and opened.
void on_open_links_chosen();
// 复制磁力链接: the selected rows' links go on the clipboard, nothing is opened.
void on_copy_links_chosen();
// 复制下站地址, and Ctrl+C on the list: the selected rows' detail addresses, one a line.
void on_copy_addresses_chosen();
// 在浏览器中打开详情页: the first selected row's detail page, when its address is a web address.
void on_open_detail_page_chosen();
