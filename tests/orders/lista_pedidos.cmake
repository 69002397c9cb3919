zoru_test(lista_pedidos_test lista_pedidos_test.cpp list_fixture.h list_fixture.cpp)
