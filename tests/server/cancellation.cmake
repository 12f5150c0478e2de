tellwick_add_test(tst_cancellation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cancellation.cpp LIBS tellwick_server)
