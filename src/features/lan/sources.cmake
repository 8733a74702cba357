# LAN screens: the gate over every page, the client's pairing form and the LAN settings screen.
target_sources(korvane_features PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lan_connect_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_connect_view.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_gate.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_settings_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_settings_page.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_texts.h
)
