set(admin_test_libs tellwick_admin tellwick_devserver Qt6::Network Qt6::Widgets)
foreach(name products agents canned)
  tellwick_add_test(tst_admin_${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_admin_${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/AdminFixture.h
    LIBS ${admin_test_libs})
endforeach()
