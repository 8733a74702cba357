# PIN rules, hashing and recovery codes.
list(APPEND KORVANE_DOMAIN_SOURCES
)
