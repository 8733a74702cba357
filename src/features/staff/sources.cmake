# Staff screen and the security section.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/security_section.h
  ${CMAKE_CURRENT_LIST_DIR}/security_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staff_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staff_page.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staff_texts.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_texts.cpp
)
