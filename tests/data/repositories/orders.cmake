list(APPEND KORVANE_DATA_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/order_store_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/order_create_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_discount_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_lines_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_kitchen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_queries_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_sale_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/order_payment_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_void_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_repository_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_repository_test.cpp
)
