# Print actions of the sales screens: the printer questions, the printing with notices and the
# receipt's notice line, and the take-backs the kitchen still has to be told of.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/print_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_actions.h
  ${CMAKE_CURRENT_LIST_DIR}/take_back_alerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/take_back_alerts.h
)
# The print actions drive the print service.
target_link_libraries(korvane_features PUBLIC korvane_printing)
