# Errors, actor, roles and permissions, industry labels, money and dates.
list(APPEND KORVANE_DOMAIN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_exception_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_selection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_texts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digit_groups_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_set_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_time_zone.h
  ${CMAKE_CURRENT_LIST_DIR}/money_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staff_role_test.cpp
)
