zoru_test(auto_print_test auto_print_test.cpp LOCKS cups_pdf)
