# Stores of this area.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inventory_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_detail.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_postings.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_postings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing_sql.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_costing_sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_ingredients.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_movements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_counts.cpp
)
