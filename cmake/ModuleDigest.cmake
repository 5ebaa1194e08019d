# Writes the MD5 of a module file beside it on the disc, as 32 lower-case hex
# digits and a line end; the game refuses a module that does not match.
#   cmake -DMODULE=<file> -DDIGEST=<file.md5> -P ModuleDigest.cmake
file(MD5 ${MODULE} _md5)
string(TOLOWER ${_md5} _md5)
file(WRITE ${DIGEST} "${_md5}\n")
