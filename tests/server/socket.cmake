tellwick_add_test(tst_socket SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_socket.cpp LIBS tellwick_server tellwick_devserver)
tellwick_add_test(tst_socket_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_socket_frames.cpp LIBS tellwick_server)
