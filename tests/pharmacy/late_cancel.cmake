set(pos_tests ${CMAKE_SOURCE_DIR}/tests/pos)
zoru_test(late_cancel_window_test late_cancel_window_test.cpp ${pos_tests}/handoff_fixture.cpp
  ${pos_tests}/pos_fixture.cpp ${pos_tests}/window_selection.cpp)
