# Writes the site's service worker: the files it caches (FILES, separated by
# commas, relative to SITE) and a version that changes with any of them.
string(REPLACE "," ";" files "${FILES}")
set(sums "")
set(FILES "")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} sum)
  string(APPEND sums "${file} ${sum}\n")
  string(APPEND FILES "  '${file}',\n")
endforeach()
string(SHA256 VERSION "${sums}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
string(REGEX REPLACE ",\n$" "" FILES "${FILES}")
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
