# Fails when a source file includes a header of a layer its own layer does not use.
#   cmake -DTREE=<source tree> -DMAP=<layers file> -P check_layers.cmake
# Each line of the layers file is "<target>|<folder>|<folders it may include, comma-separated>";
# an include is "folder/file.h" relative to src/ (or to the tree for folders outside src/).
# Includes of no known folder (the system's, a folder's own plain names) are not checked.

cmake_minimum_required(VERSION 3.25)

file(STRINGS ${MAP} lines)
set(known "")
foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 1 folder)
  list(APPEND known ${folder})
endforeach()

# The folder of an include as its layer names it: src/<dir> or <dir>.
function(include_folder include out)
  get_filename_component(dir "${include}" DIRECTORY)
  set(result "")
  if(dir)
    foreach(candidate "src/${dir}" "${dir}")
      if(candidate IN_LIST known)
        set(result ${candidate})
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 target)
  list(GET fields 1 folder)
  list(GET fields 2 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB files ${TREE}/${folder}/*.h ${TREE}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(include_line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" include "${include_line}")
      include_folder("${include}" included)
      if(included AND NOT included IN_LIST allowed)
        file(RELATIVE_PATH shown ${TREE} ${file})
        string(APPEND faults "  ${shown} (${target}) includes \"${include}\" of ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "A layer includes a header of a layer above it or beside it:\n${faults}"
    "Move the code to the layer that may use it, or pass what it needs from above.")
endif()
