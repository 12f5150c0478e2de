add_executable(bench_decode ${CMAKE_CURRENT_LIST_DIR}/bench_decode.cpp ${CMAKE_CURRENT_LIST_DIR}/HeapCounter.cpp)
target_link_libraries(bench_decode PRIVATE tellwick_model benchmark::benchmark)
set_target_properties(bench_decode PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
