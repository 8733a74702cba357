# Selling at the counter: the sales screen, the cart, its dialogs, the new-order chooser and
# the payment dialog.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cart_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cart_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/cart_lines_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cart_lines_view.h
  ${CMAKE_CURRENT_LIST_DIR}/cart_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cart_pane.h
  ${CMAKE_CURRENT_LIST_DIR}/new_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/new_order.h
  ${CMAKE_CURRENT_LIST_DIR}/payment_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/payment_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/sales_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sales_models.h
  ${CMAKE_CURRENT_LIST_DIR}/sales_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sales_page.h
)
