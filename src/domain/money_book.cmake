# The money book's shared rules: opening balances, balances and where payments land.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/money_book.h
  ${CMAKE_CURRENT_LIST_DIR}/money_book.cpp
)
