# Reports: the table model, the loader's reads (plain SQL text with typed row readers) and
# the pure builders of the five groups.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/report_table.h
  ${CMAKE_CURRENT_LIST_DIR}/report_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_input.h
  ${CMAKE_CURRENT_LIST_DIR}/report_texts.h
  ${CMAKE_CURRENT_LIST_DIR}/report_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_values.h
  ${CMAKE_CURRENT_LIST_DIR}/money_book_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/money_book_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_report_reads.h
  ${CMAKE_CURRENT_LIST_DIR}/order_report_reads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_report_reads.h
  ${CMAKE_CURRENT_LIST_DIR}/money_report_reads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_report_reads.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_report_reads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/whole_shifts.h
  ${CMAKE_CURRENT_LIST_DIR}/whole_shifts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/report_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sales_report.h
  ${CMAKE_CURRENT_LIST_DIR}/sales_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_report.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operations_report.h
  ${CMAKE_CURRENT_LIST_DIR}/operations_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_report.h
  ${CMAKE_CURRENT_LIST_DIR}/money_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_report.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_groups.h
  ${CMAKE_CURRENT_LIST_DIR}/report_groups.cpp
)
