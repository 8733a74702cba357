list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/report_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/report_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sales_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operations_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_repository_test.cpp
)
