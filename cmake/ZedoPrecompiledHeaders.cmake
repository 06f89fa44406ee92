# Precompiled headers. Most of a compile here is reading the same standard, Qt and GoogleTest headers again: about
# two fifths of a test program's compile, and the build compiles about 1,200 sources per preset. Each kind of target
# reuses one header precompiled by a small target of its own, so a build makes four of them instead of one per
# target (most test programs have a single source).
#
# GCC uses a precompiled header only when it was made with the same code-generation options (-fPIC or -fpie, debug
# information, sanitizers) and with no macro defined differently that its headers mention. So each kind is made by a
# target with the options of its users and only the definitions that all of them share; the definitions a user adds
# (its DLL export macro, Qt Test's source folders) are not mentioned by these headers. The compiler is told to fail
# when it cannot use one (-Winvalid-pch with -Werror), so a mismatch shows at once instead of as a slow build.
#
# Clang (the fuzz preset) is as tolerant of the definitions a user adds. A build with ZEDO_PCH=OFF (the default of
# the release preset) or CMAKE_DISABLE_PRECOMPILE_HEADERS=ON makes none, so a source still includes every header it
# uses: the release build compiles each source on its own.

# On by default in the test and fuzz presets, off in the release build, whose objects stay as they were.
if(ZEDO_SHARED_LIBS OR ZEDO_FUZZ)
    option(ZEDO_PCH "Precompile the headers most sources include" ON)
else()
    option(ZEDO_PCH "Precompile the headers most sources include" OFF)
endif()
if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    set(ZEDO_PCH OFF)
endif()

set(ZEDO_PCH_STANDARD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
    <exception> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <sstream>
    <stdexcept> <string> <string_view> <system_error> <thread> <tuple> <unordered_map> <utility> <variant>
    <vector>)
# The project's own headers that nearly every core source includes (they bring in GMP's C++ header).
set(ZEDO_PCH_BASE <base/errors.h> <base/value.h>)
set(ZEDO_PCH_QT
    <QApplication> <QCheckBox> <QCloseEvent> <QDialog> <QFrame> <QGridLayout> <QGuiApplication> <QHBoxLayout>
    <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMessageBox> <QMouseEvent> <QObject> <QPainter> <QPlainTextEdit>
    <QPointer> <QPushButton> <QScreen> <QScrollArea> <QScrollBar> <QString> <QTextEdit> <QTimer> <QVBoxLayout>
    <QWidget>)
set(ZEDO_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(ZEDO_WINDOWS_TEST_SHIM ${PROJECT_SOURCE_DIR}/tests/support/windows_env.h)

# Position-independent code must match too. Qt demands -fPIC of every user and shared libraries have it, so on Linux
# every user of a precompiled header compiles with -fPIC, also the programs (which GCC would make with -fpie).
set(ZEDO_PCH_OPTIONS "")
if(NOT WIN32)
    set(ZEDO_PCH_OPTIONS -fPIC)
else()
    # The C runtime's headers look at MINGW_HAS_SECURE_API, which Qt defines for its users; a program that links
    # Qt only through a library of ours would otherwise differ from the kind it uses.
    set(ZEDO_PCH_OPTIONS -DMINGW_HAS_SECURE_API=1)
endif()

# _zedo_pch_maker(NAME HEADERS ... LIBS ...): the target that precompiles HEADERS for the users of NAME.
function(_zedo_pch_maker name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
    set(source ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
    file(WRITE ${source} "// Compiled only to make the precompiled header its target's users share.\n")
    add_library(${name} OBJECT ${source})
    _zedo_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${ZEDO_PCH_OPTIONS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without its time stamp, ccache can cache the precompiled header and the compiles that use it.
        target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
    set(headers ${ARG_HEADERS})
    if(WIN32 AND name MATCHES "_test$")
        # Every test source there begins with the environment shim (tests/CMakeLists.txt). Nothing may come before
        # a precompiled header, so the test kinds take the shim in as their first header instead.
        list(PREPEND headers ${ZEDO_WINDOWS_TEST_SHIM})
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

if(ZEDO_PCH)
    _zedo_pch_maker(zedo_pch_core HEADERS ${ZEDO_PCH_STANDARD} ${ZEDO_PCH_BASE} LIBS PkgConfig::GMP)
    _zedo_pch_maker(zedo_pch_ui HEADERS ${ZEDO_PCH_STANDARD} ${ZEDO_PCH_BASE} ${ZEDO_PCH_QT}
        LIBS PkgConfig::GMP Qt6::Widgets)
    _zedo_pch_maker(zedo_pch_unit_test HEADERS ${ZEDO_PCH_STANDARD} ${ZEDO_PCH_BASE} ${ZEDO_PCH_GTEST}
        LIBS PkgConfig::GMP GTest::gtest GTest::gmock)
    _zedo_pch_maker(zedo_pch_gui_test HEADERS ${ZEDO_PCH_STANDARD} ${ZEDO_PCH_BASE} ${ZEDO_PCH_QT} ${ZEDO_PCH_GTEST}
        LIBS PkgConfig::GMP Qt6::Widgets GTest::gtest GTest::gmock)
endif()

# _zedo_use_pch(TARGET KIND): TARGET's sources start with the precompiled header of KIND (core, ui, unit_test or
# gui_test).
function(_zedo_use_pch target kind)
    if(NOT ZEDO_PCH)
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM zedo_pch_${kind})
    target_compile_options(${target} PRIVATE ${ZEDO_PCH_OPTIONS})
    # The base headers in it bring in GMP's, also where the target does not link GMP itself.
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:PkgConfig::GMP,INTERFACE_INCLUDE_DIRECTORIES>)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 loses the system-header mark of a precompiled header's lines for its middle-end warnings, which
        # then report its known false positives inside std::string's inlined copies as the user's. The sanitizer
        # build checks bounds for real.
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
    endif()
    if(WIN32 AND kind MATCHES "_test$")
        # The shim comes with the precompiled header: the folder's forced include of it would stand before it.
        get_target_property(options ${target} COMPILE_OPTIONS)
        list(FIND options ${ZEDO_WINDOWS_TEST_SHIM} at)
        if(at GREATER 0)
            math(EXPR flag "${at} - 1")
            list(REMOVE_AT options ${flag} ${at})
            set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
        endif()
    endif()
endfunction()
