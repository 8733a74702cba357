# Stores of this area.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inventory_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_repository.cpp
)
