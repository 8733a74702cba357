list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/staff_repository_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_controller_test.cpp
)
