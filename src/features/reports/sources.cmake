# Reports: the table view of one report.
target_sources(korvane_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/report_table_model.h
  ${CMAKE_CURRENT_LIST_DIR}/report_table_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_table_view.h
  ${CMAKE_CURRENT_LIST_DIR}/report_table_view.cpp
)
