# SPDX-License-Identifier: MIT
# The browser build's tests: its server (Node.js alone), and the page of `make web`
# (build-web/) in the system's headless Chromium and in its Firefox, driven by puppeteer-core
# and checked by axe-core from the pinned lock file, which the first test installs into the
# build tree. Skipped (77) only where Node.js, emscripten or the browser is not installed. None
# runs code of a native build: the sanitizer builds leave them out (label unsanitized).
add_executable(canvas_cells canvas_cells.cpp)
target_link_libraries(canvas_cells PRIVATE hexora_font)

set(HEXORA_WEB_SITE ${PROJECT_SOURCE_DIR}/build-web CACHE PATH "the browser build to test")
set(BROWSER_DRIVER ${CMAKE_CURRENT_BINARY_DIR}/browser-driver)

find_program(NODE node)
if(NODE)
  add_test(NAME web.server COMMAND ${NODE} --test ${CMAKE_CURRENT_LIST_DIR}/browser/serve.test.mjs)
  set_tests_properties(web.server PROPERTIES LABELS unsanitized TIMEOUT 60)
endif()

add_test(NAME web.driver COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/browser/driver.sh ${BROWSER_DRIVER})
set_tests_properties(web.driver PROPERTIES FIXTURES_SETUP browser_driver LABELS unsanitized TIMEOUT 300
                     ${SKIPPABLE})

# The page (web.browser), a visit from its first second to its last (web.visit) and its
# service worker (web.offline), in each engine.
foreach(ENGINE chromium firefox)
  foreach(SUITE browser:page visit:visit offline:offline)
    string(REPLACE ":" ";" SUITE ${SUITE})
    list(GET SUITE 0 NAME)
    list(GET SUITE 1 FILE)
    set(NAME web.${NAME})
    if(ENGINE STREQUAL firefox)
      string(APPEND NAME .firefox)
    endif()
    if(NODE)
      add_test(NAME ${NAME} COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/browser/${FILE}.test.mjs)
    else()
      add_test(NAME ${NAME} COMMAND sh -c "echo 'Node.js is not installed: skipped'; exit 77")
    endif()
    set_tests_properties(${NAME} PROPERTIES FIXTURES_REQUIRED browser_driver LABELS unsanitized
      TIMEOUT 600 COST 100 ${SKIPPABLE}
      ENVIRONMENT "HEXORA_ENGINE=${ENGINE};HEXORA_WEB_SITE=${HEXORA_WEB_SITE};HEXORA_CANVAS_CELLS=$<TARGET_FILE:canvas_cells>;BROWSER_DRIVER=${BROWSER_DRIVER}")
  endforeach()
endforeach()
