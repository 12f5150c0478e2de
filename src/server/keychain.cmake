target_sources(tellwick_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TokenStore.h
  ${CMAKE_CURRENT_LIST_DIR}/InMemoryTokenStore.h
  ${CMAKE_CURRENT_LIST_DIR}/SecretBackend.h
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceBackend.h
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.h
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp)
target_link_libraries(tellwick_server PRIVATE PkgConfig::LIBSECRET)
