zoru_test(pos_core_test handoff_values_test.cpp journal_test.cpp printout_test.cpp printed_orders_test.cpp pos_fixture.cpp)
