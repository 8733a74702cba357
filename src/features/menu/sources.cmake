# Menu: the menu and tables screen, its dialogs and the menu import from a workbook.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/menu_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_import.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_list.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_page.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_page.cpp
)
