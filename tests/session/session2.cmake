foreach(unit presence messages events startup actions)
  tellwick_add_test(tst_session2_${unit}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_session2_${unit}.cpp ${CMAKE_CURRENT_LIST_DIR}/Session2Harness.h
    LIBS tellwick_session tellwick_devserver)
endforeach()
