# The stock ledger's costing.
list(APPEND KORVANE_DOMAIN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing_test.cpp
)
