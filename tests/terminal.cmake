# SPDX-License-Identifier: MIT
# The terminal back end's tests (named terminal.): what the terminal is sent, and whole
# consultations under tmux, in other real terminals and locales, and on a pseudo-terminal against
# a test terminal; with the core's key decoder and reader and cell matcher that it uses (core.).
add_executable(keys_test keys_test.cpp)
target_link_libraries(keys_test PRIVATE hexora_keys hexora_no_keyboard GTest::gtest_main)
gtest_discover_tests(keys_test TEST_PREFIX core. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

add_executable(cellmap_test cellmap_test.cpp)
target_link_libraries(cellmap_test PRIVATE hexora_cellmap GTest::gtest_main)
gtest_discover_tests(cellmap_test TEST_PREFIX core. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

# The program of this build in tmux, so the sanitizer builds run it too (some 40 s). Status 77
# (no tmux) counts as skipped. The whole runs in real terminals and windows run beside the
# other tests: each waits for what the program shows, never for a span that assumes a speed.
# The longest runs carry a COST, so ctest starts them first and none ends the run alone.
add_test(NAME terminal.tmux
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.sh $<TARGET_FILE:hexora>)
set_tests_properties(terminal.tmux PROPERTIES LABELS tmux TIMEOUT 300 COST 50 ${SKIPPABLE})

# The program of this build in xterm (C, KOI8-R, East Asian widths), GNU screen and TERM=vt100,
# each case skipped where its terminal or locale is missing (some 30 s).
add_test(NAME terminals.real
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminals_test.sh $<TARGET_FILE:hexora>)
set_tests_properties(terminals.real PROPERTIES LABELS tmux TIMEOUT 400 COST 50 ${SKIPPABLE}
                     ENVIRONMENT SLOW_LINE=$<TARGET_FILE:slow_line>)

# What the terminal back end sends: the choice of bytes, the probe's answers and the frames.
add_executable(terminal_text_test terminal_text_test.cpp terminal_probe_test.cpp
               screen_writer_test.cpp)
target_link_libraries(terminal_text_test PRIVATE hexora_terminal_text hexora_no_keyboard GTest::gtest_main)
gtest_discover_tests(terminal_text_test TEST_PREFIX terminal. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

# Whole consultations on a pseudo-terminal, against a test terminal of several kinds.
add_library(hexora_fake_terminal STATIC fake_terminal.cpp)
target_include_directories(hexora_fake_terminal PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(terminal_text_test PRIVATE hexora_fake_terminal)

# A slow line between a terminal and a program: delay, jitter, a rate, answers cut short.
add_executable(slow_line slow_line.cpp)
target_link_libraries(slow_line PRIVATE util)

# In a cross-build, the test starts each of the two through a launcher that runs it under the
# emulator.
set(PTY_HEXORA $<TARGET_FILE:hexora>)
set(PTY_SLOW_LINE $<TARGET_FILE:slow_line>)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  foreach(PROGRAM hexora slow_line)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/emulated/${PROGRAM}
         CONTENT "#!/bin/sh\nexec ${EMULATOR_WORDS} $<TARGET_FILE:${PROGRAM}> \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(PTY_HEXORA ${CMAKE_CURRENT_BINARY_DIR}/emulated/hexora)
  set(PTY_SLOW_LINE ${CMAKE_CURRENT_BINARY_DIR}/emulated/slow_line)
endif()
add_executable(terminal_pty_test terminal_pty_test.cpp)
target_link_libraries(terminal_pty_test PRIVATE hexora_fake_terminal GTest::gtest_main util)
target_compile_definitions(terminal_pty_test PRIVATE HEXORA_BIN="${PTY_HEXORA}"
                           SLOW_LINE_BIN="${PTY_SLOW_LINE}")
add_dependencies(terminal_pty_test hexora books slow_line)  # the shipped book, found beside the program
# Each a whole run of 5 to 20 s, many across a slow line: a COST so that ctest starts them early.
gtest_discover_tests(terminal_pty_test TEST_PREFIX terminal. DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 300 COST 10)

# Whole runs under hostile conditions, in the same harness (some 50 s).
add_test(NAME terminal.faults
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_faults.sh $<TARGET_FILE:hexora>)
set_tests_properties(terminal.faults PROPERTIES LABELS tmux TIMEOUT 400 COST 50 ${SKIPPABLE})

# The page as an image: its pixels, the sixel and kitty bytes decoded back, what a frame sends,
# and what the terminal's answers tell of its images.
add_executable(images_test page_image_test.cpp graphics_probe_test.cpp)
target_link_libraries(images_test PRIVATE hexora_images hexora_font GTest::gtest_main)
gtest_discover_tests(images_test TEST_PREFIX terminal. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

add_executable(capability_test capability_test.cpp)
target_link_libraries(capability_test PRIVATE hexora_capability GTest::gtest_main)
gtest_discover_tests(capability_test TEST_PREFIX terminal. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
