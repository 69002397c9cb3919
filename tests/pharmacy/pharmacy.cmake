zoru_core_test(pharmacy_counter_test pharmacy_counter_test.cpp)

# The real program in processes of their own: three counters printing by themselves, and the
# pharmacy's promises with clocks moved, counters killed, one station name and odd ids.
# Each test finds its printouts by a marker of its own, so they share the printer without a lock.
zoru_core_test(pharmacy_counter_process_test pharmacy_counter_process_test.cpp pharmacy_promises_process_test.cpp
  counter_process.cpp SLOW)
if(TARGET pharmacy_counter_process_test)
  add_dependencies(pharmacy_counter_process_test velcarion-zoru)
  target_compile_definitions(pharmacy_counter_process_test PRIVATE ZORU_PROGRAM="$<TARGET_FILE:velcarion-zoru>")
endif()
