# Stores of this area: orders, shifts, the menu.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cashier_discount_threshold.h
  ${CMAKE_CURRENT_LIST_DIR}/cashier_discount_threshold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_delta.h
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_ledger.h
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_ledger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_send_marks.h
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_send_marks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/labels_getter.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/menu_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/order_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_store_base.h
  ${CMAKE_CURRENT_LIST_DIR}/order_store_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_cart.h
  ${CMAKE_CURRENT_LIST_DIR}/order_cart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_settlement.h
  ${CMAKE_CURRENT_LIST_DIR}/order_settlement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_history.h
  ${CMAKE_CURRENT_LIST_DIR}/order_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_with_items.h
  ${CMAKE_CURRENT_LIST_DIR}/shift_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/shift_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_summary.h
  ${CMAKE_CURRENT_LIST_DIR}/shift_summary.cpp
)
