# Writes the web page's service worker from its template: the files it keeps, and the
# name of its cache, which a hash of those files' contents makes new for each build
# that changes any of them.
#   cmake -DFOLDER=dir -DFILES=a,b -DTEMPLATE=in -DOUTPUT=out -P web_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(quoted "")
foreach(name IN LISTS FILES)
    if(NOT EXISTS "${FOLDER}/${name}")
        message(FATAL_ERROR "the page's ${name} is not in ${FOLDER}")
    endif()
    file(SHA256 "${FOLDER}/${name}" hash)
    string(APPEND hashes "${name} ${hash}\n")
    list(APPEND quoted "\"${name}\"")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING "${all}" 0 16 ISLAND_WEB_VERSION)
list(JOIN quoted ", " ISLAND_WEB_FILES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
