# The stock ledger's costing, and the stock rules and texts.
list(APPEND KORVANE_DOMAIN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_level_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_texts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/natural_order_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quantity_reading_test.cpp
)
