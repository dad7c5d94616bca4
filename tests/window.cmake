# SPDX-License-Identifier: MIT
# The window back end's tests (window.): end-to-end runs of hexora-window without a display and
# under Xvfb; with the core's pixels that it draws (core.).
add_executable(pixels_tests pixels_test.cpp)
target_link_libraries(pixels_tests PRIVATE hexora_pixels GTest::gtest_main)
gtest_discover_tests(pixels_tests TEST_PREFIX core. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

# The screen read back from an X window, for the window's runs and the terminals' images.
find_package(X11)
if(X11_FOUND)
  add_executable(screen_probe screen_probe.cpp)
  target_link_libraries(screen_probe PRIVATE hexora_pixels hexora_cellmap X11::X11)
endif()

if(TARGET hexora-window)
  add_test(NAME window.without_display
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh no-display $<TARGET_FILE:hexora-window>)
  set_tests_properties(window.without_display PROPERTIES TIMEOUT 60)

  if(X11_FOUND)
    add_test(NAME window.under_xvfb
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh xvfb $<TARGET_FILE:hexora-window>
                     $<TARGET_FILE:screen_probe>)
    # Also in the sanitizer builds: the window draws in software, with no GL driver and none of
    # its threads, whose synchronisation ThreadSanitizer cannot see.
    set_tests_properties(window.under_xvfb PROPERTIES TIMEOUT 240 COST 50 ${SKIPPABLE})
  endif()
endif()
