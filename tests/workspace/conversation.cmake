tellwick_add_test(tst_conversation_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageSamples.h
  LIBS tellwick_workspace)
tellwick_add_test(tst_message_row_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_message_row_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageSamples.h
  LIBS tellwick_workspace)
tellwick_add_test(tst_conversation_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_view.cpp ${CMAKE_CURRENT_LIST_DIR}/ConversationFixture.h
  LIBS tellwick_workspace tellwick_devserver)
