# The browser build (make web): the program, the machine and the browser back end compiled to
# WebAssembly, with the page and the two books, all in HEXORA_WEB_DIR, which `make serve` serves.
set(HEXORA_WEB_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "where the page and its files go")
set(HEXORA_BOOKS "" CACHE PATH "a share/hexora of the native build: hexora.dat and ru/hexora.dat")

# Shared memory and atomics for every object of the module.
target_compile_options(hexora_program PUBLIC -pthread)
target_compile_options(hexora_machine PUBLIC -pthread)
target_compile_options(hexora_font PUBLIC -pthread)
target_compile_options(hexora_data_finder PUBLIC -pthread)

add_executable(hexora-web platform/main.cpp platform/web.cpp platform/pixels.cpp
               platform/cellmap.cpp)
target_include_directories(hexora-web PRIVATE platform ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(hexora-web PRIVATE hexora_program hexora_machine hexora_font)
set_target_properties(hexora-web PROPERTIES OUTPUT_NAME hexora SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${HEXORA_WEB_DIR})
# main() on a worker, the page's thread free for its events; a factory per run, so each
# consultation starts on a fresh machine.
target_link_options(hexora-web PRIVATE
  -pthread -sPROXY_TO_PTHREAD=1 -sEXIT_RUNTIME=1 -sMODULARIZE=1 -sEXPORT_NAME=Hexora
  -sENVIRONMENT=web,worker -sINITIAL_MEMORY=16MB
  "-sEXPORTED_FUNCTIONS=['_main','_web_key','_web_layout']"
  "-sEXPORTED_RUNTIME_METHODS=['FS']")

# The page and the books beside the module.
set(PAGE_FILES)
foreach(FILE index.html page.js offline.js manifest.webmanifest icon.svg)
  add_custom_command(OUTPUT ${HEXORA_WEB_DIR}/${FILE}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/platform/web/${FILE} ${HEXORA_WEB_DIR}/${FILE}
    DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/${FILE})
  list(APPEND PAGE_FILES ${HEXORA_WEB_DIR}/${FILE})
endforeach()
foreach(BOOK hexora.dat ru/hexora.dat)
  add_custom_command(OUTPUT ${HEXORA_WEB_DIR}/${BOOK}
    COMMAND ${CMAKE_COMMAND} -E copy ${HEXORA_BOOKS}/${BOOK} ${HEXORA_WEB_DIR}/${BOOK}
    DEPENDS ${HEXORA_BOOKS}/${BOOK})
  list(APPEND PAGE_FILES ${HEXORA_WEB_DIR}/${BOOK})
endforeach()
# The service worker last, its version from all the files before it.
add_custom_command(OUTPUT ${HEXORA_WEB_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${HEXORA_WEB_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}/platform/web/sw.js
          -P ${PROJECT_SOURCE_DIR}/platform/web/worker_version.cmake
  DEPENDS hexora-web $<TARGET_FILE:hexora-web> ${PAGE_FILES} ${PROJECT_SOURCE_DIR}/platform/web/sw.js
          ${PROJECT_SOURCE_DIR}/platform/web/worker_version.cmake)
add_custom_target(page ALL DEPENDS ${PAGE_FILES} ${HEXORA_WEB_DIR}/sw.js)

# The poll benchmark's module (bench/web.mjs runs it), beside the build tree, not in the page.
add_executable(web-polls bench/web_polls.cpp platform/null.cpp)
target_link_libraries(web-polls PRIVATE hexora_program hexora_machine)
set_target_properties(web-polls PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_options(web-polls PRIVATE -pthread -sPROXY_TO_PTHREAD=1 -sEXIT_RUNTIME=1
  -sMODULARIZE=1 -sEXPORT_NAME=Polls -sENVIRONMENT=web,worker -sPTHREAD_POOL_SIZE=2
  "-sEXPORTED_FUNCTIONS=['_main','_web_key']")
configure_file(bench/web/polls.html ${CMAKE_BINARY_DIR}/bench/polls.html COPYONLY)
