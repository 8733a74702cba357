# Order totals and the discount share.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/order_calculator.h
  ${CMAKE_CURRENT_LIST_DIR}/order_calculator.cpp
)
