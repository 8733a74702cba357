list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/table_test_support.h
  ${CMAKE_CURRENT_LIST_DIR}/schema_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_check_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constraint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typed_statement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minimal_insert_test.cpp
)
list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../seed/sample_menu_seed_test.cpp
)
