# Staff accounts, the session and the selected order.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/staff_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/session_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selected_order.h
)
