# The inbox column: product tag, rows, relative times, search and the list itself.
tellwick_add_test(tst_product_tag
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_product_tag.cpp
  LIBS tellwick_workspace)
