# Printer screens: the two printers' settings and the receipt template with its preview.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/eliding_combo_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eliding_combo_box.h
  ${CMAKE_CURRENT_LIST_DIR}/printer_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer_form.h
  ${CMAKE_CURRENT_LIST_DIR}/printer_screen_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer_screen_parts.h
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings_page.h
  ${CMAKE_CURRENT_LIST_DIR}/receipt_preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_preview.h
  ${CMAKE_CURRENT_LIST_DIR}/receipt_settings_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_settings_page.h
  ${CMAKE_CURRENT_LIST_DIR}/toggle_switch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toggle_switch.h
)
target_link_libraries(korvane_features PUBLIC korvane_printing)
