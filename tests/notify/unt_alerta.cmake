zoru_test(unt_alerta_test unt_alerta_test.cpp)
