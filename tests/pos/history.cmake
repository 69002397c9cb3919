# The history of hand-offs: its reading (history_test.cpp).
zoru_test(history_test history_test.cpp)
