# Export files, read back with openpyxl, unzip, poppler-utils and qpdf.
korvane_add_tests(export_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/export_readers.h
    ${CMAKE_CURRENT_LIST_DIR}/export_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export_service_test.cpp
  LIBS korvane_data korvane_test_support Qt6::Gui)
target_include_directories(export_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
# The orders sheets show each order's clock time where the shop is: the CSV test once more in
# a zone other than UTC.
add_test(NAME export_tests.ordersCsvInTheShopsZone
  COMMAND export_tests --gtest_filter=ExportServiceTest.ordersCsv*)
set_tests_properties(export_tests.ordersCsvInTheShopsZone
  PROPERTIES TIMEOUT ${KORVANE_TEST_TIMEOUT}
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Ho_Chi_Minh")
