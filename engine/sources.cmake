# The engine's sources, room by room. Listed by hand so that a file moved or added is a decision;
# engine/CMakeLists.txt and the fuzzing project both build from this list, and configuring fails
# when a .cpp under engine/ is on neither it nor the other system's list.
set(TAVRIN_ENGINE_SOURCES
    clock/deadline_watch.cpp
    fs/file.cpp
    fs/lock.cpp
    fs/path.cpp
    fs/replace_file.cpp
    dbf/codepage.cpp
    dbf/codepage_tables.cpp
    dbf/dbf_file.cpp
    dbf/dbf_header.cpp
    dbf/number_reader.cpp
    dbf/record.cpp
    dbf/record_cache.cpp
    dbf/record_codec.cpp
    dbf/record_layout.cpp
    mdx/index_expression.cpp
    mdx/index_key.cpp
    mdx/index_staleness.cpp
    mdx/mdx_create.cpp
    mdx/mdx_cursor.cpp
    mdx/mdx_file.cpp
    mdx/mdx_index.cpp
    mdx/mdx_node.cpp
    mdx/mdx_rebuild.cpp
    mdx/mdx_tag_editor.cpp
    mdx/mdx_tree_path.cpp
    mdx/mdx_write.cpp
    date.cpp
    error.cpp
    error_text.cpp
    rows_ahead.cpp
    table_backup.cpp
    table_check.cpp
    table_create.cpp
    table_impl.cpp
    table_reindex.cpp
)

# The in-memory file system, a test double: built for the tests and the fuzzers, never into the
# programs.
set(TAVRIN_ENGINE_TEST_DOUBLE_SOURCES fs/memory_file_system.cpp)

# The real file system, one per system.
set(TAVRIN_ENGINE_POSIX_SOURCES fs/posix_file.cpp)
set(TAVRIN_ENGINE_WINDOWS_SOURCES fs/windows_file.cpp)
set(TAVRIN_ENGINE_LISTED ${TAVRIN_ENGINE_SOURCES} ${TAVRIN_ENGINE_TEST_DOUBLE_SOURCES}
    ${TAVRIN_ENGINE_POSIX_SOURCES} ${TAVRIN_ENGINE_WINDOWS_SOURCES})
if(WIN32)
    list(APPEND TAVRIN_ENGINE_SOURCES ${TAVRIN_ENGINE_WINDOWS_SOURCES})
else()
    list(APPEND TAVRIN_ENGINE_SOURCES ${TAVRIN_ENGINE_POSIX_SOURCES})
endif()

# Fails configuring when a .cpp under `directory` is not in `listed` (paths relative to it).
function(tavrin_require_listed directory listed)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${directory} ${directory}/*.cpp)
    foreach(file ${found})
        if(NOT file IN_LIST listed)
            message(FATAL_ERROR "${directory}/${file} is not listed in engine/sources.cmake")
        endif()
    endforeach()
endfunction()
