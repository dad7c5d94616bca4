# SPDX-License-Identifier: MIT
# The set-up script's choices on machines of every kind, and a packager's build without the
# tests' tools. Neither runs code of the build (the packager's builds the programs anew, with
# a cross-build's toolchain and pkg-config): the sanitizer builds leave them out (label
# unsanitized).
add_test(NAME setup.packages
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup_test.sh ${PROJECT_SOURCE_DIR}/setup.sh)
set_tests_properties(setup.packages PROPERTIES LABELS unsanitized TIMEOUT 60)
# This machine has what the tests need; where it does not, a skip, or a failure when required.
add_test(NAME setup.machine
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup_test.sh --machine ${PROJECT_SOURCE_DIR}/setup.sh
                 ${HEXORA_REQUIRE_TESTS})
set_tests_properties(setup.machine PROPERTIES LABELS unsanitized TIMEOUT 60 ${SKIPPABLE})

add_test(NAME setup.packaging
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packaging_test.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CXX_COMPILER} ${CMAKE_TOOLCHAIN_FILE})
set_tests_properties(setup.packaging PROPERTIES LABELS unsanitized TIMEOUT 300 COST 30)
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(setup.packaging PROPERTIES ENVIRONMENT PKG_CONFIG=${PKG_CONFIG_EXECUTABLE})
endif()
