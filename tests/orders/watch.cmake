zoru_core_test(watch_core_test watch_core_test.cpp)
zoru_test(watch_test watch_test.cpp)

# The README's picture of the silence alarm (not a ctest test):
#   cmake --build build-test --target watch_screen
#   QT_QPA_PLATFORM=offscreen build-test/tests/orders/watch_screen
if(TARGET zoru_test_support)
  add_executable(watch_screen EXCLUDE_FROM_ALL watch_screen.cpp)
  target_link_libraries(watch_screen PRIVATE zoru_test_support)
endif()
