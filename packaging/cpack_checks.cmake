# Read by cpack before it makes a package.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_TARVO_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian packages need a build configured with -DCMAKE_INSTALL_PREFIX=/usr "
    "(this one has ${CPACK_TARVO_INSTALL_PREFIX}): the programs look for the machine's files "
    "where that prefix puts them.")
endif()
