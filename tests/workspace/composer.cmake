tellwick_add_test(tst_composer_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_composer_text.cpp
  LIBS tellwick_workspace)
tellwick_add_test(tst_composer_upload
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_composer_upload.cpp ${CMAKE_CURRENT_LIST_DIR}/ComposerHarness.h
  LIBS tellwick_workspace tellwick_devserver)
tellwick_add_test(tst_composer_widgets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_composer_widgets.cpp ${CMAKE_CURRENT_LIST_DIR}/ComposerHarness.h
  LIBS tellwick_workspace tellwick_devserver)
tellwick_add_test(tst_conversation_header
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_header.cpp ${CMAKE_CURRENT_LIST_DIR}/ComposerHarness.h
  LIBS tellwick_workspace tellwick_devserver)
