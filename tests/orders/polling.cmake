zoru_test(polling_test polling_test.cpp)
