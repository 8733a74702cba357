list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stale_writes.h
  ${CMAKE_CURRENT_LIST_DIR}/stale_writes.cpp
)
