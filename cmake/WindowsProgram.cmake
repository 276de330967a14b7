# The Windows side of our programs: each .exe gets the program icon and version information
# (resources/windows/program.rc.in), the icon made from resources/icon.xpm at build time.
# On other systems these functions do nothing.

# tavrin_windows_program(<target> <description>)
function(tavrin_windows_program target description)
    if(NOT WIN32)
        return()
    endif()
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(TAVRIN_RC_ICON ${CMAKE_CURRENT_BINARY_DIR}/tavrin.ico)
    # One program per folder: the icon is made in the program's own build folder.
    add_custom_command(OUTPUT ${TAVRIN_RC_ICON}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/xpm-to-ico.py
                ${PROJECT_SOURCE_DIR}/resources/icon.xpm ${TAVRIN_RC_ICON}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/icon.xpm ${PROJECT_SOURCE_DIR}/scripts/xpm-to-ico.py
        COMMENT "icon.xpm to tavrin.ico")
    set(TAVRIN_RC_NAME ${target})
    set(TAVRIN_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TAVRIN_RC_ICON})
    target_sources(${target} PRIVATE ${rc} ${TAVRIN_RC_ICON})
endfunction()
