target_sources(tellwick_server PRIVATE ${CMAKE_CURRENT_LIST_DIR}/APIClientUpload.cpp)
