list(APPEND KORVANE_LAN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/socket_pair.h
  ${CMAKE_CURRENT_LIST_DIR}/message_codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_socket_test.cpp
)
list(APPEND KORVANE_LAN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/secure_channel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handshake_test.cpp
)
list(APPEND KORVANE_LAN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/handshake_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/handshake_fixture.cpp
)
list(APPEND KORVANE_LAN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/remote_protocol_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_answers_test.cpp
)
list(APPEND KORVANE_LAN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_sharing_test.cpp
)
list(APPEND KORVANE_LAN_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/order_round_trips_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checked_reads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_limits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_import_over_lan_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lost_commit_answer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ui/lan/link_relay.h
  ${CMAKE_CURRENT_LIST_DIR}/../ui/lan/link_relay.cpp
)
