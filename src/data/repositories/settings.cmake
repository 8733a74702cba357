# Stores of this area.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_setting_read.h
  ${CMAKE_CURRENT_LIST_DIR}/app_setting_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_repository.h
  ${CMAKE_CURRENT_LIST_DIR}/settings_repository.cpp
)
