# Stores of this area.
list(APPEND KORVANE_DATA_SOURCES
)
