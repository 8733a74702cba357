list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cascade_database.h
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_connection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logged_failure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_opening_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transaction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_transaction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_database_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_query_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_data_copy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_folder_test.cpp
)
