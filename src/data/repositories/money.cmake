list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/money_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/money_repository.cpp
)
