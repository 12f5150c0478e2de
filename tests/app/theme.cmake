# The shared colours and type scale.
tellwick_add_test(tst_theme SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_theme.cpp LIBS tellwick_theme)
