# Helpers that give every folder the same shape: a core target without Qt and, where a folder has windows,
# a ui target that may use Qt Widgets.

set(ZEDO_WARNINGS -Wall -Wextra -Wpedantic)

function(_zedo_common target)
    target_compile_options(${target} PRIVATE ${ZEDO_WARNINGS})
    if(ZEDO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# On Windows a program finds its DLLs in its own folder or on the search path: the project's DLLs all go to one
# folder, which the Wine runner puts on the search path. A DLL exports its own symbols only, not those of the
# static libraries linked into it (SQLiteCpp), which a program may link itself.
function(_zedo_windows_dll target)
    if(WIN32 AND ZEDO_SHARED_LIBS)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
        target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL)
    endif()
endfunction()

if(ZEDO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# A program linked statically carries the debug information of every library it links; compressing it in the
# linked files (objects stay as they are, so the compiler cache is unaffected) keeps a build tree a few GB smaller.
if(NOT WIN32)
    add_link_options(LINKER:--compress-debug-sections=zlib)
endif()

# Fuzzing needs coverage instrumentation in the libraries under test; the fuzz targets add libFuzzer itself.
if(ZEDO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()

# The product's libraries are static, so that a program is one file. The test builds make them shared instead: every
# one of the ~340 test programs then holds only its own code, not a copy of every library it links, which keeps a
# sanitizer build tree a few GB instead of about 40 GB and each link short.
if(ZEDO_SHARED_LIBS)
    set(ZEDO_LIBRARY_TYPE SHARED)
    # Calls inside one library may still be inlined and bound locally, as they are in the static build.
    if(NOT WIN32)
        add_compile_options(-fno-semantic-interposition)
    endif()
else()
    set(ZEDO_LIBRARY_TYPE STATIC)
endif()

# zedo_core_library(NAME SOURCES ... [LIBS ...]): a library that must never include or link Qt.
function(zedo_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} ${ZEDO_LIBRARY_TYPE} ${ARG_SOURCES})
    _zedo_common(${name})
    _zedo_windows_dll(${name})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    _zedo_use_pch(${name} core)
    set_property(GLOBAL APPEND PROPERTY ZEDO_CORE_TARGETS ${name})
endfunction()

# zedo_ui_library(NAME SOURCES ... [LIBS ...]): a library of windows and widgets, built with moc.
# On Windows it is always static. Without dllimport declarations a program or DLL that takes the address of a
# function of another DLL gets the address of its own import stub, so a Qt signal named by its member pointer
# (connect, QSignalSpy) across two DLLs is not found and the connection silently fails. The core libraries have no
# signals and may stay DLLs.
function(zedo_ui_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(type ${ZEDO_LIBRARY_TYPE})
    if(WIN32)
        set(type STATIC)
    endif()
    add_library(${name} ${type} ${ARG_SOURCES})
    _zedo_common(${name})
    _zedo_windows_dll(${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_LIBS})
    _zedo_use_pch(${name} ui)
endfunction()

# zedo_executable(NAME SOURCES ... [LIBS ...] [QT]): a program.
function(zedo_executable name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _zedo_common(${name})
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
        _zedo_use_pch(${name} ui)
    else()
        _zedo_use_pch(${name} core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# zedo_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [GUI] [TIMEOUT s]): one GoogleTest executable, one CTest
# entry. GUI tests get their own QApplication from tests/support/gui_main.cpp and run offscreen.
function(zedo_test name)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _zedo_common(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(labels ${ARG_LABELS})
    if(ARG_GUI)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE zedo_test_gui_main Qt6::Widgets Qt6::Test ${ARG_LIBS})
        _zedo_use_pch(${name} gui_test)
        list(APPEND labels gui)
    else()
        target_link_libraries(${name} PRIVATE zedo_test_main GTest::gtest GTest::gmock ${ARG_LIBS})
        _zedo_use_pch(${name} unit_test)
    endif()
    if(NOT labels)
        set(labels unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(WIN32 AND name IN_LIST ZEDO_WINDOWS_POSIX_TESTS)
        # Defined, so that the folder's list may still set its properties, but neither built nor run.
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        zedo_windows_defer_pending_labels()
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;ZEDO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZEDO_BINARY_DIR=${PROJECT_BINARY_DIR}")
    foreach(entry IN LISTS ZEDO_LONG_TESTS)
        string(REPLACE ":" ";" entry "${entry}")
        list(GET entry 0 long_test)
        if(long_test STREQUAL name)
            list(GET entry 1 cost)
            set_tests_properties(${name} PROPERTIES COST ${cost})
        endif()
    endforeach()
endfunction()

# Runs a long test program as COUNT CTest tests, each with one of GoogleTest's shards (every COUNT-th test of the
# program), so that a parallel run does not wait on one program at its end. The first shard keeps the program's
# name, the others are <name>_shard2 … <name>_shardCOUNT. Call it after the test's own properties are set.
function(zedo_test_shards name count)
    if(NOT TEST ${name})
        return() # not run on this platform
    endif()
    foreach(property LABELS TIMEOUT ENVIRONMENT COST)
        get_test_property(${name} ${property} ${property})
    endforeach()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=0")
    math(EXPR last "${count} - 1")
    foreach(index RANGE 1 ${last})
        math(EXPR number "${index} + 1")
        add_test(NAME ${name}_shard${number} COMMAND ${name} --gtest_color=no)
        set_tests_properties(${name}_shard${number} PROPERTIES LABELS "${LABELS}" TIMEOUT ${TIMEOUT}
            ENVIRONMENT "${ENVIRONMENT};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
        if(COST)
            set_tests_properties(${name}_shard${number} PROPERTIES COST ${COST})
        endif()
    endforeach()
endfunction()

# The core stays free of Qt: any source outside a ui/ folder under src/ that includes a Qt header fails the build.
# Every include of src/ also follows the layer table src/layers.txt (see cmake/CheckLayers.cmake).
function(zedo_add_core_include_check)
    add_custom_target(zedo_core_include_check ALL
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/src -P ${PROJECT_SOURCE_DIR}/cmake/CheckCoreIncludes.cmake
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/src -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
        COMMENT "Checking that core folders include no Qt header and every include follows the layer table"
        VERBATIM)
endfunction()

function(zedo_add_format_target)
    find_program(ZEDO_CLANG_FORMAT clang-format)
    if(ZEDO_CLANG_FORMAT)
        file(GLOB_RECURSE _fmt_sources CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
            ${PROJECT_SOURCE_DIR}/tools/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.h
            ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
            ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.h)
        add_custom_target(format COMMAND ${ZEDO_CLANG_FORMAT} -i ${_fmt_sources} COMMENT "clang-format" VERBATIM)
    endif()
endfunction()

# The core and ui sources below `dir`, leaving out the subfolders that are families of their own (those with a
# CMakeLists.txt) and the sources of the other platform: sets <prefix>_core and <prefix>_ui (the ui/ sources with
# the ui/ headers, so that automoc scans every Q_OBJECT class, also in an existing build tree).
function(_zedo_folder_sources dir prefix)
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    file(GLOB_RECURSE family_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
    set(families "")
    foreach(list_file IN LISTS family_lists)
        get_filename_component(family_dir ${list_file} DIRECTORY)
        file(RELATIVE_PATH family ${dir} ${family_dir})
        list(APPEND families "${family}/")
    endforeach()
    set(core_sources "")
    set(ui_sources "")
    foreach(path IN LISTS all_sources)
        file(RELATIVE_PATH rel ${dir} ${path})
        set(in_family FALSE)
        foreach(family IN LISTS families)
            string(FIND "${rel}" "${family}" at)
            if(at EQUAL 0)
                set(in_family TRUE)
            endif()
        endforeach()
        if(in_family)
            continue()
        endif()
        if(NOT WIN32 AND rel MATCHES "_win\\.cpp$")
            continue()
        endif()
        if(WIN32 AND rel MATCHES "_linux\\.cpp$")
            continue()
        endif()
        if(rel MATCHES "(^|/)ui/")
            list(APPEND ui_sources ${path})
        elseif(rel MATCHES "\\.cpp$")
            list(APPEND core_sources ${path})
        endif()
    endforeach()
    set(${prefix}_core ${core_sources} PARENT_SCOPE)
    if(ui_sources MATCHES "\\.cpp(;|$)")
        set(${prefix}_ui ${ui_sources} PARENT_SCOPE)
    else()
        set(${prefix}_ui "" PARENT_SCOPE)
    endif()
endfunction()

# The two targets of one folder or family: zedo_<name> holds its .cpp files outside ui/ (and *_win.cpp off
# Windows, *_linux.cpp on Windows); zedo_<name>_ui holds ui/**.cpp and links the core target and Qt Widgets. A
# folder without ui/ sources gets no ui target.
function(_zedo_folder_targets name dir)
    cmake_parse_arguments(ARG "" "" "LIBS;UI_LIBS" ${ARGN})
    _zedo_folder_sources(${dir} found)
    if(NOT found_core)
        set(stub ${CMAKE_CURRENT_BINARY_DIR}/zedo_${name}_empty.cpp)
        file(WRITE ${stub} "// This folder has no core sources yet.\n")
        set(found_core ${stub})
    endif()
    zedo_core_library(zedo_${name} SOURCES ${found_core} LIBS ${ARG_LIBS})
    if(found_ui)
        zedo_ui_library(zedo_${name}_ui SOURCES ${found_ui} LIBS zedo_${name} ${ARG_UI_LIBS})
    endif()
endfunction()

# zedo_subsystem(FOLDER [LIBS ...] [UI_LIBS ...]): the targets zedo_<folder> and zedo_<folder>_ui of one src/
# folder, from its own files (outside its families), then each family folder's own CMakeLists.txt.
function(zedo_subsystem folder)
    _zedo_folder_targets(${folder} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
    file(GLOB family_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list_file IN LISTS family_lists)
        get_filename_component(family_dir ${list_file} DIRECTORY)
        add_subdirectory(${family_dir})
    endforeach()
endfunction()

# zedo_family([LIBS ...] [UI_LIBS ...]): in the CMakeLists.txt of a family folder src/<folder>/<family>/, the
# targets zedo_<folder>_<family> and zedo_<folder>_<family>_ui. The core target links its folder's core target,
# the ui target its folder's ui target where there is one.
function(zedo_family)
    cmake_parse_arguments(ARG "" "" "LIBS;UI_LIBS" ${ARGN})
    get_filename_component(family ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    get_filename_component(parent_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    get_filename_component(folder ${parent_dir} NAME)
    set(ui_libs ${ARG_UI_LIBS})
    if(TARGET zedo_${folder}_ui)
        list(APPEND ui_libs zedo_${folder}_ui)
    endif()
    _zedo_folder_targets(${folder}_${family} ${CMAKE_CURRENT_SOURCE_DIR}
        LIBS zedo_${folder} ${ARG_LIBS} UI_LIBS ${ui_libs})
endfunction()

# zedo_test_folder([LIBS ...] [UI_LIBS ...]): one test program per test_*.cpp in this folder (label unit) and per
# ui/test_*.cpp (label gui, run with a QApplication). Tests with other labels are declared with zedo_test.
function(zedo_test_folder)
    cmake_parse_arguments(ARG "" "" "LIBS;UI_LIBS;EXCLUDE" ${ARGN})
    file(GLOB unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    file(GLOB gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/test_*.cpp)
    # Test names start with the folder's path below tests/, "/" written as "_" (subjects_python_test_report).
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" folder "${folder}")
    foreach(path IN LISTS unit_tests)
        get_filename_component(stem ${path} NAME_WE)
        if(stem IN_LIST ARG_EXCLUDE)
            continue()
        endif()
        zedo_test(${folder}_${stem} SOURCES ${path} LIBS zedo_test_support ${ARG_LIBS})
    endforeach()
    foreach(path IN LISTS gui_tests)
        get_filename_component(stem ${path} NAME_WE)
        if(stem IN_LIST ARG_EXCLUDE)
            continue()
        endif()
        zedo_test(${folder}_ui_${stem} GUI SOURCES ${path} LIBS zedo_test_support ${ARG_LIBS} ${ARG_UI_LIBS})
    endforeach()
endfunction()
