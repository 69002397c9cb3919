zoru_test(alerta_test alerta_test.cpp)
