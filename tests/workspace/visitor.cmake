tellwick_add_test(tst_visitor_description
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_visitor_description.cpp
  LIBS tellwick_workspace)
tellwick_add_test(tst_visitor_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_visitor_panel.cpp
  LIBS tellwick_workspace tellwick_devserver Qt6::Network)
