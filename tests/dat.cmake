# SPDX-License-Identifier: MIT
# The data file tool's tests: the reader against the program's own look-up, check, pack and
# unpack, the shipped books, the command line, and an install into a scratch DESTDIR.
add_executable(dat_tests
  dat_reader_test.cpp
  dat_check_test.cpp
  dat_source_test.cpp
  dat_lines_test.cpp
  dat_books_test.cpp)
target_link_libraries(dat_tests PRIVATE scripted_pc hexora_datafile GTest::gtest_main)
target_link_options(dat_tests PRIVATE -Wl,--wrap=_Z4ROLLv -Wl,--wrap=close -Wl,--wrap=read)
target_compile_definitions(dat_tests PRIVATE
  BOOKS_DIR="${PROJECT_SOURCE_DIR}/data"
  CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
gtest_discover_tests(dat_tests TEST_PREFIX dat. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

add_test(NAME dat.cli
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dat_cli.sh $<TARGET_FILE:hexora-dat> ${HEXORA_DATA_DIR})
set_tests_properties(dat.cli PROPERTIES TIMEOUT 60)

# It installs the build and reads what it installed: nothing for a sanitizer to watch.
add_test(NAME dat.install COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dat_install.sh ${CMAKE_BINARY_DIR}
                                 ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR})
set_tests_properties(dat.install PROPERTIES LABELS unsanitized TIMEOUT 120)

# Where pack writes, what it refuses, failed writes, memory on a huge file (some 20 s: two
# reads of a 2 GB file).
add_test(NAME dat.outputs
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dat_outputs.sh $<TARGET_FILE:hexora-dat> ${HEXORA_DATA_DIR}
                 "${HEXORA_SANITIZE}")
set_tests_properties(dat.outputs PROPERTIES TIMEOUT 300)
