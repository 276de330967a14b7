# cmake -P script behind the windows_package target (cmake/WindowsPackage.cmake). Makes the folder
# beside its final place and swaps it in whole, then the zip the same way, so a failed run leaves
# the last good folder and zip as they were.
set(folder ${DIST}/${NAME})
set(fresh ${DIST}/.${NAME}.new)
file(REMOVE_RECURSE ${fresh})
file(MAKE_DIRECTORY ${fresh}/platforms ${fresh}/styles ${fresh}/imageformats)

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
copy_binary(${QT_PREFIX}/plugins/platforms/qwindows.dll ${fresh}/platforms)
copy_binary(${QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll ${fresh}/styles)
file(GLOB image_formats ${QT_PREFIX}/plugins/imageformats/*.dll)
foreach(file ${image_formats})
    copy_binary(${file} ${fresh}/imageformats)
endforeach()

# Every translation the build made (Qt's texts in Bokmål, the program's own).
file(GLOB_RECURSE translations ${BUILD_DIR}/*.qm)
if(translations)
    file(MAKE_DIRECTORY ${fresh}/translations)
endif()
foreach(file ${translations})
    get_filename_component(name ${file} NAME)
    file(COPY_FILE ${file} ${fresh}/translations/${name})
endforeach()

file(READ ${README} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${fresh}/LESMEG.txt "${text}")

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
file(RENAME ${zip}.new ${zip})
message(STATUS "Windows folder: ${folder}")
message(STATUS "Windows zip: ${zip}")
