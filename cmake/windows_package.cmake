# cmake -P script behind the windows_package target (cmake/WindowsPackage.cmake). Makes the folder
# beside its final place and swaps it in whole, then the zip the same way, so a failed run leaves
# the last good folder and zip as they were. The folder holds what the programs load and nothing
# else: the two programs with the drawing library tavrin-tool loads itself (tavrin-drawing.dll,
# counted as a program here), the DLLs their import tables name (Qt's, the mingw runtime's) and the
# two plug-ins Qt loads on Windows (the windows platform, the Vista style); Qt's texts in Bokmål
# are compiled into the programs, and their pictures (XPM, PNG) are formats Qt reads itself. A DLL
# that nothing loads, or one a program needs that is missing, stops the packaging; so does a zip
# that does not hold exactly the folder.
cmake_minimum_required(VERSION 3.21)  # IN_LIST
set(folder ${DIST}/${NAME})
set(fresh ${DIST}/.${NAME}.new)
set(plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll)
file(REMOVE_RECURSE ${fresh})
file(MAKE_DIRECTORY ${fresh}/platforms ${fresh}/styles)

function(copy_binary file destination)
    get_filename_component(name ${file} NAME)
    file(COPY_FILE ${file} ${destination}/${name})
    execute_process(COMMAND ${STRIP} --strip-unneeded ${destination}/${name} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${STRIP} failed on ${name}")
    endif()
endfunction()

foreach(file ${PROGRAMS} ${RUNTIME})
    copy_binary(${file} ${fresh})
endforeach()
foreach(module Core Gui Widgets)
    copy_binary(${QT_PREFIX}/bin/Qt6${module}.dll ${fresh})
endforeach()
foreach(plugin ${plugins})
    get_filename_component(kind ${plugin} DIRECTORY)
    copy_binary(${QT_PREFIX}/plugins/${plugin} ${fresh}/${kind})
endforeach()

file(READ ${README} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${fresh}/LESMEG.txt "${text}")

# What the programs load: the programs and plug-ins, and every DLL of the folder their import
# tables name, and theirs in turn. A name not in the folder is the system's own, unless it is one
# of Qt's or the mingw runtime's.
file(GLOB_RECURSE present RELATIVE ${fresh} ${fresh}/*)
set(loaded)
set(queue)
foreach(program ${PROGRAMS})
    get_filename_component(name ${program} NAME)
    list(APPEND queue ${name})
endforeach()
list(APPEND queue ${plugins})
while(queue)
    list(POP_FRONT queue file)
    if(file IN_LIST loaded)
        continue()
    endif()
    list(APPEND loaded ${file})
    execute_process(COMMAND ${OBJDUMP} -p ${fresh}/${file} OUTPUT_VARIABLE dump
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${OBJDUMP} cannot read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    foreach(import ${imports})
        string(REGEX REPLACE "^DLL Name: *" "" dll "${import}")
        string(STRIP "${dll}" dll)
        if(EXISTS ${fresh}/${dll})
            list(APPEND queue ${dll})
        elseif(dll MATCHES "^(Qt6|lib)")
            message(FATAL_ERROR "${file} loads ${dll}, which is not in the folder")
        endif()
    endforeach()
endwhile()
foreach(file ${present})
    if(NOT file IN_LIST loaded AND NOT file STREQUAL "LESMEG.txt")
        message(FATAL_ERROR "${file} is in the folder, but no program loads it")
    endif()
endforeach()

file(REMOVE_RECURSE ${folder})
file(RENAME ${fresh} ${folder})

set(zip ${DIST}/${NAME}.zip)
file(REMOVE ${zip}.new)
execute_process(COMMAND ${ZIP} -q -r -X ${zip}.new ${NAME} WORKING_DIRECTORY ${DIST}
                RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${zip}.new)
    message(FATAL_ERROR "zip failed")
endif()
# The zip's files, as zip lists them, are the folder's.
execute_process(COMMAND ${ZIP} -sf ${zip}.new OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
string(REPLACE "\n" ";" lines "${listed}")
set(zipped)
foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line MATCHES "^${NAME}/(.*[^/])$")  # a file, not a folder
        list(APPEND zipped ${CMAKE_MATCH_1})
    endif()
endforeach()
list(SORT zipped)
list(SORT present)
if(failed OR NOT zipped STREQUAL present)
    file(REMOVE ${zip}.new)
    message(FATAL_ERROR "the zip holds ${zipped}, the folder ${present}")
endif()
file(RENAME ${zip}.new ${zip})
message(STATUS "Windows folder: ${folder} (${present})")
message(STATUS "Windows zip: ${zip}")
