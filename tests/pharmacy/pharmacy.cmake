zoru_core_test(pharmacy_test pharmacy_test.cpp)

# The real program in three processes of their own.
zoru_core_test(counters_process_test counters_process_test.cpp pharmacy_promises_process_test.cpp
  counter_process.cpp)
if(TARGET counters_process_test)
  add_dependencies(counters_process_test velcarion-zoru)
  target_compile_definitions(counters_process_test PRIVATE ZORU_PROGRAM="$<TARGET_FILE:velcarion-zoru>")
endif()
