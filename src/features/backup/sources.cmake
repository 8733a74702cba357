# Backup screens: the backup page, its cards, the automatic-backup card and the encryption dialogs.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auto_backup_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auto_backup_section.h
  ${CMAKE_CURRENT_LIST_DIR}/backup_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_card.h
  ${CMAKE_CURRENT_LIST_DIR}/backup_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/backup_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_page.h
)
