list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/audit_record.h
  ${CMAKE_CURRENT_LIST_DIR}/store_context.h
  ${CMAKE_CURRENT_LIST_DIR}/store_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audit_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/audit_repository.cpp
)
