# Stock rules that need no storage.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stock_level.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_texts.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_texts.cpp
)
