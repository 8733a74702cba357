list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/menu_workbook_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_import_plan_test.cpp
)
