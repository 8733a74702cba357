# The LAN link, lowest layer first: frames, message encoding, crypto, handshake, channel,
# then the remote database protocol on top.
list(APPEND KORVANE_LAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lan_value.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_codec.h
  ${CMAKE_CURRENT_LIST_DIR}/message_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_socket.h
  ${CMAKE_CURRENT_LIST_DIR}/frame_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_crypto.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_crypto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_identity.h
  ${CMAKE_CURRENT_LIST_DIR}/key_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secure_channel.h
  ${CMAKE_CURRENT_LIST_DIR}/secure_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handshake.h
  ${CMAKE_CURRENT_LIST_DIR}/handshake.cpp
)
list(APPEND KORVANE_LAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/remote_protocol.h
  ${CMAKE_CURRENT_LIST_DIR}/remote_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement_runner.h
  ${CMAKE_CURRENT_LIST_DIR}/statement_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kept_outcomes.h
  ${CMAKE_CURRENT_LIST_DIR}/kept_outcomes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_answers.h
  ${CMAKE_CURRENT_LIST_DIR}/held_answers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remote_executor.h
  ${CMAKE_CURRENT_LIST_DIR}/remote_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopback_executor.h
  ${CMAKE_CURRENT_LIST_DIR}/loopback_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remote_client.h
  ${CMAKE_CURRENT_LIST_DIR}/remote_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relinkable_transport.h
  ${CMAKE_CURRENT_LIST_DIR}/relinkable_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remote_server.h
  ${CMAKE_CURRENT_LIST_DIR}/remote_server.cpp
)
# What the application builds on the link: the paired devices, the host's server, the
# client's connection manager and the objects that decide this machine's role.
list(APPEND KORVANE_LAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/paired_device.h
  ${CMAKE_CURRENT_LIST_DIR}/paired_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_server.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_client.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_providers.h
  ${CMAKE_CURRENT_LIST_DIR}/lan_providers.cpp
)
