# Runs shaft-weight-list as a user would and compares what it writes, byte
# for byte, with what is expected:
#   cmake -DPROGRAM=... [-DEMULATOR=wine] [-DARGS=a|b] [-DINPUT=file]
#         [-DLOCALE=de_DE.UTF-8] -DSTATUS=n [-DOUTPUT=file] [-DERRORS=file]
#         [-DERRORS_MATCH=regex] -DWORK=folder -P RunList.cmake
# INPUT is given on standard input; ARGS are the arguments, separated by "|";
# what the program writes is kept in WORK.
string(REPLACE "|" ";" args "${ARGS}")
if(LOCALE)
  set(ENV{LC_ALL} ${LOCALE})
else()
  unset(ENV{LC_ALL})
  unset(ENV{LC_NUMERIC})
  set(ENV{LANG} C.UTF-8)
endif()
set(input_option)
if(INPUT)
  set(input_option INPUT_FILE ${INPUT})
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args} ${input_option}
  OUTPUT_FILE ${WORK}/out.txt
  ERROR_FILE ${WORK}/err.txt
  RESULT_VARIABLE status)
file(READ ${WORK}/err.txt errors)
string(REPLACE "\r\n" "\n" errors "${errors}")  # standard error is text: CR LF on Windows
set(failed)
if(NOT status STREQUAL STATUS)
  string(APPEND failed "exit status ${status}, expected ${STATUS}\n")
endif()
if(OUTPUT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${WORK}/out.txt
    RESULT_VARIABLE different)
  if(different)
    file(READ ${WORK}/out.txt output)
    string(APPEND failed "standard output differs from ${OUTPUT}:\n${output}\n")
  endif()
else()
  file(SIZE ${WORK}/out.txt size)
  if(size GREATER 0)
    string(APPEND failed "standard output not empty\n")
  endif()
endif()
if(ERRORS)
  file(READ ${ERRORS} expected_errors)
  if(NOT errors STREQUAL expected_errors)
    string(APPEND failed "standard error differs from ${ERRORS}\n")
  endif()
elseif(ERRORS_MATCH)
  if(NOT errors MATCHES "${ERRORS_MATCH}")
    string(APPEND failed "standard error does not match '${ERRORS_MATCH}'\n")
  endif()
elseif(NOT errors STREQUAL "")
  string(APPEND failed "standard error not empty\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}standard error was:\n${errors}")
endif()
