set(api_test_libs tellwick_server tellwick_devserver Qt6::Network)

tellwick_add_test(tst_api_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_api_core.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_api_fixture.h
  LIBS ${api_test_libs})
# A reply that is valid JSON but not an HTTP reply: served from a resource at the path of "/v1/agent/me".
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tst_api_me.json PROPERTIES QT_RESOURCE_ALIAS me)
qt_add_resources(tst_api_core api_replies PREFIX /v1/agent FILES ${CMAKE_CURRENT_LIST_DIR}/tst_api_me.json)
tellwick_add_test(tst_api_agent SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_api_agent.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_api_fixture.h
  LIBS ${api_test_libs})
tellwick_add_test(tst_api_admin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_api_admin.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_api_fixture.h
  LIBS ${api_test_libs})
