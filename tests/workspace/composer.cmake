tellwick_add_test(tst_composer_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_composer_text.cpp
  LIBS tellwick_workspace)
