zoru_core_test(pharmacy_test pharmacy_test.cpp)
