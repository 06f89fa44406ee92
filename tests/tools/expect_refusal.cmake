# cmake -DCOMMAND=<;-list> -DEXPECT=<regex> -P expect_refusal.cmake
# Passes only when the command ends normally with exit status 1 (a refusal, not a crash or a usage error) and its
# output holds the expected refusal text.
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(output "${out}${err}")
if(NOT status STREQUAL "1")
    message(FATAL_ERROR "expected a refusal with exit status 1, got \"${status}\":\n${output}")
endif()
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "the refusal does not say \"${EXPECT}\":\n${output}")
endif()
