set(pos_core_sources handoff_values_test.cpp handoff_schema_test.cpp journal_test.cpp printout_test.cpp
  pos_fixture.cpp)
if(NOT ZORU_AUTOMATION)
  # The journal's cases reach its test hooks, which only the automation build has.
  list(REMOVE_ITEM pos_core_sources journal_test.cpp)
endif()
if(ZORU_WINDOWS_CROSS)
  # These need the test Firebird server, which the Windows build cannot reach without a client.
  list(REMOVE_ITEM pos_core_sources handoff_schema_test.cpp)
endif()
zoru_core_test(pos_core_test ${pos_core_sources})
