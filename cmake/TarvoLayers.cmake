# The client's layers. Each library is declared with the source folders it holds and the
# libraries below it that it uses:
#
#   tarvo_layer(<target> FOLDERS <folders under src/ or the tree> [USES <lower targets>])
#
# A layer links only the layers it uses, so a call upward does not link; and the include check
# below makes an include of a higher layer's header fail the build, before anything compiles.
# Folders are given relative to the source tree (src/util, service, ...).

set_property(GLOBAL PROPERTY TARVO_LAYER_LINES "")

function(tarvo_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "FOLDERS;USES")
  set(allowed ${layer_FOLDERS})
  foreach(lower ${layer_USES})
    get_target_property(lower_allowed ${lower} TARVO_LAYER_ALLOWED)
    if(NOT lower_allowed)
      message(FATAL_ERROR "tarvo_layer(${target}): ${lower} is not a layer declared before it")
    endif()
    list(APPEND allowed ${lower_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_target_properties(${target} PROPERTIES TARVO_LAYER_ALLOWED "${allowed}")
  target_link_libraries(${target} PUBLIC ${layer_USES})
  list(JOIN allowed "," allowed_text)
  foreach(folder ${layer_FOLDERS})
    set_property(GLOBAL APPEND PROPERTY TARVO_LAYER_LINES "${target}|${folder}|${allowed_text}")
  endforeach()
endfunction()

# After every layer is declared: the check, run by the build before any layer compiles and
# again whenever a source file of a layer changes.
function(tarvo_check_layers)
  get_property(lines GLOBAL PROPERTY TARVO_LAYER_LINES)
  set(map_file ${CMAKE_BINARY_DIR}/layers.txt)
  list(JOIN lines "\n" text)
  file(WRITE ${map_file}.new "${text}\n")
  file(COPY_FILE ${map_file}.new ${map_file} ONLY_IF_DIFFERENT)
  set(sources "")
  foreach(line ${lines})
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 1 folder)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTREE=${CMAKE_SOURCE_DIR} -DMAP=${map_file}
      -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${map_file} ${sources} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that no layer includes a header of a layer above it"
    VERBATIM)
  add_custom_target(tarvo-layer-check DEPENDS ${stamp})
  foreach(line ${lines})
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 target)
    add_dependencies(${target} tarvo-layer-check)
  endforeach()
endfunction()
