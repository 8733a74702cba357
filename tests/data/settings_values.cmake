list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/settings/settings_values_test.cpp
)
