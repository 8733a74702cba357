# Export files: report workbooks and PDFs, the revenue book, the orders CSV and summary
# workbook, and the export service that checks, builds and audits them.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/export_file.h
  ${CMAKE_CURRENT_LIST_DIR}/export_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xlsx_book.h
  ${CMAKE_CURRENT_LIST_DIR}/xlsx_book.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_fonts.h
  ${CMAKE_CURRENT_LIST_DIR}/report_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_export.h
  ${CMAKE_CURRENT_LIST_DIR}/report_xlsx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/revenue_book_xlsx.h
  ${CMAKE_CURRENT_LIST_DIR}/revenue_book_xlsx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_workbook.h
  ${CMAKE_CURRENT_LIST_DIR}/summary_workbook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_service.h
  ${CMAKE_CURRENT_LIST_DIR}/export_service.cpp
)
