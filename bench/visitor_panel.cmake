add_executable(bench_visitor_panel ${CMAKE_CURRENT_LIST_DIR}/bench_visitor_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/HeapCounter.cpp)
target_link_libraries(bench_visitor_panel PRIVATE tellwick_workspace benchmark::benchmark)
set_target_properties(bench_visitor_panel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
