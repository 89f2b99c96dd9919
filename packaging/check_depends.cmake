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
