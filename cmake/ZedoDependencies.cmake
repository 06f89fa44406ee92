# Every library the project uses comes from the distribution's packages (installed by scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(GTest REQUIRED)
if(ZEDO_BENCH)
    find_package(benchmark REQUIRED)
endif()
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp gmpxx)
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
# Debian builds cpp-httplib as a shared library; its pkg-config file carries the matching feature defines.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# Qt's automoc and friends are only switched on for the ui targets that need them.
set(CMAKE_AUTOMOC OFF)

# Banks, rule sets and workbook models are trees of many small blocks. mimalloc makes and frees them several times
# faster than the C library's allocator, whose free path (chunk coalescing) dominated reading and dropping a large
# bank. Every program links it, so it replaces malloc/new for the whole process. The sanitizer and fuzz builds keep
# their own allocators; Windows builds use the system heap.
option(ZEDO_MIMALLOC "Link mimalloc into every program" ON)
if(ZEDO_MIMALLOC AND NOT ZEDO_SANITIZE AND NOT ZEDO_FUZZ AND NOT WIN32)
    find_package(mimalloc 2.0 REQUIRED)
    # The objects of an object library linked to a program are always part of it, so the option is set though
    # nothing refers to it; libraries leave it to the programs that link them.
    add_library(zedo_large_pages OBJECT ${PROJECT_SOURCE_DIR}/cmake/mimalloc_large_pages.cpp)
    target_link_libraries(zedo_large_pages PRIVATE mimalloc)
    link_libraries(mimalloc $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:zedo_large_pages>)
endif()
