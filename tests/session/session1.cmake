set(session_test_libs tellwick_session tellwick_devserver Qt6::Network)
foreach(name state lists search)
  tellwick_add_test(tst_session_${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_session_${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_session_fixture.h
    LIBS ${session_test_libs})
endforeach()
