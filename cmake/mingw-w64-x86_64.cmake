# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, which std::thread and
# std::jthread need). The Windows libraries come from the folder that scripts/setup-windows fills:
# ZEDO_WINDOWS_PREFIX, else $ZEDO_WINDOWS_PREFIX, else <cache>/current/prefix with the cache folder
# $ZEDO_WINDOWS_CACHE (default /var/cache/zedo-windows). Qt's build tools are the host's Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEDO_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZEDO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEDO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEDO_MINGW_TRIPLET}-windres)

if(NOT ZEDO_WINDOWS_PREFIX)
    if(DEFINED ENV{ZEDO_WINDOWS_PREFIX})
        set(ZEDO_WINDOWS_PREFIX "$ENV{ZEDO_WINDOWS_PREFIX}")
    elseif(DEFINED ENV{ZEDO_WINDOWS_CACHE})
        set(ZEDO_WINDOWS_PREFIX "$ENV{ZEDO_WINDOWS_CACHE}/current/prefix")
    else()
        set(ZEDO_WINDOWS_PREFIX /var/cache/zedo-windows/current/prefix)
    endif()
endif()
# try_compile projects read this file again; the environment carries the prefix into them.
set(ENV{ZEDO_WINDOWS_PREFIX} "${ZEDO_WINDOWS_PREFIX}")

set(CMAKE_FIND_ROOT_PATH /usr/${ZEDO_MINGW_TRIPLET} ${ZEDO_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${ZEDO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the Windows libraries' .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${ZEDO_WINDOWS_PREFIX}/lib/pkgconfig:${ZEDO_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
