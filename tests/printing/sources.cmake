list(APPEND KORVANE_PRINTING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/printing_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printing_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/loopback_printer.h
  ${CMAKE_CURRENT_LIST_DIR}/content_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/escpos_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/roll_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_reading_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_service_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cups_print_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_image_test.cpp
)
