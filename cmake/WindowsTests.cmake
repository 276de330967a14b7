# The test binaries cross-built for Windows (make test, after the Linux run): googletest built
# from Debian's sources with them, and wine as the emulator that ctest runs every test program
# with (build/wine-run, made from scripts/wine-run.in). Paths of this machine compiled into the
# tests are given on wine's Z: drive, which is the Linux root: TAVRIN_HOST_DRIVE. Listing the tests
# needs wine too, so it is done when ctest runs: TAVRIN_DISCOVERY_MODE.
set(TAVRIN_HOST_DRIVE "")
set(TAVRIN_DISCOVERY_MODE POST_BUILD)
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

if(WIN32)
    set(TAVRIN_HOST_DRIVE "Z:")
    set(TAVRIN_DISCOVERY_MODE PRE_TEST)
    # The DLLs the test programs load: Qt's from the kit, the mingw runtime from the compiler.
    set(wine_path ${QT6_INSTALL_PREFIX}/bin)
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(found ${found} DIRECTORY)
        get_filename_component(found ${found} REALPATH)
        list(APPEND wine_path ${found})
    endforeach()
    list(TRANSFORM wine_path PREPEND "Z:")
    list(JOIN wine_path ";" TAVRIN_WINEPATH)
    string(REPLACE "/" "\\" TAVRIN_WINEPATH "${TAVRIN_WINEPATH}")
    set(TAVRIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
    configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-env.sh.in ${CMAKE_BINARY_DIR}/wine-env.sh @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
