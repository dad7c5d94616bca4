# The terminal back end's tests: the key decoder and reader, the cell matcher and the code
# map, and whole consultations in a real terminal under tmux.
add_executable(keys_test keys_test.cpp)
target_link_libraries(keys_test PRIVATE hexora_keys hexora_null GTest::gtest_main)
gtest_discover_tests(keys_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

add_executable(cellmap_test cellmap_test.cpp)
target_link_libraries(cellmap_test PRIVATE hexora_cellmap GTest::gtest_main)
gtest_discover_tests(cellmap_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The program of this build in tmux, so the sanitizer builds run it too (some 40 s). Status 77
# (no tmux) counts as skipped.
add_test(NAME terminal.tmux
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.sh $<TARGET_FILE:hexora>)
set_tests_properties(terminal.tmux PROPERTIES LABELS tmux TIMEOUT 150 SKIP_RETURN_CODE 77)

# Whole runs under hostile conditions, in the same harness (some 50 s).
add_test(NAME terminal.faults
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_faults.sh $<TARGET_FILE:hexora>)
set_tests_properties(terminal.faults PROPERTIES LABELS tmux TIMEOUT 400 SKIP_RETURN_CODE 77)

add_executable(capability_test capability_test.cpp)
target_link_libraries(capability_test PRIVATE hexora_capability GTest::gtest_main)
gtest_discover_tests(capability_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
