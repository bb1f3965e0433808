# cmake -DSHELL=<web folder> -DPAGE=<page folder> -P web_page.cmake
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
configure_file("${SHELL}/index.html" "${PAGE}/index.html" @ONLY)

# page.js without its comment lines and indentation: a third of the file, which every visit would
# download (the source in web/ keeps them). Only whole comment lines go, so no string is touched.
file(READ "${SHELL}/page.js" _js)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" _js "${_js}")
string(REGEX REPLACE "\n[ \t]+" "\n" _js "${_js}")
file(WRITE "${PAGE}/page.js.tmp" "${_js}")
file(COPY_FILE "${PAGE}/page.js.tmp" "${PAGE}/page.js" ONLY_IF_DIFFERENT)
file(REMOVE "${PAGE}/page.js.tmp")
