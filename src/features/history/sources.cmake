# Order history screens: the history list and the order detail with the void of a paid order.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/history_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_model.h
  ${CMAKE_CURRENT_LIST_DIR}/history_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_page.h
  ${CMAKE_CURRENT_LIST_DIR}/order_detail_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_detail_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/refresh_inventory.h
)
