# The desktop services run on a private session bus of their own.
set(private_bus ${PROJECT_SOURCE_DIR}/tests/server/secret-bus.sh bare)
tellwick_add_test(tst_notification_center SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_notification_center.cpp
  LIBS tellwick_desktop tellwick_devserver Qt6::Gui WRAPPER ${private_bus})
add_executable(tst_hand_over_launch ${CMAKE_CURRENT_LIST_DIR}/hand_over_launch.cpp)
target_link_libraries(tst_hand_over_launch PRIVATE tellwick_desktop)
tellwick_add_test(tst_single_instance SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_single_instance.cpp
  LIBS tellwick_desktop Qt6::Gui WRAPPER ${private_bus})
target_compile_definitions(tst_single_instance PRIVATE
  HAND_OVER_LAUNCH="$<TARGET_FILE:tst_hand_over_launch>")
add_dependencies(tst_single_instance tst_hand_over_launch)
