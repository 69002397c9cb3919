# The history of hand-offs: its reading (history_test.cpp) and its window in the program.
zoru_test(history_test history_test.cpp history_window_test.cpp)
# The day's hand-offs and printouts of several counters, without a window.
if(NOT ZORU_WINDOWS_CROSS)
  zoru_core_test(history_core_test history_counters_test.cpp ${CMAKE_SOURCE_DIR}/tests/pos/pos_fixture.cpp)
endif()

# The README's picture of the window (not a ctest test; needs the test Firebird server):
#   cmake --build build-test --target history_screen
#   QT_QPA_PLATFORM=offscreen ZORU_TEST_FB_HOST=127.0.0.1 ZORU_TEST_FB_PASSWORD=... build-test/tests/history/history_screen
if(TARGET zoru_test_support)
  add_executable(history_screen EXCLUDE_FROM_ALL history_screen.cpp)
  target_link_libraries(history_screen PRIVATE zoru_test_support)
endif()
