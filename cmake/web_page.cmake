# cmake -DSHELL=<web folder> -DPAGE=<page folder> [-DOFFLINE=ON -DICONS=<folder>] -P web_page.cmake
# Finishes a page folder after its program is linked: copies page.js (without comment lines) and
# writes index.html with the real sizes of the files the loading bar counts (velquin.wasm, and
# velquin.data where there is one).
foreach(_var SHELL PAGE)
  if(NOT ${_var})
    message(FATAL_ERROR "web_page.cmake: ${_var} is not set")
  endif()
endforeach()
set(_sizes "")
foreach(_file velquin.wasm velquin.data)
  if(EXISTS "${PAGE}/${_file}")
    file(SIZE "${PAGE}/${_file}" _bytes)
    string(APPEND _sizes " ${_file}=${_bytes}")
  endif()
endforeach()
string(STRIP "${_sizes}" VELQUIN_SIZES)
set(VELQUIN_MANIFEST "")
if(OFFLINE)
  set(VELQUIN_MANIFEST "<link rel=\"manifest\" href=\"manifest.webmanifest\">")
endif()
configure_file("${SHELL}/index.html" "${PAGE}/index.html" @ONLY)

# page.js without its comment lines and indentation: a third of the file, which every visit would
# download (the source in web/ keeps them). Only whole comment lines go, so no string is touched.
file(READ "${SHELL}/page.js" _js)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" _js "${_js}")
string(REGEX REPLACE "\n[ \t]+" "\n" _js "${_js}")
file(WRITE "${PAGE}/page.js.tmp" "${_js}")
file(COPY_FILE "${PAGE}/page.js.tmp" "${PAGE}/page.js" ONLY_IF_DIFFERENT)
file(REMOVE "${PAGE}/page.js.tmp")

# velquin.js runs nearly every one of its functions at start: the magic comment lets Chromium
# compile them all while the file streams in, off the main thread, instead of each on its first
# call (about 25 ms of the start-up there). Other browsers read a comment.
# This step runs on every build: a file that already starts with the hint keeps it as it is (a
# second copy would change the file's hash, and the service worker would take an unchanged build
# for a new one).
set(_hint "//# allFunctionsCalledOnLoad\n")
string(LENGTH "${_hint}" _hint_length)
if(EXISTS "${PAGE}/velquin.js")
  file(READ "${PAGE}/velquin.js" _head LIMIT ${_hint_length})
  if(NOT _head STREQUAL _hint)
    file(READ "${PAGE}/velquin.js" _runtime)
    file(WRITE "${PAGE}/velquin.js" "${_hint}${_runtime}")
  endif()
endif()

# OFFLINE: installable and offline. The manifest and the icons (drawn by the game's renderer,
# web/icon) go next to the page, and sw.js is written with every file of the page and its SHA-256,
# so a rebuilt page (any file changed) is a new service worker with a cache of its own.
if(OFFLINE)
  file(COPY_FILE "${SHELL}/manifest.webmanifest" "${PAGE}/manifest.webmanifest" ONLY_IF_DIFFERENT)
  foreach(_icon icon-192.png icon-512.png icon-maskable-512.png)
    if(NOT EXISTS "${ICONS}/${_icon}")
      message(FATAL_ERROR "web_page.cmake: icon ${ICONS}/${_icon} is missing (scripts/build-web.sh "
                          "draws the icons with the native velquin_icon)")
    endif()
    if(NOT "${ICONS}" STREQUAL "${PAGE}/icons")
      file(MAKE_DIRECTORY "${PAGE}/icons")
      file(COPY_FILE "${ICONS}/${_icon}" "${PAGE}/icons/${_icon}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
  set(_entries "")
  set(_all "")
  foreach(_file index.html page.js velquin.js velquin.wasm velquin.data manifest.webmanifest
                icons/icon-192.png icons/icon-512.png icons/icon-maskable-512.png)
    if(EXISTS "${PAGE}/${_file}")
      file(SHA256 "${PAGE}/${_file}" _hash)
      string(APPEND _entries "\n  \"${_file}\": \"${_hash}\",")
      string(APPEND _all "${_file}=${_hash};")
    endif()
  endforeach()
  string(REGEX REPLACE ",$" "\n}" _entries "${_entries}")
  set(VELQUIN_SW_FILES "{${_entries}")
  string(SHA256 _build "${_all}")
  string(SUBSTRING "${_build}" 0 16 VELQUIN_SW_BUILD)
  configure_file("${SHELL}/sw.js" "${PAGE}/sw.js" @ONLY)
endif()
