zoru_core_test(feed_test feed_test.cpp)
