# Order totals and the discount share; the stored enums of orders, stock and money, and the
# words for payment methods and places.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stored_enums.h
  ${CMAKE_CURRENT_LIST_DIR}/order_labels.h
  ${CMAKE_CURRENT_LIST_DIR}/order_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_calculator.h
  ${CMAKE_CURRENT_LIST_DIR}/order_calculator.cpp
)
