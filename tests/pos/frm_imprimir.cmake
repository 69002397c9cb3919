zoru_test(frm_imprimir_test frm_imprimir_test.cpp pos_fixture.cpp LOCKS cups_pdf)
