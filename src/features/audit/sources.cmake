# The audit log screen.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audit_log_model.h
  ${CMAKE_CURRENT_LIST_DIR}/audit_log_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audit_page.h
  ${CMAKE_CURRENT_LIST_DIR}/audit_page.cpp
)
