# Runs xmcc in a folder and compares its standard output and exit code.
# Variables: XMCC (the program), WORKDIR (where it runs), ARGS (its arguments, ';'-separated),
# EXPECTED (file holding the exact standard output), RC (expected exit code).
execute_process(COMMAND "${XMCC}" ${ARGS} WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL RC)
  message(FATAL_ERROR "xmcc ${ARGS} exited with ${rc}, expected ${RC}\n${out}\n${err}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "xmcc ${ARGS} printed\n[${out}]\nexpected\n[${expected}]")
endif()
