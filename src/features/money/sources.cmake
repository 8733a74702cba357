# Money book screens: the money screen, the voucher dialogs, categories and opening balances.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/day_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/day_picker.h
  ${CMAKE_CURRENT_LIST_DIR}/evidence_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/evidence_widgets.h
  ${CMAKE_CURRENT_LIST_DIR}/money_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_categories_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_categories_page.h
  ${CMAKE_CURRENT_LIST_DIR}/money_cards.h
  ${CMAKE_CURRENT_LIST_DIR}/money_entries_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_entries_model.h
  ${CMAKE_CURRENT_LIST_DIR}/money_entry_detail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_entry_detail.h
  ${CMAKE_CURRENT_LIST_DIR}/money_entry_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_entry_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/money_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_icons.h
  ${CMAKE_CURRENT_LIST_DIR}/money_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_page.h
  ${CMAKE_CURRENT_LIST_DIR}/money_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_texts.h
)
