# The shell's own screens and rules; the widget tests run against the local server.
tellwick_add_test(tst_app_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_app_config.cpp LIBS tellwick_shell)
tellwick_add_test(tst_deep_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_deep_link.cpp LIBS tellwick_shell)
foreach(name login_view main_window settings_view)
  tellwick_add_test(tst_${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/AppFixture.h
    LIBS tellwick_shell tellwick_devserver)
endforeach()
target_compile_definitions(tst_app_config PRIVATE
  INFORMATION_FILE="${CMAKE_BINARY_DIR}/bin/tellwick-info.json" CONFIGURED_BASE_URL="${TELLWICK_API_BASE_URL}")
add_test(NAME tst_no_display COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/no_display.sh $<TARGET_FILE:tellwick>)
set_tests_properties(tst_no_display PROPERTIES TIMEOUT 60 ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home/tst_no_display")
