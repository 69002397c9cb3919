zoru_test(order_row_test order_row_test.cpp)
