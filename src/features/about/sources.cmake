# The about screen.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about_page.h
  ${CMAKE_CURRENT_LIST_DIR}/about_page.cpp
)
