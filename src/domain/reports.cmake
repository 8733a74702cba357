# Reports: the revenue ledger of the household-business book.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/revenue_ledger.h
  ${CMAKE_CURRENT_LIST_DIR}/revenue_ledger.cpp
)
