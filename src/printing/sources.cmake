# Receipt and kitchen content, raster and page layouts, ESC/POS, transports, the print service.
list(APPEND KORVANE_PRINTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/band_layout.h
  ${CMAKE_CURRENT_LIST_DIR}/band_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/esc_pos.h
  ${CMAKE_CURRENT_LIST_DIR}/esc_pos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_ticket.h
  ${CMAKE_CURRENT_LIST_DIR}/kitchen_ticket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mono_bitmap.h
  ${CMAKE_CURRENT_LIST_DIR}/mono_bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_service.h
  ${CMAKE_CURRENT_LIST_DIR}/print_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer_transport.h
  ${CMAKE_CURRENT_LIST_DIR}/printer_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printing_fonts.h
  ${CMAKE_CURRENT_LIST_DIR}/printing_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_image.h
  ${CMAKE_CURRENT_LIST_DIR}/qr_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster_layout.h
  ${CMAKE_CURRENT_LIST_DIR}/raster_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_data.h
  ${CMAKE_CURRENT_LIST_DIR}/receipt_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/roll_page.h
  ${CMAKE_CURRENT_LIST_DIR}/roll_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_printing.h
  ${CMAKE_CURRENT_LIST_DIR}/system_printing.cpp
)
