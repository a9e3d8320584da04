# The Debian packages, made by CPack from the install rules above:
#   cpack --config <build>/CPackConfig.cmake -G DEB
# CPack rather than a debian/ folder: the packages are made from the build CI has already made and
# tested (one set of install rules, no second build under dpkg-buildpackage's flags).
set(CPACK_PACKAGE_NAME tarvovpnclient)
set(CPACK_PACKAGE_VENDOR "Tarvo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's first description line is its synopsis; the summary is left at CPack's default,
# which CPack then does not put in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_CONTACT "Tarvo client developers <tarvo-client@tarvo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cpack_checks.cmake)
set(CPACK_TARVO_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client)
if(TARGET tarvo-service)
  list(APPEND CPACK_COMPONENTS_ALL service)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The client: the dial-up programs it runs and what its privileged helper answers on (a system
# bus, polkit) are dependencies; libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME tarvovpnclient)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
  "ppp, pptp-linux, xl2tpd, default-dbus-system-bus | dbus-system-bus, polkitd")
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "game accelerator VPN client for Tarvo subscribers
The desktop client (塔沃加速器) and the command-line client of the Tarvo
game-accelerator service. A subscriber logs in, picks one of the service's
VPN lines after pinging them, and dials it over PPTP or L2TP; the client
routes either all traffic or only the chosen game's networks through the
tunnel, and can keep the machine offline while no tunnel is up.")
set(tarvo_client_scripts)
foreach(script conffiles postinst prerm postrm)
  configure_file(${TARVO_LINUX_FILES}/debian/${script}
    ${CMAKE_CURRENT_BINARY_DIR}/debian-client/${script} @ONLY)
  list(APPEND tarvo_client_scripts ${CMAKE_CURRENT_BINARY_DIR}/debian-client/${script})
endforeach()
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA "${tarvo_client_scripts}")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME tarvo-service)
set(CPACK_DEBIAN_SERVICE_DESCRIPTION "reference account and line service for the Tarvo client
A small HTTP server that answers every request of the Tarvo client
(discovery, login, line and route lists, status reports, registration,
top-up), with the operator's commands to manage accounts, prepaid cards,
areas, lines and game route sets in its SQLite database.")

include(CPack)
