list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_sync_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_disk_writers_test.cpp
)
