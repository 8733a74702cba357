# The schema: table descriptors, rows, change sets, typed statements, creation and upgrades.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/table_schema.h
  ${CMAKE_CURRENT_LIST_DIR}/table_schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/column_traits.h
  ${CMAKE_CURRENT_LIST_DIR}/table_definitions.h
  ${CMAKE_CURRENT_LIST_DIR}/schema.h
  ${CMAKE_CURRENT_LIST_DIR}/schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value.h
  ${CMAKE_CURRENT_LIST_DIR}/data_errors.h
  ${CMAKE_CURRENT_LIST_DIR}/data_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_zone.h
  ${CMAKE_CURRENT_LIST_DIR}/local_zone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_conversion.h
  ${CMAKE_CURRENT_LIST_DIR}/field_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/field_forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/column_map.h
  ${CMAKE_CURRENT_LIST_DIR}/column_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression.h
  ${CMAKE_CURRENT_LIST_DIR}/expression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statements.h
  ${CMAKE_CURRENT_LIST_DIR}/statements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/row_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/table_descriptor.h
  ${CMAKE_CURRENT_LIST_DIR}/table_descriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table.h
  ${CMAKE_CURRENT_LIST_DIR}/table_classes.h
  ${CMAKE_CURRENT_LIST_DIR}/table_classes_check.cpp
)
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../app_database_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/joined_select.h
  ${CMAKE_CURRENT_LIST_DIR}/joined_select.cpp
)
# The sample-menu seed, made from the same table classes.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../seed/sample_menu_seed.h
  ${CMAKE_CURRENT_LIST_DIR}/../../seed/sample_menu_seed.cpp
)
