# Errors, actor, roles and permissions, industry labels, money and dates.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/actor.h
  ${CMAKE_CURRENT_LIST_DIR}/app_exception.h
  ${CMAKE_CURRENT_LIST_DIR}/app_exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cancellation.h
  ${CMAKE_CURRENT_LIST_DIR}/clock.h
  ${CMAKE_CURRENT_LIST_DIR}/date_selection.h
  ${CMAKE_CURRENT_LIST_DIR}/date_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_texts.h
  ${CMAKE_CURRENT_LIST_DIR}/date_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enum_values.h
  ${CMAKE_CURRENT_LIST_DIR}/label_key.h
  ${CMAKE_CURRENT_LIST_DIR}/label_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_set.h
  ${CMAKE_CURRENT_LIST_DIR}/label_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_template.h
  ${CMAKE_CURRENT_LIST_DIR}/label_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money.h
  ${CMAKE_CURRENT_LIST_DIR}/money.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission.h
  ${CMAKE_CURRENT_LIST_DIR}/permission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staff_role.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_role.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_failure.h
  ${CMAKE_CURRENT_LIST_DIR}/write_failure.cpp
)
