# Reading workbooks a person hands in: the small XLSX reader and the menu sheet built on it.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/xlsx_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/xlsx_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_workbook.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_workbook.cpp
)
