list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/evidence_image.h
  ${CMAKE_CURRENT_LIST_DIR}/evidence_image.cpp
)
