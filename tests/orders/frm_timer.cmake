zoru_test(frm_timer_test frm_timer_test.cpp)
