# The WebAssembly build (DEZAZUR_WEB, configured with emcmake cmake): what it
# takes from the host and how the program is linked. Included by
# CMakeLists.txt in place of the host's libraries.

# The host's sound and terminal libraries, its sound devices and its PC
# speaker, its file-change notification are no part of it: the platform
# files *_web.cc stand in for these (a WAV writer of the same bytes as
# libsndfile's, no sound device, the headless front end alone, no watch). A regular expression over the module's sources.
set(web_host_only_sources
    platform/files/file_watch
    platform/sound/(host_libraries|sound_device_sdl|sound_device_speaker|sound_quiet|audio_file)
    platform/terminal/(curses_library|front_end_terminal|terminal_keys|terminal_probe|terminal_output|terminal_input))
# The build without the language server leaves out its calls too.
if(NOT DEZAZUR_WEB_LANGUAGE_SERVER)
  list(APPEND web_host_only_sources web/language_server_calls)
endif()
list(JOIN web_host_only_sources "|" web_host_only_sources)
set(web_host_only_sources "/(${web_host_only_sources})\\.cc$")

# Single-threaded: the mutexes and atomics are no-ops, and no batch run
# starts a thread.
add_library(web_threads INTERFACE)
add_library(Threads::Threads ALIAS web_threads)

# nlohmann-json is header-only: its headers alone, copied into the build, so
# that the host's C library headers stay out of the compile (the toolchain
# searches its own sysroot only).
find_path(DEZAZUR_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${DEZAZUR_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/web_include)
add_library(web_nlohmann_json INTERFACE)
target_include_directories(web_nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/web_include)
add_library(nlohmann_json::nlohmann_json ALIAS web_nlohmann_json)

# The synthesiser's step table is made on the host, by the host's compiler
# with the flags of the native build, so that its values are the native
# program's to the bit.
find_program(DEZAZUR_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
function(dezazur_host_step_table out)
  set(tool ${CMAKE_BINARY_DIR}/host/make_step_table)
  add_custom_command(
    OUTPUT ${tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${DEZAZUR_HOST_CXX} -std=c++20 -O2 -fno-math-errno -fno-trapping-math
            -I${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/make_step_table.cc -o ${tool}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_step_table.cc
            ${CMAKE_SOURCE_DIR}/src/platform/sound/step_table.h
    COMMENT "Building the step-table tool for the host")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${tool} ${out}
    DEPENDS ${tool}
    COMMENT "Tabulating the synthesiser's step")
endfunction()

# The entry points of src/web that the package calls, beside the program's
# main and the allocator the package passes its buffers through; the
# language server's only where it is built in.
set(web_entry_points _main _malloc _free _dz_start _dz_bytes _dz_bytes_size _dz_compile _dz_import
    _dz_formats _dz_midi_voices _dz_player_open _dz_player_render _dz_player_state _dz_player_control _dz_player_close)
set(web_server_entry_points _dz_lsp)
# The playground's: the console's screen and keys, the language's words.
set(web_page_entry_points _dz_console_draw _dz_console_cells _dz_console_key _dz_console_field
    _dz_console_recompile _dz_language_words)

# A program as an ES module (NAME.mjs and NAME.wasm) that web browsers,
# workers and node load: main runs once an instance, on a file system in
# memory, and the instance ends with it (web/package/ makes one a run from
# the compiled module); the entry points serve an instance that lives on.
# The glue leaves node's process alone: no handlers of its own, no exit.
function(dezazur_web_program target entry_points)
  set(prelude ${CMAKE_SOURCE_DIR}/cmake/web_node_prelude.js)
  set_target_properties(${target} PROPERTIES SUFFIX ".mjs" LINK_DEPENDS ${prelude})
  list(JOIN entry_points "," exported)
  target_link_options(${target} PRIVATE
    -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createDezazur -sENVIRONMENT=web,worker,node
    -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
    -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0
    -sEXPORTED_RUNTIME_METHODS=FS,callMain,UTF8ToString,stringToUTF8,lengthBytesUTF8
    -sEXPORTED_FUNCTIONS=${exported} --extern-pre-js=${prelude})
endfunction()

# The package's folder (build/web/package; the build without the language
# server puts its program into the same): the package's files beside the
# programs (TARGETS), each NAME.mjs and NAME.wasm.
set(DEZAZUR_WEB_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package CACHE PATH "The web package's folder")
function(dezazur_web_package)
  set(package ${DEZAZUR_WEB_PACKAGE_DIR})
  file(GLOB package_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/package/*.js
       ${CMAKE_SOURCE_DIR}/web/package/*.json ${CMAKE_SOURCE_DIR}/web/package/*.md
       ${CMAKE_SOURCE_DIR}/web/package/*.d.ts)
  set(assembled)
  foreach(f ${package_files})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${package}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${f} ${package}/${name} DEPENDS ${f})
    list(APPEND assembled ${package}/${name})
  endforeach()
  foreach(target ${ARGN})
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    set(built $<TARGET_FILE_DIR:${target}>/${name})
    add_custom_command(
      OUTPUT ${package}/${name}.mjs ${package}/${name}.wasm
      COMMAND ${CMAKE_COMMAND} -E make_directory ${package}
      COMMAND ${CMAKE_COMMAND} -E copy ${built}.mjs ${built}.wasm ${package}
      DEPENDS ${target}
      COMMENT "Assembling ${name} in ${package}")
    list(APPEND assembled ${package}/${name}.mjs)
  endforeach()
  add_custom_target(web_package ALL DEPENDS ${assembled})
endfunction()

# The playground: the static page (web/playground) built by esbuild from its
# npm packages (installed by tools/install-deps.sh web, pinned in its lock
# file) into the build folder's root: index.html, app.js, worklet.js,
# style.css, dezazur.wasm and the tiny C player's files; and the ready DOS
# player (dos/player.exe) when a native build has made it (make dos), which
# the page fills the tune into as dezazur --exe does.
set(DEZAZUR_DOS_PLAYER ${CMAKE_SOURCE_DIR}/build/dos/player.exe CACHE FILEPATH
    "The ready DOS player the playground offers (from a native build's make dos)")
function(dezazur_web_playground)
  set(src ${CMAKE_SOURCE_DIR}/web/playground)
  find_program(DEZAZUR_NODE NAMES node nodejs REQUIRED)
  file(GLOB playground_sources CONFIGURE_DEPENDS ${src}/src/* ${src}/build.mjs)
  file(GLOB examples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.mus)
  set(package ${DEZAZUR_WEB_PACKAGE_DIR})
  set(out ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/app.js ${CMAKE_BINARY_DIR}/worklet.js)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${DEZAZUR_NODE} ${src}/build.mjs --package ${package} --out ${CMAKE_BINARY_DIR}
            --examples ${CMAKE_SOURCE_DIR}/examples --tiny ${CMAKE_SOURCE_DIR}/tiny
            --dos-player ${DEZAZUR_DOS_PLAYER}
    DEPENDS ${playground_sources} ${examples} ${src}/package-lock.json web_package
            ${package}/dezazur.mjs ${package}/index.js
    COMMENT "Building the playground in ${CMAKE_BINARY_DIR}"
    VERBATIM)
  add_custom_target(web_playground ALL DEPENDS ${out})
endfunction()
