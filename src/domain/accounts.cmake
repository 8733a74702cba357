# PIN rules, hashing and recovery codes.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pin.h
  ${CMAKE_CURRENT_LIST_DIR}/pin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_signature.h
  ${CMAKE_CURRENT_LIST_DIR}/audit_actions.h
  ${CMAKE_CURRENT_LIST_DIR}/audit_actions.cpp
)
