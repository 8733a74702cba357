# The schema: table descriptors, rows, change sets, typed statements, creation and upgrades.
list(APPEND KORVANE_DATA_SOURCES
)
