zoru_test(polling_test polling_test.cpp list_fixture.h list_fixture.cpp)
