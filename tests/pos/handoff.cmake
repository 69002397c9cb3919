zoru_test(handoff_test handoff_test.cpp handoff_faults_test.cpp handoff_concurrent_test.cpp handoff_fixture.cpp
  pos_fixture.cpp)
