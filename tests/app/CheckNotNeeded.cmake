# The window program does not load a library at start: PROGRAM names no UNWANTED among the
# libraries it needs (ELF NEEDED, PE imported DLLs, as objdump -p lists them), while MODULE,
# which carries the part that does need it, names it (so that the check itself is seen working).
#   cmake -D OBJDUMP=... -D PROGRAM=... -D MODULE=... -D UNWANTED=Qt6PrintSupport -P CheckNotNeeded.cmake
foreach(variable OBJDUMP PROGRAM MODULE UNWANTED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckNotNeeded.cmake needs -D ${variable}=...")
  endif()
endforeach()

function(needed_libraries var file)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE headers RESULT_VARIABLE rc ERROR_VARIABLE error)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed: ${error}")
  endif()
  string(REGEX MATCHALL "(NEEDED|DLL Name:)[ \t]+[^\n]+" needed "${headers}")
  set(${var} "${needed}" PARENT_SCOPE)
endfunction()

needed_libraries(program ${PROGRAM})
needed_libraries(module ${MODULE})
if(NOT program)
  message(FATAL_ERROR "${PROGRAM} lists no libraries it needs: not the file expected")
endif()
if(program MATCHES "${UNWANTED}")
  message(FATAL_ERROR "${PROGRAM} needs ${UNWANTED} at start:\n${program}")
endif()
if(NOT module MATCHES "${UNWANTED}")
  message(FATAL_ERROR "${MODULE} does not need ${UNWANTED}: the check sees nothing\n${module}")
endif()
message(STATUS "${PROGRAM} needs no ${UNWANTED}; ${MODULE} does")
