# SPDX-License-Identifier: MIT
# What a desktop shows: the PNG writer of the icons, and the installed desktop entries,
# metainfo and icons, validated. It installs the build and reads what it installed: nothing for
# a sanitizer to watch.
# The PNG files are read back with zlib, another implementation than the writer's.
find_package(ZLIB QUIET)
if(ZLIB_FOUND)
  add_executable(png_test png_test.cpp)
  target_link_libraries(png_test PRIVATE hexora_png ZLIB::ZLIB GTest::gtest_main)
  gtest_discover_tests(png_test TEST_PREFIX desktop. DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
endif()

add_test(NAME desktop.install
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/desktop_test.sh ${CMAKE_BINARY_DIR} ${HEXORA_REQUIRE_TESTS})
set_tests_properties(desktop.install PROPERTIES LABELS unsanitized TIMEOUT 120 ${SKIPPABLE})
