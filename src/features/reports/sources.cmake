# Reports: the table view of one report, the revenue chart, the revenue-book dialog and the
# reports screen.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/report_table_model.h
  ${CMAKE_CURRENT_LIST_DIR}/report_table_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_table_view.h
  ${CMAKE_CURRENT_LIST_DIR}/report_table_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/revenue_chart.h
  ${CMAKE_CURRENT_LIST_DIR}/revenue_chart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/revenue_book_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/revenue_book_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reports_page.h
  ${CMAKE_CURRENT_LIST_DIR}/reports_page.cpp
)
