zoru_test(order_rows_test order_rows_test.cpp)
