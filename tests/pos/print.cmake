zoru_test(print_test print_test.cpp pos_fixture.cpp LOCKS cups_pdf)
