# The seam to the operating-system services that differ by platform.
list(APPEND KORVANE_DOMAIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/platform_services.h
  ${CMAKE_CURRENT_LIST_DIR}/platform_services.cpp
)
