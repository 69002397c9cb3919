# The road of one order through the real program, in a real X window (see road_test.cpp).
zoru_test(e2e_road_test road_test.cpp road_parts.cpp desktop.cpp LOCKS cups_pdf SLOW)
add_dependencies(e2e_road_test velcarion-zoru zoru-sim sounds)
