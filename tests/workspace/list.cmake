# The inbox column: rows, relative times, search and the list itself.
tellwick_add_test(tst_inbox_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inbox_rules.cpp
  LIBS tellwick_workspace)
tellwick_add_test(tst_conversation_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_list.cpp ${CMAKE_CURRENT_LIST_DIR}/ListHarness.h
  LIBS tellwick_workspace tellwick_devserver)
tellwick_add_test(tst_list_screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_list_screens.cpp ${CMAKE_CURRENT_LIST_DIR}/ListHarness.h
  LIBS tellwick_workspace tellwick_devserver)
