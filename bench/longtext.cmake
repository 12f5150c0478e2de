add_executable(bench_longtext ${CMAKE_CURRENT_LIST_DIR}/bench_longtext.cpp)
target_link_libraries(bench_longtext PRIVATE tellwick_shell benchmark::benchmark)
set_target_properties(bench_longtext PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
