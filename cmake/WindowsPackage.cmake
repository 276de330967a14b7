# The portable Windows folder and its zip (make windows): the target windows_package copies the two
# programs with everything they need to start on a PC without Qt into
# ${TAVRIN_DIST_DIR}/tavrin-windows-x64/ and zips that folder as tavrin-windows-x64.zip.
set(TAVRIN_DIST_DIR ${PROJECT_SOURCE_DIR}/dist CACHE PATH "where make windows puts the folder and zip")

find_program(TAVRIN_ZIP zip REQUIRED)
# The mingw runtime the programs link against, where the compiler itself finds it.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    list(APPEND mingw_runtime ${found})
endforeach()

if(TARGET tavrin AND TARGET tavrin-tool)
    add_custom_target(windows_package
        COMMAND ${CMAKE_COMMAND}
            -DPROGRAMS=$<TARGET_FILE:tavrin>$<SEMICOLON>$<TARGET_FILE:tavrin-tool>$<SEMICOLON>$<TARGET_FILE:tavrin-drawing>
            "-DRUNTIME=${mingw_runtime}"
            -DQT_PREFIX=${QT6_INSTALL_PREFIX}
            -DREADME=${PROJECT_SOURCE_DIR}/resources/windows/LESMEG.txt
            -DSTRIP=${CMAKE_STRIP}
            -DOBJDUMP=${CMAKE_OBJDUMP}
            -DZIP=${TAVRIN_ZIP}
            -DDIST=${TAVRIN_DIST_DIR}
            -DNAME=tavrin-windows-x64
            -P ${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake
        DEPENDS tavrin tavrin-tool tavrin-drawing
        VERBATIM)
endif()
