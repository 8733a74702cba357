# Errors, actor, roles and permissions, industry labels, money and dates.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/staff_role.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_role.cpp
)
