# The database engine: connection, worker, transactions, change notices, live queries.
list(APPEND KORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sql_value.h
  ${CMAKE_CURRENT_LIST_DIR}/table_update.h
  ${CMAKE_CURRENT_LIST_DIR}/app_database.h
  ${CMAKE_CURRENT_LIST_DIR}/app_database_tables.h
  ${CMAKE_CURRENT_LIST_DIR}/../data_placeholder.cpp
)
