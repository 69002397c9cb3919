zoru_test(feed_test feed_test.cpp)
