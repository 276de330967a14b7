# The engine's surface: the only engine headers the layers above it (platform/, log/, ui/ and
# tools/) include, as the README lists them. tavrin_check_engine_surface(ROOT) stops with each
# file that includes another engine header, and when the README does not name a header of the
# list. Configuring runs it, and so does a test (`cmake -DROOT=... -P` this file), which sees an
# include added since.
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.21)
endif()

set(TAVRIN_ENGINE_SURFACE
    engine/table.h
    engine/error.h
    engine/value.h
    engine/date.h
    engine/maintenance.h
    engine/rows_ahead.h
    engine/fs/file.h
    engine/fs/path.h
    engine/dbf/codepage.h)

# Known exceptions, as file:header (none today; an exception that is no longer needed stops the
# check as well).
set(TAVRIN_ENGINE_SURFACE_EXCEPTIONS)

function(tavrin_check_engine_surface root)
    set(faults)
    file(GLOB_RECURSE sources RELATIVE ${root}
         ${root}/platform/*.h ${root}/platform/*.cpp ${root}/log/*.h ${root}/log/*.cpp
         ${root}/ui/*.h ${root}/ui/*.cpp ${root}/tools/*.h ${root}/tools/*.cpp)
    set(unused ${TAVRIN_ENGINE_SURFACE_EXCEPTIONS})
    set(include "^[ \t]*#[ \t]*include[ \t]*[\"<](engine/[^\">]*)[\">]")
    foreach(source ${sources})
        file(STRINGS ${root}/${source} lines REGEX "${include}")
        foreach(line ${lines})
            string(REGEX MATCH "${include}" found "${line}")
            set(header ${CMAKE_MATCH_1})
            if(header IN_LIST TAVRIN_ENGINE_SURFACE)
                continue()
            endif()
            if("${source}:${header}" IN_LIST TAVRIN_ENGINE_SURFACE_EXCEPTIONS)
                list(REMOVE_ITEM unused "${source}:${header}")
                continue()
            endif()
            list(APPEND faults "${source} includes ${header}")
        endforeach()
    endforeach()
    foreach(exception ${unused})
        list(APPEND faults "${exception} is no longer needed as an exception: take it out")
    endforeach()
    file(READ ${root}/README.md readme)
    foreach(header ${TAVRIN_ENGINE_SURFACE})
        string(FIND "${readme}" "`${header}`" at)
        if(at EQUAL -1)
            list(APPEND faults "the README does not name `${header}` among the engine's surface")
        endif()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "Above the engine only the headers of its surface are included "
                            "(the README, cmake/EngineSurface.cmake):\n  ${text}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    tavrin_check_engine_surface(${ROOT})
endif()
