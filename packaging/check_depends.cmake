# Fails unless the package declares every runtime package that no binary names: Qt's platform plugins
# and the English text recognition data.
include(${CONFIG})
foreach(needed qt6-qpa-plugins tesseract-ocr-eng)
    string(FIND ", ${CPACK_DEBIAN_PACKAGE_DEPENDS}," ", ${needed}," at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the package does not depend on ${needed}: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
    endif()
endforeach()
message(STATUS "depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")

# Fails unless the package's version names the Debian release it is built on, as its file name does.
file(STRINGS /etc/os-release os_version_id REGEX "^VERSION_ID=")
string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+)\"?$" "\\1" debian_release "${os_version_id}")
if(NOT CPACK_PACKAGE_VERSION MATCHES "~deb${debian_release}$")
    message(FATAL_ERROR "the version ${CPACK_PACKAGE_VERSION} does not name Debian ${debian_release}")
endif()
message(STATUS "version: ${CPACK_PACKAGE_VERSION}")
