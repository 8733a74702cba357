# Order totals and the discount share.
list(APPEND KORVANE_DOMAIN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/order_calculator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_labels_test.cpp
)
