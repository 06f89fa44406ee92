# Compiles every src/**/*_win.cpp with mingw-w64 in syntax-only mode, so the Windows sources stay valid C++.
file(GLOB_RECURSE sources "${ROOT}/src/*_win.cpp")
list(LENGTH sources count)
set(failed 0)
foreach(path IN LISTS sources)
    execute_process(
        COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -DUNICODE -D_UNICODE -I${ROOT}/src ${path}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message("FAILED ${path}\n${out}${err}")
        math(EXPR failed "${failed} + 1")
    endif()
endforeach()
message("mingw syntax check: ${count} files, ${failed} failed")
if(failed GREATER 0)
    message(FATAL_ERROR "mingw syntax check failed")
endif()
