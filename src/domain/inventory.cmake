# The stock ledger's costing, the quantities of recipes, and the stock rules and texts the
# screens show.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ingredient_quantities.h
  ${CMAKE_CURRENT_LIST_DIR}/ingredient_quantities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_level.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_texts.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/natural_order.h
  ${CMAKE_CURRENT_LIST_DIR}/natural_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quantity_reading.h
  ${CMAKE_CURRENT_LIST_DIR}/quantity_reading.cpp
)
