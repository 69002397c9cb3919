# The history of hand-offs: its reading (history_test.cpp) and its window in the program.
zoru_test(history_test history_test.cpp history_window_test.cpp)
