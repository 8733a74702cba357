# Settings hub, shop profile, labels and the open-source notices.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/admin_jobs.h
  ${CMAKE_CURRENT_LIST_DIR}/disclaimer_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/disclaimer_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/labels_page.h
  ${CMAKE_CURRENT_LIST_DIR}/labels_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limited_text_field.h
  ${CMAKE_CURRENT_LIST_DIR}/limited_text_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_tile.h
  ${CMAKE_CURRENT_LIST_DIR}/list_tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_source_notices.h
  ${CMAKE_CURRENT_LIST_DIR}/open_source_notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_source_notices_page.h
  ${CMAKE_CURRENT_LIST_DIR}/open_source_notices_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_entries.h
  ${CMAKE_CURRENT_LIST_DIR}/settings_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_page.h
  ${CMAKE_CURRENT_LIST_DIR}/settings_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shop_profile_page.h
  ${CMAKE_CURRENT_LIST_DIR}/shop_profile_page.cpp
)
