list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/audit_repository_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_context_test.cpp
)
