# The Windows build made on Linux (the `windows` preset): the project's DLLs land in <build>/bin, and every
# Windows program CTest or a build step runs goes through <build>/zedo-wine, which starts it under Wine with the
# DLL folders on its search path.

# Test programs about POSIX behaviour only: fork, exec and signals, /bin/sh, FIFOs, modes and owners, extended
# attributes, the XDG folders, and the key-file data protector that stands in for Windows data protection (also
# where a test needs two protectors with different keys, which one Windows user's data protection cannot be).
# The token vault's test runs on Windows with the user's data protection.
# The Windows sides have their own tests (tests/platform/windows_platform_test.cpp).
set(ZEDO_WINDOWS_POSIX_TESTS
    base_test_atomic_crash
    formats_test_byte_source
    mock_exam_test_crash_resume
    platform_test_data_folders
    platform_test_data_protection
    platform_test_desktop
    platform_test_dos_attributes
    platform_test_process
    services_subject_update_test_subject_install_crash
    test_app_office_mock_exam
    test_app_python_mock_exam_crash
    test_app_student_walk
    tools_dev_server_certificates)

# Tests that do not pass under Wine yet, each as "name: reason" (the reason names the first failing case). They
# get the label windows_pending, which scripts/test-windows leaves out and prints, so the list stays visible until
# it is empty.
set(ZEDO_WINDOWS_PENDING_TESTS)

# Labels the pending tests of the current folder; run at the end of the folder, after every test and its
# properties are set (a later set_tests_properties would replace the label).
function(zedo_windows_label_pending)
    foreach(entry IN LISTS ZEDO_WINDOWS_PENDING_TESTS)
        string(REGEX REPLACE ":.*" "" name "${entry}")
        if(TEST ${name})
            get_test_property(${name} LABELS labels)
            if(NOT labels)
                set(labels "")
            endif()
            list(APPEND labels windows_pending)
            set_tests_properties(${name} PROPERTIES LABELS "${labels}")
            set_property(GLOBAL APPEND PROPERTY ZEDO_WINDOWS_PENDING_FOUND ${name})
        endif()
    endforeach()
endfunction()

# Called by zedo_test: schedules zedo_windows_label_pending once for the folder it is called in.
function(zedo_windows_defer_pending_labels)
    get_property(scheduled DIRECTORY PROPERTY ZEDO_WINDOWS_PENDING_SCHEDULED)
    if(NOT scheduled)
        set_property(DIRECTORY PROPERTY ZEDO_WINDOWS_PENDING_SCHEDULED ON)
        cmake_language(DEFER CALL zedo_windows_label_pending)
    endif()
endfunction()

# A name in the list that no test has is a stale entry (a test renamed or removed): the configure step fails.
function(zedo_windows_check_pending)
    get_property(found GLOBAL PROPERTY ZEDO_WINDOWS_PENDING_FOUND)
    foreach(entry IN LISTS ZEDO_WINDOWS_PENDING_TESTS)
        string(REGEX REPLACE ":.*" "" name "${entry}")
        if(NOT name IN_LIST found)
            message(FATAL_ERROR "ZEDO_WINDOWS_PENDING_TESTS names ${name}, which is no test of this build")
        endif()
    endforeach()
    # scripts/test-windows prints this file with the run.
    list(JOIN ZEDO_WINDOWS_PENDING_TESTS "\n" lines)
    if(NOT lines)
        set(lines "none")
    endif()
    file(WRITE ${PROJECT_BINARY_DIR}/windows_pending_tests.txt "${lines}\n")
endfunction()
cmake_language(DEFER CALL zedo_windows_check_pending)

set(ZEDO_WINDOWS_BIN_DIR ${PROJECT_BINARY_DIR}/bin)

# A DLL exports every symbol of its own objects, template instances of the standard library among them; a program
# that instantiates the same template has its own copy, which is the same code. The linker keeps the first.
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--allow-multiple-definition>")

# The DLL folders: the project's, the Windows libraries' (Qt, OpenSSL, ICU, ...) and the compiler's runtime.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE _zedo_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(ZEDO_MINGW_RUNTIME_DIR ${_zedo_libstdcxx} DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
    OUTPUT_VARIABLE _zedo_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_zedo_winpthread ${_zedo_winpthread} REALPATH)
get_filename_component(ZEDO_MINGW_PTHREAD_DIR ${_zedo_winpthread} DIRECTORY)
set(ZEDO_WINDOWS_DLL_DIRS
    ${ZEDO_WINDOWS_BIN_DIR} ${ZEDO_WINDOWS_PREFIX}/bin ${ZEDO_WINDOWS_PREFIX}/lib
    ${ZEDO_MINGW_RUNTIME_DIR} ${ZEDO_MINGW_PTHREAD_DIR})

find_program(ZEDO_WINE NAMES wine wine64 REQUIRED)
find_path(ZEDO_WINDOWS_FONT_DIR NAMES NotoSansCJK-Regular.ttc
    PATHS /usr/share/fonts/opentype/noto NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT ZEDO_WINDOWS_FONT_DIR)
    set(ZEDO_WINDOWS_FONT_DIR /usr/share/fonts)
endif()

list(TRANSFORM ZEDO_WINDOWS_DLL_DIRS PREPEND "Z:" OUTPUT_VARIABLE _zedo_wine_dirs)
list(JOIN _zedo_wine_dirs ";" ZEDO_WINEPATH)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zedo-wine.in ${PROJECT_BINARY_DIR}/zedo-wine @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/zedo-wine)

# The deploy folder <build>/deploy: the programs, the DLLs they load, Qt's plugins and translations, i.e. the files of a
# program release (scripts/windows-deploy). Made by every build, after the programs.
function(zedo_windows_deploy_target)
    add_custom_target(windows_deploy ALL
        COMMAND ${CMAKE_COMMAND} -E env ZEDO_WINDOWS_PREFIX=${ZEDO_WINDOWS_PREFIX}
                bash ${PROJECT_SOURCE_DIR}/scripts/windows-deploy ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/deploy
        COMMENT "Making the Windows deploy folder"
        VERBATIM)
    add_dependencies(windows_deploy KarvoZEDOApp KarvoZEDOPython66 KarvoZEDO)
endfunction()
