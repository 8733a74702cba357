# Stock rules without storage.
list(APPEND KORVANE_DOMAIN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stock_level_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_texts_test.cpp
)
