list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inventory_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_sale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_recipe_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_ingredients_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_movements_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_counts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_ledger_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing_sql_test.cpp
)
