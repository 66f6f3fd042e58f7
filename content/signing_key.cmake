# Makes the demo's signing key once: cmake -DKEEL=<keel> -DKEY=<file> -P signing_key.cmake
if(NOT EXISTS "${KEY}")
  execute_process(COMMAND "${KEEL}" pack --new-signing-key "${KEY}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make the signing key ${KEY}")
  endif()
endif()
