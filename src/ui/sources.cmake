# Shared screen pieces: theme, page scaffold, icons, dialogs, fields and the job helpers.
target_sources(korvane_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/app_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/amount_row.h
  ${CMAKE_CURRENT_LIST_DIR}/amount_row.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_icons.h
  ${CMAKE_CURRENT_LIST_DIR}/app_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/async_body.h
  ${CMAKE_CURRENT_LIST_DIR}/async_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busy_indicator.h
  ${CMAKE_CURRENT_LIST_DIR}/busy_indicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/captioned_field.h
  ${CMAKE_CURRENT_LIST_DIR}/captioned_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confirm_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/confirm_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_range_picker.h
  ${CMAKE_CURRENT_LIST_DIR}/date_range_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digits_only_validator.h
  ${CMAKE_CURRENT_LIST_DIR}/digits_only_validator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/file_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_chips.h
  ${CMAKE_CURRENT_LIST_DIR}/filter_chips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/first_focus.h
  ${CMAKE_CURRENT_LIST_DIR}/first_focus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_layout.h
  ${CMAKE_CURRENT_LIST_DIR}/flow_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_list_layout.h
  ${CMAKE_CURRENT_LIST_DIR}/item_list_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jobs.h
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_behaviour.h
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_behaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_icon.h
  ${CMAKE_CURRENT_LIST_DIR}/line_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal_windows.h
  ${CMAKE_CURRENT_LIST_DIR}/modal_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_field.h
  ${CMAKE_CURRENT_LIST_DIR}/money_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/new_pin_fields.h
  ${CMAKE_CURRENT_LIST_DIR}/new_pin_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notice_host.h
  ${CMAKE_CURRENT_LIST_DIR}/notice_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_scaffold.h
  ${CMAKE_CURRENT_LIST_DIR}/page_scaffold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/pin_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompt_text.h
  ${CMAKE_CURRENT_LIST_DIR}/prompt_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_bar.h
  ${CMAKE_CURRENT_LIST_DIR}/range_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery_code_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/recovery_code_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_guarded.h
  ${CMAKE_CURRENT_LIST_DIR}/run_guarded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.h
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/style_roles.h
  ${CMAKE_CURRENT_LIST_DIR}/style_roles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.h
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_fitting.h
  ${CMAKE_CURRENT_LIST_DIR}/text_fitting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thousands_input_formatter.h
  ${CMAKE_CURRENT_LIST_DIR}/thousands_input_formatter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wrapped_label.h
  ${CMAKE_CURRENT_LIST_DIR}/wrapped_label.cpp
)

# Images the application style sheet draws (in the scheme's colours).
qt_add_resources(korvane_ui korvane_theme_images
  PREFIX /theme
  BASE ${PROJECT_SOURCE_DIR}/assets/images
  FILES
    ${PROJECT_SOURCE_DIR}/assets/images/combo-arrow.png
    ${PROJECT_SOURCE_DIR}/assets/images/combo-arrow-disabled.png
)
