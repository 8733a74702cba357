# Shift screen: opening, the live report and closing of the cash-drawer shift.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/shift_close_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_close_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/shift_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_page.h
  ${CMAKE_CURRENT_LIST_DIR}/shift_report_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_report_view.h
  ${CMAKE_CURRENT_LIST_DIR}/shift_summary_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_summary_watch.h
)
