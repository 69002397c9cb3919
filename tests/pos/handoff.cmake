zoru_test(handoff_test frm_faturar_test.cpp handoff_flow_test.cpp handoff_concurrent_test.cpp fbclient_missing_test.cpp
  handoff_process_test.cpp handoff_log_test.cpp handoff_first_test.cpp handoff_fixture.cpp pos_fixture.cpp window_selection.cpp SLOW)

# A workstation in a process of its own, for the tests that kill one or run two at once (built
# wherever those tests are).
if(TARGET handoff_test)
  add_executable(handoff_child handoff_child.cpp pos_fixture.cpp window_selection.cpp)
  target_link_libraries(handoff_child PRIVATE zoru_test_support)
  add_dependencies(handoff_test handoff_child velcarion-zoru)
  target_compile_definitions(handoff_test PRIVATE HANDOFF_CHILD="$<TARGET_FILE:handoff_child>"
    ZORU_PROGRAM="$<TARGET_FILE:velcarion-zoru>")
endif()
