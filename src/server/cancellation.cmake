target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Cancellation.h
  ${CMAKE_CURRENT_LIST_DIR}/Cancellation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Detached.h)
target_link_libraries(tellwick_server PUBLIC Qt6::Core QCoro6::Core)
