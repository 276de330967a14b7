# Installs the build with `cmake --install` into a DESTDIR, as a package is made, and checks what a
# Linux desktop and its admin meet: both programs stripped (and, in a Release build, of their
# release size), the tool's drawing library where the tool looks for it, the menu entry valid and
# running the installed program by its full path, and the icon in every size of the theme. Run by
# ctest:
#   cmake -DBUILD=... -DDESTDIR=... -DBUILD_TYPE=... -DLIBDIR=... -DVALIDATE=... -DREADELF=...
#         -P install_check.cmake
set(prefix /usr/local)
set(root ${DESTDIR}${prefix})
file(REMOVE_RECURSE ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(program tavrin:ui/tavrin tavrin-tool:tools/tavrin-tool)
    string(REPLACE ":" ";" names ${program})
    list(GET names 0 name)
    list(GET names 1 built)
    set(installed ${root}/bin/${name})
    if(NOT EXISTS ${installed} OR IS_DIRECTORY ${installed})
        message(FATAL_ERROR "bin/${name} is not installed")
    endif()
    execute_process(COMMAND ${READELF} -S --wide ${installed} OUTPUT_VARIABLE sections
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR sections MATCHES "\\.symtab|\\.debug_")
        message(FATAL_ERROR "bin/${name} is not stripped")
    endif()
    file(SIZE ${installed} size)
    file(SIZE ${BUILD}/${built} builtSize)
    if(NOT size LESS builtSize)
        message(FATAL_ERROR "bin/${name} (${size} bytes) is no smaller than the build's")
    endif()
    # What the programs need in a Release build: under 2 MB each (the Qt libraries aside).
    if(BUILD_TYPE STREQUAL "Release" AND size GREATER 2000000)
        message(FATAL_ERROR "bin/${name} is ${size} bytes")
    endif()
endforeach()
# The drawing library tavrin-tool loads for chart and report --pdf, where the tool looks for it.
file(GLOB drawing ${root}/${LIBDIR}/tavrin/tavrin-drawing*)
if(NOT drawing)
    message(FATAL_ERROR "${LIBDIR}/tavrin/tavrin-drawing is not installed")
endif()

set(entry ${root}/share/applications/tavrin.desktop)
if(NOT EXISTS ${entry})
    message(FATAL_ERROR "share/applications/tavrin.desktop is not installed")
endif()
file(STRINGS ${entry} lines ENCODING UTF-8)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=Tavrin og dødfisk"
               "GenericName=Fôringslogg" "Exec=${prefix}/bin/tavrin" "Icon=tavrin")
    list(FIND lines "${wanted}" at)
    if(at LESS 0)
        message(FATAL_ERROR "tavrin.desktop lacks the line ${wanted}")
    endif()
endforeach()
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE said
                ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate on tavrin.desktop: ${said}")
endif()

foreach(size 16 32 48 64 128 256)
    set(icon ${root}/share/icons/hicolor/${size}x${size}/apps/tavrin.png)
    if(NOT EXISTS ${icon})
        message(FATAL_ERROR "the icon is not at share/icons/hicolor/${size}x${size}/apps")
    endif()
    file(READ ${icon} head LIMIT 24 HEX)
    # The PNG signature, then the IHDR chunk with the width and height.
    math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${side}" 2 -1 side)
    string(LENGTH "${side}" digits)
    math(EXPR pad "8 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    string(TOLOWER "${zeros}${side}" side)
    if(NOT head STREQUAL "89504e470d0a1a0a0000000d49484452${side}${side}")
        message(FATAL_ERROR "the icon of ${size} pixels is not a ${size} x ${size} PNG: ${head}")
    endif()
endforeach()
