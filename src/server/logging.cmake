target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Logging.h
  ${CMAKE_CURRENT_LIST_DIR}/Logging.cpp)
