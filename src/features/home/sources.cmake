# The home screen: tiles and warnings.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/home_page.h
  ${CMAKE_CURRENT_LIST_DIR}/home_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_tiles.h
  ${CMAKE_CURRENT_LIST_DIR}/home_tiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_warnings.h
  ${CMAKE_CURRENT_LIST_DIR}/home_warnings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tile_grid_layout.h
  ${CMAKE_CURRENT_LIST_DIR}/tile_grid_layout.cpp
)
