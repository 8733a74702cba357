# The stock ledger's costing and the quantities of recipes.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ingredient_quantities.h
  ${CMAKE_CURRENT_LIST_DIR}/ingredient_quantities.cpp
)
