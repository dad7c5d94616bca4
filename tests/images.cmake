# SPDX-License-Identifier: MIT
# The page as a terminal's image, whole runs: xterm as a VT340 and kitty under Xvfb, each
# screen read back cell by cell (some 60 s). Status 77 when every terminal is missing.
if(TARGET screen_probe)
  add_test(NAME terminal.images
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/images_test.sh $<TARGET_FILE:hexora>
                   $<TARGET_FILE:screen_probe>)
  set_tests_properties(terminal.images PROPERTIES LABELS tmux TIMEOUT 400 COST 50
                       ${SKIPPABLE})
endif()
