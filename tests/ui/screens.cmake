# Screenshots of the main window with an order loaded, for looking at (not a ctest test):
#   cmake --build build --target details_screens
#   xvfb-run -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb build/tests/ui/details_screens
if(TARGET zoru_test_support)
  add_executable(details_screens EXCLUDE_FROM_ALL screens.cpp)
  target_link_libraries(details_screens PRIVATE zoru_test_support)
endif()
