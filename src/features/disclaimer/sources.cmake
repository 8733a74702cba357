# The disclaimer screen.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/disclaimer_page.h
  ${CMAKE_CURRENT_LIST_DIR}/disclaimer_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/legal_sections.h
  ${CMAKE_CURRENT_LIST_DIR}/legal_sections.cpp
)
