# The window back end: the monitor's pixels (pure, always built, for its tests) and
# hexora-window, built when SDL2 is installed.
add_library(hexora_pixels STATIC pixels.cpp)
target_include_directories(hexora_pixels PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(hexora_pixels PUBLIC hexora_font)

find_package(SDL2 QUIET CONFIG)
if(TARGET SDL2::SDL2)
  set(HEXORA_SDL2 SDL2::SDL2)
else()
  pkg_check_modules(SDL2 QUIET IMPORTED_TARGET sdl2)
  if(SDL2_FOUND)
    set(HEXORA_SDL2 PkgConfig::SDL2)
  endif()
endif()

if(HEXORA_SDL2)
  add_executable(hexora-window window.cpp)
  target_link_libraries(hexora-window PRIVATE hexora_main hexora_keys hexora_tty hexora_pixels ${HEXORA_SDL2})
  install(TARGETS hexora-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(STATUS "SDL2 not found: hexora-window is not built")
endif()
