zoru_test(late_cancel_window_test late_cancel_window_test.cpp handoff_fixture.cpp pos_fixture.cpp
  window_selection.cpp)
