zoru_test(tray_status_test tray_status_test.cpp list_fixture.h list_fixture.cpp)
