# tarvo_add_warnings(DIR): gives every program and library defined in DIR and below the
# project's warning options (and -Werror with TARVO_WERROR). Applied per target, so imported
# libraries and anything a caller adds outside the tree keep their own flags.
set(TARVO_WARNING_OPTIONS -Wall -Wextra -Wno-unused-parameter)
if(TARVO_WERROR)
  list(APPEND TARVO_WARNING_OPTIONS -Werror)
endif()

function(tarvo_add_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${TARVO_WARNING_OPTIONS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    tarvo_add_warnings(${subdir})
  endforeach()
endfunction()
