# Web-only targets. velquin_web_probe is a small page program on the real web backend that the
# browser tests drive until (and besides) the game: it proves the toolchain, the page shell and the
# backend's input, canvas sizing, storage, haptics and visibility. Its page goes to build-web/probe.
# This file is read after the rest of the project (cmake/web.cmake defers it), so the backends
# and the game's `velquin` executable exist here.
add_executable(velquin_web_probe ${CMAKE_SOURCE_DIR}/web/probe/probe_main.cpp)
target_link_libraries(velquin_web_probe PRIVATE velquin_backends velquin_engine)
velquin_web_page(velquin_web_probe DIR ${CMAKE_BINARY_DIR}/probe
  PRELOAD ${CMAKE_SOURCE_DIR}/web/probe/data@/probe)

# The game reads its data files from /content in the browser (VELQUIN_CONTENT_DIR): every folder
# of content/ is packed there, content/levels as /content/levels and so on. The app may call
# velquin_web_page(velquin PRELOAD ...) itself instead.
if(TARGET velquin)
  get_target_property(_done velquin VELQUIN_WEB_PAGE)
  if(NOT _done)
    file(GLOB _content_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
    set(_content_preload "")
    foreach(_entry IN LISTS _content_entries)
      if(IS_DIRECTORY ${_entry})
        get_filename_component(_name ${_entry} NAME)
        list(APPEND _content_preload "${_entry}@/content/${_name}")
      endif()
    endforeach()
    velquin_web_page(velquin PRELOAD ${_content_preload})
  endif()
endif()
