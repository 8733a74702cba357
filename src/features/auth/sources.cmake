# Sign-in side: sign-in, change PIN, owner setup, recovery sheet, approval.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/approval.h
  ${CMAKE_CURRENT_LIST_DIR}/approval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auth_messages.h
  ${CMAKE_CURRENT_LIST_DIR}/auth_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auth_screens.h
  ${CMAKE_CURRENT_LIST_DIR}/auth_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_pin_page.h
  ${CMAKE_CURRENT_LIST_DIR}/change_pin_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forgot_pin_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/forgot_pin_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_button.h
  ${CMAKE_CURRENT_LIST_DIR}/lock_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login_page.h
  ${CMAKE_CURRENT_LIST_DIR}/login_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_pin_form.h
  ${CMAKE_CURRENT_LIST_DIR}/owner_pin_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_setup_page.h
  ${CMAKE_CURRENT_LIST_DIR}/owner_setup_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery_print.h
  ${CMAKE_CURRENT_LIST_DIR}/recovery_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_actions.h
  ${CMAKE_CURRENT_LIST_DIR}/session_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staff_access.h
  ${CMAKE_CURRENT_LIST_DIR}/staff_access.cpp
)
