target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/APIError.h
  ${CMAKE_CURRENT_LIST_DIR}/APIPath.h
  ${CMAKE_CURRENT_LIST_DIR}/APIPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JSONValueIgnored.h
  ${CMAKE_CURRENT_LIST_DIR}/APIClient.h
  ${CMAKE_CURRENT_LIST_DIR}/APIClientPerform.h
  ${CMAKE_CURRENT_LIST_DIR}/APIClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIClientAgent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIClientAdmin.cpp)
target_link_libraries(tellwick_server PUBLIC tellwick_model Qt6::Network Qt6::Concurrent QCoro6::Core QCoro6::Network)
target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OneShotBody.h
  ${CMAKE_CURRENT_LIST_DIR}/OneShotBody.cpp)
