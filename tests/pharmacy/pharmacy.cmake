zoru_core_test(pharmacy_counter_test pharmacy_counter_test.cpp)

# The real program in three processes of their own.
zoru_core_test(pharmacy_counter_process_test pharmacy_counter_process_test.cpp LOCKS cups_pdf)
if(TARGET pharmacy_counter_process_test)
  add_dependencies(pharmacy_counter_process_test velcarion-zoru)
  target_compile_definitions(pharmacy_counter_process_test PRIVATE ZORU_PROGRAM="$<TARGET_FILE:velcarion-zoru>")
endif()
