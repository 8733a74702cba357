# Inventory: stock screens, their dialogs and the recipe editor.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ingredient_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/ingredient_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_models.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_page.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inventory_watch.h
  ${CMAKE_CURRENT_LIST_DIR}/inventory_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pick_date.h
  ${CMAKE_CURRENT_LIST_DIR}/pick_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recipe_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/recipe_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_count_page.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_count_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_history_tab.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_history_tab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_tile_delegate.h
  ${CMAKE_CURRENT_LIST_DIR}/stock_tile_delegate.cpp
)
