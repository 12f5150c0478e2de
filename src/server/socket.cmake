target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SocketClient.h
  ${CMAKE_CURRENT_LIST_DIR}/SocketClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SocketClientFrames.h
  ${CMAKE_CURRENT_LIST_DIR}/SocketClientFrames.cpp)
target_link_libraries(tellwick_server PUBLIC tellwick_model Qt6::WebSockets QCoro6::Core)
target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SocketKeepAlive.h
  ${CMAKE_CURRENT_LIST_DIR}/SocketKeepAlive.cpp)
