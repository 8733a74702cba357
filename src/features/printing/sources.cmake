# Printing of the sales screens: the printers and their settings, the receipt printed with
# notices and the receipt's notice line, and the kitchen's sends and what it still has to be
# told of.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/print_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_actions.h
  ${CMAKE_CURRENT_LIST_DIR}/shop_printers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shop_printers.h
  ${CMAKE_CURRENT_LIST_DIR}/take_back_alerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/take_back_alerts.h
)
# The print actions drive the print service.
target_link_libraries(korvane_features PUBLIC korvane_printing)
