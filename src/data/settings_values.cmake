# Value classes of printer settings, receipt extras and the device store.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings/printer_settings.h
  ${CMAKE_CURRENT_LIST_DIR}/printer_settings/printer_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_extras/receipt_extras.h
  ${CMAKE_CURRENT_LIST_DIR}/receipt_extras/receipt_extras.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device/device_store.h
  ${CMAKE_CURRENT_LIST_DIR}/device/device_store.cpp
)
