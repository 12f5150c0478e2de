add_executable(bench_inbox ${CMAKE_CURRENT_LIST_DIR}/bench_inbox.cpp)
target_link_libraries(bench_inbox PRIVATE tellwick_workspace tellwick_devserver benchmark::benchmark)
set_target_properties(bench_inbox PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
