list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/safety_copy_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/safety_copy_writer.cpp
)
