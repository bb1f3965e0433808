# Web build settings (emscripten only): compile flags that make this toolchain accept our C++20,
# and velquin_web_page(), which turns an executable into a page folder (index.html, page.js,
# <name>.js, <name>.wasm, optional <name>.data). Included by the top CMakeLists.txt; a no-op
# outside emscripten. Nothing here downloads: only the toolchain's built-in GLFW and WebGL2.
# web/targets.cmake is read last (deferred), so its targets see every project-wide setting and can
# reach every other target wherever this file is included.
include_guard(GLOBAL)
if(NOT EMSCRIPTEN)
  return()
endif()

# The toolchain's libc++ 13 only ships <experimental/coroutine>; web/compat/coroutine maps it into
# std, and clang 14 needs the coroutines TS switch to enable that header.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fcoroutines-ts>
                    $<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/compat)

# The page is built for its download size: -Oz with link-time optimisation in Release builds, so the
# link keeps only what main() reaches (-O2 would cost about 85 KB more than the budget has; see
# docs/web.md). The toolchain's -Oz also sets INLINING_LIMIT, which marks every function
# never-inline (clang's -fno-inline-functions); lifted, clang inlines where -Oz finds it pays: the
# page is 7 KB smaller, has 2011 functions instead of 2595 for the browser to compile on their
# first call, starts about 20 ms sooner and does a frame's work in 1.3 ms instead of 1.9.
set(VELQUIN_WEB_OPT "-Oz" CACHE STRING "Optimisation of Release web builds (the frame bench compares)")
set(CMAKE_CXX_FLAGS_RELEASE "${VELQUIN_WEB_OPT} -sINLINING_LIMIT=0 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "${VELQUIN_WEB_OPT} -sINLINING_LIMIT=0 -DNDEBUG")
add_compile_options($<$<CONFIG:Release>:-flto>)
add_link_options($<$<CONFIG:Release>:-flto>)
# The optimiser after the link also inlines functions of up to 6 instructions (not 2): fewer
# functions to compile on their first call (3227 to 2588 when it came) and a smaller wasm.
add_link_options($<$<CONFIG:Release>:-sBINARYEN_EXTRA_PASSES=-aimfs=6,--inlining-optimizing>)
# fmt: its locale-aware thousands separator would pull std::locale (and with it every facet and the
# streams) into the page, and the game formats no grouped numbers. Nor does it format 128-bit
# integers or floating-point numbers (every fmt call of the game formats whole numbers and texts;
# a float would come out empty here, so use snprintf for one): fmt's float code is about 12 KB of
# the gzipped page.
add_compile_definitions(FMT_STATIC_THOUSANDS_SEPARATOR=0x2c FMT_USE_INT128=0 FMT_USE_LONG_DOUBLE=0
                        FMT_USE_FLOAT=0 FMT_USE_DOUBLE=0)

# Links at -O2 and above run the toolchain's JS optimiser, which finds acorn and terser only
# through Debian's node module folder; the launcher sets it so a bare `cmake --build` works too.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

set(VELQUIN_WEB_SHELL_DIR ${CMAKE_SOURCE_DIR}/web)
set(VELQUIN_WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder the game's page is built into")
set(VELQUIN_WEB_ICONS_DIR ${CMAKE_BINARY_DIR}/icons CACHE PATH
    "Icons of an OFFLINE page, drawn by the native velquin_icon (scripts/build-web.sh)")

# velquin_web_page(<target> [OFFLINE] [DIR <folder>] [PRELOAD <src@dst> ...] [EMBED <src@dst> ...])
# Emits <target> as <folder>/velquin.js + velquin.wasm next to our own page shell. PRELOAD items are
# packed into velquin.data (fetched by the page with progress), EMBED items into velquin.wasm itself
# (no request of their own); both appear in the program's virtual file system at <dst>. OFFLINE adds
# the web app manifest, the icons and a service worker that keeps the page's files.
function(velquin_web_page target)
  cmake_parse_arguments(PAGE "OFFLINE" "DIR" "PRELOAD;EMBED" ${ARGN})
  if(NOT PAGE_DIR)
    set(PAGE_DIR ${VELQUIN_WEB_SITE_DIR})
  endif()
  set_target_properties(${target} PROPERTIES
    VELQUIN_WEB_PAGE ON
    OUTPUT_NAME velquin
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${PAGE_DIR})
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2
    -sMAX_WEBGL_VERSION=2
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    # A small allocator: the game allocates little once a level stands.
    -sMALLOC=emmalloc
    # Only the Module fields page.js gives (the rest of the runtime's checks for them go).
    "-sINCOMING_MODULE_JS_API=[arguments,canvas,instantiateWasm,onAbort,onExit,onRuntimeInitialized,postRun,preRun,print,printErr,setStatus,monitorRunDependencies]"
    # _malloc/_free: EM_JS bodies hand strings to C++ in malloc'd memory.
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString"
    # A main() that returns (a failed start) really exits, so the page hears its code; a running
    # game never returns from main() (the browser's frame loop takes over), so it is unaffected.
    -sEXIT_RUNTIME=1)
  set(_depends "")
  foreach(_item IN LISTS PAGE_PRELOAD PAGE_EMBED)
    if(_item IN_LIST PAGE_EMBED)
      target_link_options(${target} PRIVATE "SHELL:--embed-file ${_item}")
    else()
      target_link_options(${target} PRIVATE "SHELL:--preload-file ${_item}")
    endif()
    string(REGEX REPLACE "@.*$" "" _src "${_item}")
    if(IS_DIRECTORY ${_src})
      file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_src}/*)
      list(APPEND _depends ${_files})
    elseif(EXISTS ${_src})
      list(APPEND _depends ${_src})
    endif()
  endforeach()
  if(_depends)
    # Data edits re-link so velquin.data is packed again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_depends})
  endif()
  # The page is finished after every link and on every build (cheap), so page edits need no
  # re-link: cmake/web_page.cmake copies page.js and writes index.html with the files' sizes.
  # Build <target>_page to get a whole page.
  set(_offline "")
  set(_hints "")
  if(PAGE_OFFLINE)
    set(_offline -DOFFLINE=ON -DICONS=${VELQUIN_WEB_ICONS_DIR})
    # The game's page: after each link the functions its start calls are marked "compile first"
    # (web/compile_hints.js, docs/web.md "Compile hints"). The link's symbol map names them; the
    # step moves it out of the page, beside the build, so it runs once per link.
    find_program(VELQUIN_NODE NAMES node nodejs REQUIRED)
    set(_list ${CMAKE_SOURCE_DIR}/web/startup-functions.txt)
    target_link_options(${target} PRIVATE --emit-symbol-map)
    set(_hints COMMAND ${VELQUIN_NODE} ${CMAKE_SOURCE_DIR}/web/compile_hints.js ${PAGE_DIR}
               ${CMAKE_BINARY_DIR}/velquin.js.symbols ${_list})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_list}
                 ${CMAKE_SOURCE_DIR}/web/compile_hints.js)
  endif()
  add_custom_target(${target}_page ALL
    ${_hints}
    COMMAND ${CMAKE_COMMAND} -DSHELL=${VELQUIN_WEB_SHELL_DIR} -DPAGE=${PAGE_DIR} ${_offline}
            -P ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
    COMMENT "Page for ${target} in ${PAGE_DIR}"
    VERBATIM)
  add_dependencies(${target}_page ${target})
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/web/targets.cmake)
