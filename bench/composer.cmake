add_executable(bench_composer ${CMAKE_CURRENT_LIST_DIR}/bench_composer.cpp)
target_link_libraries(bench_composer PRIVATE tellwick_workspace benchmark::benchmark)
set_target_properties(bench_composer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
