list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/safety_copy_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/backup_envelope_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_restore_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_previous_release_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_copy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel_deflate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_zip64_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_key_repository_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_context_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_destination_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_work_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auto_backup_service_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auto_backup_scheduler_test.cpp
)
