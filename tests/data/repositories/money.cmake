list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/money_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/money_repository_test.cpp
)
