tellwick_add_test(tst_keychain SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keychain.cpp LIBS tellwick_server)
tellwick_add_test(tst_keychain_secret SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keychain_secret.cpp
  LIBS tellwick_server PkgConfig::LIBSECRET Qt6::DBus WRAPPER ${CMAKE_CURRENT_LIST_DIR}/secret-bus.sh keyring)
tellwick_add_test(tst_keychain_nosecrets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keychain_nosecrets.cpp
  LIBS tellwick_server Qt6::DBus WRAPPER ${CMAKE_CURRENT_LIST_DIR}/secret-bus.sh bare)
