# Web-only targets. velquin_web_probe is a small page program on the real web backend that the
# browser tests drive until (and besides) the game: it proves the toolchain, the page shell and the
# backend's input, canvas sizing, storage, haptics and visibility. Its page goes to build-web/probe.
# This file is read after the rest of the project (cmake/web.cmake defers it), so the backends
# and the game's `velquin` executable exist here.
add_executable(velquin_web_probe ${CMAKE_SOURCE_DIR}/web/probe/probe_main.cpp)
target_link_libraries(velquin_web_probe PRIVATE velquin_backends velquin_engine)
velquin_web_page(velquin_web_probe DIR ${CMAKE_BINARY_DIR}/probe
  PRELOAD ${CMAKE_SOURCE_DIR}/web/probe/data@/probe)

# The game reads its data files from /content in the browser (VELQUIN_CONTENT_DIR): every file in
# the folders of content/ (content/levels/level1_meadow.json as levels/level1_meadow.json, ...) is
# built into the program (cmake/builtin_files.cmake), so velquin.wasm is the page's one download,
# compiled while it streams in, and the page links no file system at all. The app may call
# velquin_web_page(velquin ...) itself instead.
if(TARGET velquin)
  get_target_property(_done velquin VELQUIN_WEB_PAGE)
  if(NOT _done)
    file(GLOB_RECURSE _content_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/content
         ${CMAKE_SOURCE_DIR}/content/*/*)
    list(SORT _content_files)
    set(_content_abs "")
    foreach(_file IN LISTS _content_files)
      list(APPEND _content_abs ${CMAKE_SOURCE_DIR}/content/${_file})
    endforeach()
    string(REPLACE ";" "|" _content_arg "${_content_files}")
    set(_builtin ${CMAKE_BINARY_DIR}/generated/builtin_content.cpp)
    add_custom_command(OUTPUT ${_builtin}
      COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/content "-DFILES=${_content_arg}"
              -DOUTPUT=${_builtin} -P ${CMAKE_SOURCE_DIR}/cmake/builtin_files.cmake
      DEPENDS ${_content_abs} ${CMAKE_SOURCE_DIR}/cmake/builtin_files.cmake
      COMMENT "Building content/ into the web program"
      VERBATIM)
    # The command lives in this (top) folder, the target in app/: a custom target carries it there.
    add_custom_target(velquin_builtin_content DEPENDS ${_builtin})
    add_dependencies(velquin velquin_builtin_content)
    set_source_files_properties(${_builtin} TARGET_DIRECTORY velquin PROPERTIES GENERATED TRUE)
    target_sources(velquin PRIVATE ${_builtin})
    velquin_web_page(velquin OFFLINE)
    target_link_options(velquin PRIVATE -sFILESYSTEM=0)
  endif()
endif()

# The start-up floor (web/floor): a cleared canvas and one triangle in plain C, `emcc -Oz`, nothing
# else; the start-up benchmark measures the game's first frame against it. Its page goes to
# build-web/floor. Only what that plain command line would have: the project's own compile and link
# options (exceptions, link-time optimisation) are replaced.
add_executable(velquin_web_floor ${CMAKE_SOURCE_DIR}/web/floor/floor.c)
set_target_properties(velquin_web_floor PROPERTIES
  OUTPUT_NAME floor
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/floor
  COMPILE_OPTIONS "-Oz;-Wall;-Wextra;-Werror"
  LINK_OPTIONS "-Oz;-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2;-sENVIRONMENT=web")
add_custom_command(TARGET velquin_web_floor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/floor/index.html
          ${CMAKE_BINARY_DIR}/floor/index.html
  VERBATIM)
