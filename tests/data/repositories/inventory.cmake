list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inventory_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_sale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_recipe_test.cpp
)
