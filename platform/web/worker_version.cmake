# SPDX-License-Identifier: MIT
# Writes the page's service worker into DIR from its source SOURCE: the list of the page's
# files that DIR holds, and a version that is a hash of them all, so that each build whose
# files differ is a new worker to the browsers that keep the page.
cmake_minimum_required(VERSION 3.20)
set(CANDIDATES index.html offline.js page.js hexora.js hexora.wasm hexora.worker.js
    manifest.webmanifest icon.svg icon-192.png icon-512.png apple-touch-icon.png hexora.dat hexora.lin ru/hexora.dat ru/hexora.lin)
set(HASHES "")
set(NAMES "")
foreach(FILE ${CANDIDATES})
  if(EXISTS ${DIR}/${FILE})
    file(SHA256 ${DIR}/${FILE} HASH)
    string(APPEND HASHES "${FILE} ${HASH}\n")
    list(APPEND NAMES "'${FILE}'")
  endif()
endforeach()
file(READ ${SOURCE} TEXT)
string(SHA256 VERSION "${HASHES}${TEXT}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
list(JOIN NAMES ", " LIST)
string(REPLACE "@VERSION@" "${VERSION}" TEXT "${TEXT}")
string(REPLACE "@FILES@" "${LIST}" TEXT "${TEXT}")
file(WRITE ${DIR}/sw.js "${TEXT}")
