list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/settings_repository_test.cpp
)
