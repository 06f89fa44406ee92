# Runs the layer check on small trees made here, one rule broken in each, and on the real source tree:
# cmake -DCHECK=<CheckLayers.cmake> -DSOURCE=<src> -DWORK=<scratch folder> -P LayerCheckCases.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# Writes a tree of files: each pair of arguments is a relative path and its content.
function(_write_tree root)
    file(REMOVE_RECURSE "${root}")
    set(args ${ARGN})
    list(LENGTH args count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
        math(EXPR next "${index} + 1")
        list(GET args ${index} path)
        list(GET args ${next} content)
        file(WRITE "${root}/${path}" "${content}")
    endforeach()
endfunction()

# Runs the check on `root`; `expected` is "pass" or a text the refusal must contain.
function(_expect name root expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(ok FALSE)
    if(expected STREQUAL "pass")
        if(rc EQUAL 0)
            set(ok TRUE)
        endif()
    elseif(NOT rc EQUAL 0)
        string(FIND "${out}${err}" "${expected}" at)
        if(at GREATER_EQUAL 0)
            set(ok TRUE)
        endif()
    endif()
    if(ok)
        message(STATUS "ok: ${name}")
    else()
        message("FAILED: ${name}: expected ${expected}, exit ${rc}\n${out}${err}")
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
    endif()
endfunction()

set(table "# bottom-up\nbase:\nshell: base\napp [ui]: base shell\n")
set(clean
    layers.txt "${table}"
    base/value.h "#pragma once\n"
    shell/home.cpp "#include \"shell/home.h\"\n#include <string>\n#include \"base/value.h\"\n"
    shell/home.h "#pragma once\n#include \"base/value.h\"\n"
    shell/ui/window.cpp "#include \"shell/ui/window.h\"\n#include \"shell/home.h\"\n"
    shell/ui/window.h "#pragma once\n"
    app/main.cpp "#include \"shell/ui/window.h\"\n#include \"generated/version.h\"\n")

_write_tree("${WORK}/clean" ${clean})
_expect("a tree that follows its table passes" "${WORK}/clean" "pass")

_write_tree("${WORK}/upward" ${clean}
    base/value.cpp "#include \"base/value.h\"\n\n#include \"shell/home.h\"\n")
_expect("an upward include is refused with file, line and rule" "${WORK}/upward"
    "base/value.cpp:3: includes \"shell/home.h\": base may include no other folder")

_write_tree("${WORK}/sideways" ${clean}
    shell/ui/panel.cpp "#include \"app/start.h\"\n")
_expect("an include of a folder the line does not name is refused" "${WORK}/sideways"
    "shell/ui/panel.cpp:1: includes \"app/start.h\": shell may include only base")

_write_tree("${WORK}/core_ui" ${clean}
    shell/store.cpp "// the store\n#include \"shell/ui/window.h\"\n")
_expect("a core file including a window header is refused" "${WORK}/core_ui"
    "shell/store.cpp:2: includes \"shell/ui/window.h\": a file outside a ui/ folder includes no window header")

_write_tree("${WORK}/cycle" ${clean} layers.txt "base: shell\nshell: base\napp [ui]: base shell\n")
_expect("a table line naming a folder above it is refused" "${WORK}/cycle"
    "layers.txt:1: base names shell, which is not on a line above it")

_write_tree("${WORK}/unlisted" ${clean} extra/tool.h "#pragma once\n")
_expect("a folder without a line is refused" "${WORK}/unlisted" "extra/: folder has no line in the layer table")

# Families: two families of shell, one of which may use the other; shell's own files sit below both.
set(families
    layers.txt "# bottom-up\nbase:\nshell: base\nshell/tabs:\nshell/pages: shell/tabs\nshell/extra:\napp [ui]: base shell/pages\n"
    base/value.h "#pragma once\n"
    shell/home.h "#pragma once\n#include \"base/value.h\"\n"
    shell/tabs/tab.h "#pragma once\n#include \"shell/home.h\"\n#include \"base/value.h\"\n"
    shell/pages/page.h "#pragma once\n#include \"shell/tabs/tab.h\"\n"
    shell/pages/ui/view.h "#pragma once\n#include \"shell/pages/page.h\"\n#include \"shell/home.h\"\n"
    shell/extra/more.h "#pragma once\n"
    app/main.cpp "#include \"shell/pages/ui/view.h\"\n#include \"shell/home.h\"\n")
_write_tree("${WORK}/families" ${families})
_expect("families that follow their table pass" "${WORK}/families" "pass")

_write_tree("${WORK}/sibling" ${families}
    shell/tabs/tab.cpp "#include \"shell/tabs/tab.h\"\n#include \"shell/pages/page.h\"\n")
_expect("a family including a sibling its line does not name is refused" "${WORK}/sibling"
    "shell/tabs/tab.cpp:2: includes \"shell/pages/page.h\": shell/tabs may include only shell base")

_write_tree("${WORK}/core_family" ${families}
    shell/home.cpp "#include \"shell/tabs/tab.h\"\n")
_expect("a folder's own file including one of its families is refused" "${WORK}/core_family"
    "shell/home.cpp:1: includes \"shell/tabs/tab.h\": shell may include only base")

_write_tree("${WORK}/narrow" ${families}
    app/other.cpp "#include \"shell/extra/more.h\"\n")
_expect("naming one family allows only that family of its folder" "${WORK}/narrow"
    "app/other.cpp:1: includes \"shell/extra/more.h\": app may include only base shell/pages")

_write_tree("${WORK}/unlisted_family" ${families} shell/loose/thing.h "#pragma once\n")
_expect("a subfolder without a line is refused" "${WORK}/unlisted_family"
    "shell/loose/: folder has no line in the layer table")

_write_tree("${WORK}/early_family" ${families}
    layers.txt "base:\nshell/tabs:\nshell: base\nshell/pages: shell/tabs\nshell/extra:\napp [ui]: base shell/pages\n")
_expect("a family above its folder's line is refused" "${WORK}/early_family"
    "layers.txt:2: the family shell/tabs comes before a line of its folder shell")

_expect("the source tree follows its table" "${SOURCE}" "pass")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
