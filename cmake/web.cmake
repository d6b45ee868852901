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

# The program as an ES module (dezazur.mjs and dezazur.wasm) that web
# browsers, workers and node load: main runs once an instance, on a file
# system in memory, and the instance ends with it (web/package/index.js
# makes one a run from the compiled module). The glue leaves node's process
# alone: no handlers of its own, no exit. The package's folder,
# build/web/package, gets the package's files beside the two.
function(dezazur_web_program target)
  set(prelude ${CMAKE_SOURCE_DIR}/cmake/web_node_prelude.js)
  set_target_properties(${target} PROPERTIES SUFFIX ".mjs" LINK_DEPENDS ${prelude})
  target_link_options(${target} PRIVATE
    -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createDezazur -sENVIRONMENT=web,worker,node
    -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
    -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0
    -sEXPORTED_RUNTIME_METHODS=FS,callMain --extern-pre-js=${prelude})
  set(package ${CMAKE_BINARY_DIR}/package)
  file(GLOB package_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/package/*.js
       ${CMAKE_SOURCE_DIR}/web/package/*.json ${CMAKE_SOURCE_DIR}/web/package/*.md)
  set(assembled)
  foreach(f ${package_files})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${package}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${f} ${package}/${name} DEPENDS ${f})
    list(APPEND assembled ${package}/${name})
  endforeach()
  set(built $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>)
  add_custom_command(
    OUTPUT ${package}/${target}.mjs ${package}/${target}.wasm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package}
    COMMAND ${CMAKE_COMMAND} -E copy ${built}.mjs ${built}.wasm ${package}
    DEPENDS ${target}
    COMMENT "Assembling the package in ${package}")
  add_custom_target(web_package ALL DEPENDS ${assembled} ${package}/${target}.mjs)
endfunction()
