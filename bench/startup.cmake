# The probe runs the real shell; it needs moc for its libraries only, not for itself.
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
target_link_libraries(startup_probe PRIVATE tellwick_shell)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE tellwick_devserver benchmark::benchmark)
add_dependencies(bench_startup startup_probe)
set_target_properties(startup_probe bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
